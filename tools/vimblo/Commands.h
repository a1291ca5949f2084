// The subcommands of the vimblo tool. Each takes the arguments after its name
// and returns the exit code; errors are thrown as VimbloError and printed by
// main as one line on stderr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vimblo {

using Args = std::vector<std::string>;

int InfoCommand(const Args& args);
int ReplayCommand(const Args& args);
int ValidateCommand(const Args& args);
int CompileCommand(const Args& args);
int RenderCommand(const Args& args);
int ExportCommand(const Args& args);
int WebCommand(const Args& args);
int EditCommand(const Args& args);

// Each command's arguments, as its usage line shows them.
constexpr const char* kInfoUsage = "vimblo info FILE";
constexpr const char* kValidateUsage = "vimblo validate MAP.vcm [--data DIR]";
constexpr const char* kReplayUsage = "vimblo replay MAP.vcm SCRIPT";
constexpr const char* kCompileUsage = "vimblo compile IN.vem OUT.vcm [--library Editor.cfg]";
constexpr const char* kRenderUsage =
    "vimblo render MAP.vcm [--camera X,Y,Z,YAW,PITCH] --out FILE.png [--size WxH]";
constexpr const char* kExportUsage = "vimblo export MAP.vcm OUT.glb|OUT.gltf [--data DIR]";
constexpr const char* kWebUsage = "vimblo web MAP.vcm SITE/ [--data DIR]";
constexpr const char* kEditUsage =
    "vimblo edit [IN.vem] SCRIPT [--library Editor.cfg] [--data DIR] [--out OUT.vem]";

// "usage: " and the command's usage line, for a wrong call.
inline std::string UsageError(const char* usage) {
    return std::string("usage: ") + usage;
}

// The value after option `args[i]`, moving i past it; an error saying what
// the option expects when it is the last argument.
std::string OptionValue(const Args& args, size_t& i, const char* expected);

// An error for an argument the command does not take.
std::string UnexpectedArgument(const std::string& arg, const char* usage);

// The one line for an editor map given where a compiled map is expected.
std::string EditorMapMessage(const std::string& path);
// Whether `path` is named as an editor map (.vem, in any case).
bool HasEditorMapExtension(const std::string& path);
// Throws EditorMapMessage when `path` is an editor map: by its name, or a
// file of an editor map's size that does not read as a compiled map.
void RefuseEditorMap(const std::string& path);
// The same for the bytes already read from `path`.
void RefuseEditorMap(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vimblo

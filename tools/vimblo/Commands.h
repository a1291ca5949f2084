// The subcommands of the vimblo tool. Each takes the arguments after its name
// and returns the exit code; errors are thrown as VimbloError and printed by
// main as one line on stderr.
#pragma once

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

}  // namespace vimblo

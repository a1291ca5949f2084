// The editor's command line: VimbloEditorSDK [--help] [LEVEL.vem].
#pragma once

#include <string>
#include <vector>

namespace vimblo {

struct EditorArguments {
    bool Help = false;
    // The level to open at start, as File > Load opens it ("" for none).
    std::string LevelPath;
};

// The arguments after the program's name; a VimbloError says what is wrong
// with them (an unknown option, a second level, an empty path).
EditorArguments ParseEditorArguments(const std::vector<std::string>& args);
// The text of --help.
std::string EditorUsage(const std::string& program);

}  // namespace vimblo

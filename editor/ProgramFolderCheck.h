// Whether the editor can keep its texture library: Editor.cfg is written into
// the program folder and Change Texture copies bitmaps into its Data/ folder.
// An installed folder (/opt/vimblo) is usually not writable by its users.
#pragma once

#include <string>

namespace vimblo {

// Empty when the folder and its Data/ folder can be written; otherwise a
// message for the user saying what will not work and what still does.
std::string ProgramFolderWriteProblem(const std::string& programFolder);

}  // namespace vimblo

/*
 * Tells whether the program folder and its Data subfolder can be written, as a message for the
 * user that is empty when there is no problem. Only the first folder that fails is named, with the
 * system's reason, and the check itself creates nothing.
 */
#include "editor/ProgramFolderCheck.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vimblo {

std::string ProgramFolderWriteProblem(const std::string& programFolder) {
    std::string unwritable;
    for (const std::string& folder : {programFolder, programFolder + "/Data"}) {
        // A missing Data/ is made by the first Change Texture, if the program
        // folder allows it.
        if (access(folder.c_str(), F_OK) != 0 && folder != programFolder)
            continue;
        // A program folder that does not exist is not skipped above, so it fails here and is
        // reported too.
        if (access(folder.c_str(), W_OK) != 0) {
            unwritable = folder + " (" + std::strerror(errno) + ")";
            break;
        }
    }
    if (unwritable.empty())
        return "";
    return "The program folder cannot be written: " + unwritable +
           ".\n\nLevels can still be loaded, saved and compiled anywhere you choose, but the "
           "texture library lives in the program folder: Change Texture cannot copy bitmaps into "
           "Data/, and changes to the library are not kept in Editor.cfg.\n\nTo change the "
           "library, run a copy of the program folder that you can write to.";
}

}  // namespace vimblo

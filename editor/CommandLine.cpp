/*
 * Turns the editor's arguments into a help flag and at most one level path, and holds the help
 * text. Parsing is a single pass that throws at the first bad argument.
 */
#include "editor/CommandLine.h"

#include "records/Error.h"
#include "records/Quote.h"

namespace vimblo {

// Asking for help does not stop the pass: an unknown option after --help still throws.
EditorArguments ParseEditorArguments(const std::vector<std::string>& args) {
    EditorArguments parsed;
    bool optionsEnded = false, haveLevel = false;
    for (const std::string& a : args) {
        // Only the first "--" is dropped; what follows is a path even with a leading dash, as in
        // "-- -a.vem".
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (a == "--help" || a == "-h")) {
            parsed.Help = true;
            continue;
        }
        // A lone "-" is one character long and so passes as a path.
        if (!optionsEnded && a.size() > 1 && a[0] == '-')
            throw VimbloError("unknown option " + QuotedIfNotPlain(a) + " (see --help)");
        if (a.empty())
            throw VimbloError("the level's path is empty");
        if (haveLevel)
            throw VimbloError("more than one level given: " + QuotedIfNotPlain(parsed.LevelPath) +
                              ", " + QuotedIfNotPlain(a));
        parsed.LevelPath = a;
        haveLevel = true;
    }
    return parsed;
}

std::string EditorUsage(const std::string& program) {
    return "Usage: " + program +
           " [LEVEL.vem]\n"
           "Opens the level editor; with LEVEL.vem, on that level, as File > Load opens it.\n"
           "\n"
           "  --help  this text\n"
           "\n"
           "The texture library is Editor.cfg beside the program. The recent files and the\n"
           "autosave are kept in $XDG_CONFIG_HOME/vimblo (else ~/.config/vimblo).\n";
}

}  // namespace vimblo

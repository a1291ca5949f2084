// The argument helpers the commands share: option values, unexpected
// arguments and the refusal of an editor map given as a compiled map.
#include <sys/stat.h>

#include <cctype>
#include <string>

#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "records/MapRules.h"
#include "records/Quote.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

// Leaves i on the value, so the caller's own ++i moves on to the next argument. The value is taken
// as it stands, even one that begins with "--".
std::string OptionValue(const Args& args, size_t& i, const char* expected) {
    if (i + 1 >= args.size())
        throw VimbloError(args[i] + " needs a value: " + args[i] + " " + expected);
    return args[++i];
}

std::string UnexpectedArgument(const std::string& arg, const char* usage) {
    // A lone "-" counts as a plain argument, not as an option.
    const char* what =
        arg.rfind("-", 0) == 0 && arg.size() > 1 ? "unknown option " : "unexpected argument ";
    return what + Quote(arg) + "; " + UsageError(usage);
}

std::string EditorMapMessage(const std::string& path) {
    return path +
           ": this is an editor map (.vem), not a compiled map; compile it first: vimblo "
           "compile " +
           path + " OUT.vcm";
}

bool HasEditorMapExtension(const std::string& path) {
    return HasExtension(path, ".vem");
}

void RefuseEditorMap(const std::string& path) {
    if (HasEditorMapExtension(path))
        throw VimbloError(EditorMapMessage(path));
    // A missing path, a folder or a pipe is let through unread: reading a pipe here would use up
    // its bytes. The size test spares reading other files whole.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        size_t(st.st_size) != kEditorMapSize)
        return;
    RefuseEditorMap(path, ReadWholeFile(path));
}

void RefuseEditorMap(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (HasEditorMapExtension(path))
        throw VimbloError(EditorMapMessage(path));
    if (bytes.size() != kEditorMapSize)
        return;
    // A compiled map can happen to have this very size, so size alone does not decide: only bytes
    // that parse and show no map problems pass, and a parse error leaves this false.
    bool compiled = false;
    try {
        compiled = MapProblems(ParseCompiledMap(bytes.data(), bytes.size(), path), path).empty();
    } catch (const VimbloError&) {
    }
    if (!compiled)
        throw VimbloError(EditorMapMessage(path));
}

}  // namespace vimblo

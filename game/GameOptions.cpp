/*
 * Turns the command line and the text of a settings file into a GameOptions, and forms the paths
 * of that file and of screenshots from environment variables. Both parsers reduce their input to a
 * key, a value and a Source that names the place, and hand these to Apply, which checks the value
 * and stores it. Bad input ends in a thrown VimbloError. Neither parser resets the options first,
 * so the later call wins: the settings file has to be read before the arguments for the command
 * line to override it.
 */
#include "game/GameOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "records/Error.h"
#include "records/FileIO.h"
#include "records/Quote.h"

namespace vimblo {

namespace {

// Where a setting came from, for messages: "--size" or "game.conf line 3: size".
struct Source {
    std::string Where;
};

// Outside text as it stands when it is plain and short, else quoted.
std::string Shown(const std::string& text) {
    // Quote itself decides what is plain: if it did no more than put marks around the text, the
    // bare text is shown.
    std::string quoted = Quote(text);
    return quoted == "\"" + text + "\"" ? text : quoted;
}

VimbloError Bad(const Source& s, const std::string& what) {
    return VimbloError(s.Where + ": " + what);
}

double ParseNumber(const Source& s, const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno only on failure, so an old ERANGE has to be cleared first.
    errno = 0;
    double v = std::strtod(begin, &end);
    // Each test stops a different input: no number at all, trailing text as in "1.5x", a value too
    // large or too small for a double, and the "inf" and "nan" that strtod accepts.
    if (text.empty() || end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        throw Bad(s, Quote(text) + " is not a number");
    return v;
}

int ParseWhole(const Source& s, const std::string& text, int low, int high) {
    bool digits = !text.empty();
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    // Digits only: no sign, spaces or hex; long enough to overflow is out of range.
    if (!digits)
        throw Bad(s, Quote(text) + " is not a whole number");
    // The length test comes first because nine digits, at most 999999999, always fit an int, so
    // atoi cannot overflow. Leading zeros count towards the nine.
    if (text.size() > 9 || std::atoi(text.c_str()) < low || std::atoi(text.c_str()) > high) {
        throw Bad(s, Shown(text) + " is out of range (" + std::to_string(low) + " to " +
                         std::to_string(high) + ")");
    }
    return std::atoi(text.c_str());
}

// The match is exact and in lower case: "True" is refused.
bool ParseFlag(const Source& s, const std::string& text) {
    for (const char* yes : {"true", "yes", "on", "1"}) {
        if (text == yes)
            return true;
    }
    for (const char* no : {"false", "no", "off", "0"}) {
        if (text == no)
            return false;
    }
    throw Bad(s, Quote(text) + " is not true or false");
}

// IsFlag and TakesValue together list the keys that Apply handles. A new key needs a branch in
// Apply and a place in one of these two, or the command line refuses it as unknown.
bool IsFlag(const std::string& key) {
    return key == "invert-y" || key == "fullscreen";
}

bool TakesValue(const std::string& key) {
    return key == "sensitivity" || key == "size" || key == "fps";
}

void Apply(const std::string& key, const std::string& value, const Source& s, GameOptions& o) {
    if (key == "sensitivity") {
        double v = ParseNumber(s, value);
        if (!(v > 0) || v > kMaxSensitivity) {
            throw Bad(s, Shown(value) + " is out of range (more than 0, at most " +
                             std::to_string(int(kMaxSensitivity)) + ")");
        }
        o.Sensitivity = v;
    } else if (key == "invert-y") {
        o.InvertY = ParseFlag(s, value);
    } else if (key == "fullscreen") {
        o.Fullscreen = ParseFlag(s, value);
    } else if (key == "size") {
        // The first x splits the value: "1024x768" gives "1024" and "768". In "800x600x2" the
        // second part is "600x2", which ParseWhole refuses.
        size_t x = value.find('x');
        if (x == std::string::npos || x == 0 || x + 1 == value.size())
            throw Bad(s, Quote(value) + " is not WIDTHxHEIGHT (as in 1024x768)");
        o.Width = ParseWhole(s, value.substr(0, x), kMinWindowSide, kMaxWindowSide);
        o.Height = ParseWhole(s, value.substr(x + 1), kMinWindowSide, kMaxWindowSide);
    } else if (key == "fps") {
        o.Fps = ParseWhole(s, value, 0, kMaxFps);
    } else {
        // Met only from a settings file, since ParseGameArguments checks the key before it calls
        // Apply.
        throw Bad(s, "unknown setting");
    }
}

// Dropping \r lets files with Windows line ends read the same; a line of blanks becomes empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string GameUsage(const std::string& program) {
    return "Usage: " + program +
           " [OPTIONS] [MAP.vcm]\n"
           "Starts MAP.vcm at once; without a map, opens the map selection window.\n"
           "\n"
           "  --sensitivity X  mouse speed; 1.0 turns half a degree per unit of motion\n"
           "  --invert-y       moving the mouse away from you looks down\n"
           "  --fullscreen     full screen (F11 switches while playing)\n"
           "  --size WxH       window size in pixels (the 800x600 picture is scaled)\n"
           "  --fps N          at most N frames a second; 0 uncapped; default: the\n"
           "                   display's refresh (vsync where the driver has it)\n"
           "  --help           this text\n"
           "\n"
           "The same keys, without \"--\", go in $XDG_CONFIG_HOME/vimblo/game.conf\n"
           "(else ~/.config/vimblo/game.conf), one \"key = value\" a line, for example\n"
           "\"sensitivity = 1.5\" or \"invert-y = true\"; the command line overrides them.\n"
           "F12 saves a screenshot in $XDG_PICTURES_DIR/vimblo (else ~/Pictures/vimblo).\n";
}

void ParseGameArguments(const std::vector<std::string>& args, GameOptions& options) {
    bool optionsEnded = false;
    bool haveMap = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            if (a.empty())
                throw VimbloError("the map's path is empty");
            // Tested by haveMap and not by MapPath, so a path already in the options is replaced
            // without complaint.
            if (haveMap)
                throw VimbloError("more than one map given: " + Shown(options.MapPath) + ", " +
                                  Shown(a));
            options.MapPath = a;
            haveMap = true;
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad argument further along still throws.
            options.Help = true;
            continue;
        }
        if (a.rfind("--", 0) != 0)
            throw VimbloError("unknown option " + Shown(a) + " (see --help)");
        size_t eq = a.find('=');
        // For "--size=1024x768" eq is 6, so the key is the 4 characters from position 2, "size",
        // and the value starts at 7.
        std::string key = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        if (!IsFlag(key) && !TakesValue(key))
            throw VimbloError("unknown option " + Shown(a) + " (see --help)");
        Source s{"--" + key};
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else if (IsFlag(key)) {
            // A flag never takes the next argument: in "--fullscreen no" the "no" is read as a
            // map, and turning it off takes "--fullscreen=no".
            value = "true";
        } else {
            if (i + 1 >= args.size())
                throw Bad(s, "needs a value (see --help)");
            // The next argument is consumed whatever it looks like: "--fps --help" fails on the
            // value "--help" and shows no help.
            value = args[++i];
        }
        Apply(key, value, s, options);
    }
}

void ParseGameConfig(const std::string& text, const std::string& file, GameOptions& options) {
    size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts; start then passes the end of the text and
        // the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string l = Trim(text.substr(start, end - start));
        start = end + 1;
        ++line;
        // A # opens a comment only at the start of a line: "fps = 60 # cap" has the value "60 #
        // cap" and is refused. Skipped lines are still counted, so the numbers in messages match
        // the file.
        if (l.empty() || l[0] == '#')
            continue;
        size_t eq = l.find('=');
        // Without an = the key is the whole line, so a flag's name alone on a line means true.
        std::string key = Trim(l.substr(0, eq));
        Source s{file + " line " + std::to_string(line) + ": " + Shown(key)};
        std::string value;
        if (eq != std::string::npos) {
            value = Trim(l.substr(eq + 1));
        } else if (IsFlag(key)) {
            value = "true";
        } else {
            throw VimbloError(file + " line " + std::to_string(line) + ": " + Quote(l) +
                              " is not key = value");
        }
        Apply(key, value, s, options);
    }
}

void ReadGameConfig(const std::string& path, GameOptions& options) {
    // Only a file that is not there at all is no settings: a folder on the
    // way that cannot be searched, or a name that is not a file, is told.
    struct stat st;
    // lstat does not follow links, so a link whose target is gone goes on to ReadWholeFile and
    // does not pass for an absent file.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return;
    std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxGameConfigBytes);
    ParseGameConfig(std::string(bytes.begin(), bytes.end()), path, options);
}

// Keeps an unset variable (nullopt) apart from one set to nothing, and returns a copy that later
// changes to the environment do not touch.
std::optional<std::string> ProcessEnv(const char* name) {
    if (const char* v = std::getenv(name))
        return std::string(v);
    return std::nullopt;
}

std::string GameConfigPath(const EnvLookup& env) {
    // Relative folders in these variables are ignored, as the desktop's rules say.
    std::optional<std::string> config = env("XDG_CONFIG_HOME");
    if (config && !config->empty() && (*config)[0] == '/')
        return *config + "/vimblo/game.conf";
    std::optional<std::string> home = env("HOME");
    if (home && !home->empty())
        return *home + "/.config/vimblo/game.conf";
    return "";
}

// Follows the same order as GameConfigPath. It only forms the name and creates no folder.
std::string ScreenshotFolder(const EnvLookup& env) {
    std::optional<std::string> pictures = env("XDG_PICTURES_DIR");
    if (pictures && !pictures->empty() && (*pictures)[0] == '/')
        return *pictures + "/vimblo";
    std::optional<std::string> home = env("HOME");
    if (home && !home->empty())
        return *home + "/Pictures/vimblo";
    return "";
}

std::string ScreenshotFileName(int year, int month, int day, int hour, int minute, int second,
                               const std::function<bool(const std::string&)>& taken) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "vimblo-%04d-%02d-%02d_%02d-%02d-%02d", year, month, day,
                  hour, minute, second);
    std::string name = std::string(stamp) + ".png";
    // Counts up until `taken` refuses a name: a second picture within the same second gets "-2"
    // before ".png", the next "-3".
    for (int n = 2; taken(name); ++n)
        name = std::string(stamp) + "-" + std::to_string(n) + ".png";
    return name;
}

}  // namespace vimblo

// The game's settings from the command line and from game.conf: every key,
// how the two combine, and the messages of bad values.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include "game/GameOptions.h"

#include <filesystem>
#include <fstream>

#include "records/Error.h"
#include "records/Quote.h"
#include "tests/TestSupport.h"

namespace vimblo {
namespace {

namespace fs = std::filesystem;

bool Same(const GameOptions& a, const GameOptions& b) {
    return a.MapPath == b.MapPath && a.Sensitivity == b.Sensitivity && a.InvertY == b.InvertY &&
           a.Fullscreen == b.Fullscreen && a.Width == b.Width && a.Height == b.Height &&
           a.Fps == b.Fps && a.Help == b.Help;
}

// Starts from the defaults and applies one change, so an expected result names only what differs
// from them.
GameOptions With(const std::function<void(GameOptions&)>& change) {
    GameOptions o;
    change(o);
    return o;
}

// A key takes its value after "=" or from the next argument, but a switch such as --invert-y takes
// one only after "=": in the mixed case the --fps that follows it is still read as an option. The
// arguments do not include the program's name.
TEST(GameArguments, EveryOptionAndTheMap) {
    struct Case {
        std::vector<std::string> args;
        GameOptions expect;
    };
    const Case cases[] = {
        {{}, GameOptions{}},
        {{"Demo.vcm"}, With([](GameOptions& o) { o.MapPath = "Demo.vcm"; })},
        {{"--sensitivity", "1.5"}, With([](GameOptions& o) { o.Sensitivity = 1.5; })},
        {{"--sensitivity=0.25"}, With([](GameOptions& o) { o.Sensitivity = 0.25; })},
        {{"--invert-y"}, With([](GameOptions& o) { o.InvertY = true; })},
        {{"--invert-y=false"}, GameOptions{}},
        {{"--fullscreen"}, With([](GameOptions& o) { o.Fullscreen = true; })},
        {{"--size", "1024x768"}, With([](GameOptions& o) {
             o.Width = 1024;
             o.Height = 768;
         })},
        {{"--fps", "0"}, With([](GameOptions& o) { o.Fps = 0; })},
        {{"--fps=144"}, With([](GameOptions& o) { o.Fps = 144; })},
        {{"--help"}, With([](GameOptions& o) { o.Help = true; })},
        {{"-h"}, With([](GameOptions& o) { o.Help = true; })},
        // Options and the map in any order; the last value of a key wins.
        {{"--fps", "30", "maps/A.vcm", "--invert-y", "--fps", "60"}, With([](GameOptions& o) {
             o.MapPath = "maps/A.vcm";
             o.InvertY = true;
             o.Fps = 60;
         })},
        // After "--" a name that starts with a dash is a map.
        {{"--", "--odd.vcm"}, With([](GameOptions& o) { o.MapPath = "--odd.vcm"; })},
    };
    for (const Case& c : cases) {
        GameOptions got;
        ParseGameArguments(c.args, got);
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        EXPECT_TRUE(Same(got, c.expect)) << joined;
    }
}

// A value may begin with a dash: "-2" and "-1" are read as the values of their keys, not as
// unknown options. A whole number too long to hold is told as out of range, while a sensitivity
// that overflows, 1e999, counts as not a number, just like nan.
TEST(GameArguments, BadValuesSayWhatIsWrong) {
    const std::map<std::vector<std::string>, std::string> cases = {
        {{"--sensitivity", "fast"}, "--sensitivity: \"fast\" is not a number"},
        {{"--sensitivity", "0"}, "--sensitivity: 0 is out of range (more than 0, at most 100)"},
        {{"--sensitivity", "-2"}, "--sensitivity: -2 is out of range"},
        {{"--sensitivity", "nan"}, "--sensitivity: \"nan\" is not a number"},
        {{"--sensitivity", "1e999"}, "--sensitivity: \"1e999\" is not a number"},
        {{"--sensitivity", "101"}, "--sensitivity: 101 is out of range"},
        {{"--sensitivity"}, "--sensitivity: needs a value (see --help)"},
        {{"--size", "800"}, "--size: \"800\" is not WIDTHxHEIGHT (as in 1024x768)"},
        {{"--size", "x600"}, "--size: \"x600\" is not WIDTHxHEIGHT"},
        {{"--size", "800x"}, "--size: \"800x\" is not WIDTHxHEIGHT"},
        {{"--size", "800x-6"}, "--size: \"-6\" is not a whole number"},
        {{"--size", "32x600"}, "--size: 32 is out of range (64 to 16384)"},
        {{"--size", "800x99999999999"}, "--size: 99999999999 is out of range (64 to 16384)"},
        {{"--fps", "-1"}, "--fps: \"-1\" is not a whole number"},
        {{"--fps", "2.5"}, "--fps: \"2.5\" is not a whole number"},
        {{"--fps", "1001"}, "--fps: 1001 is out of range (0 to 1000)"},
        {{"--fps", ""}, "--fps: \"\" is not a whole number"},
        {{"--invert-y=maybe"}, "--invert-y: \"maybe\" is not true or false"},
        {{"--speed", "2"}, "unknown option --speed (see --help)"},
        {{"--help=yes"}, "unknown option --help=yes (see --help)"},
        {{"-x"}, "unknown option -x (see --help)"},
        {{"A.vcm", "B.vcm"}, "more than one map given: A.vcm, B.vcm"},
        {{""}, "the map's path is empty"},
    };
    for (const auto& [args, message] : cases) {
        GameOptions o;
        std::string error = ErrorOf([&] { ParseGameArguments(args, o); });
        // Only the start is compared, since some of the expected texts leave out the end of the
        // message, such as the allowed range.
        EXPECT_EQ(error.substr(0, message.size()), message) << args[0];
    }
}

// The text mixes the forms a line may take: a comment, a CRLF ending, an empty line, leading
// spaces, a switch without a value, and "=" with or without spaces around it.
TEST(GameConfig, SameKeysAsTheCommandLineWhichOverridesThem) {
    GameOptions o;
    ParseGameConfig(
        "# mouse\n"
        "sensitivity = 2\r\n"
        "\n"
        "  invert-y = yes\n"
        "fullscreen\n"
        "size=1280x720\n"
        "fps = 30\n",
        "game.conf", o);
    EXPECT_EQ(o.Sensitivity, 2);
    EXPECT_TRUE(o.InvertY);
    EXPECT_TRUE(o.Fullscreen);
    EXPECT_EQ(o.Width, 1280);
    EXPECT_EQ(o.Height, 720);
    EXPECT_EQ(o.Fps, 30);
    EXPECT_TRUE(o.MapPath.empty());

    // Parsing into the same object is what makes the command line win, so the file has to be read
    // first. Both values here undo what the file set: fps 30 becomes 0 and invert-y becomes false.
    ParseGameArguments({"--fps", "0", "--invert-y=off"}, o);
    EXPECT_EQ(o.Fps, 0);
    EXPECT_FALSE(o.InvertY);
    EXPECT_EQ(o.Sensitivity, 2) << "a key the command line leaves alone keeps the file's value";
}

TEST(GameConfig, BadLinesNameTheFileAndLine) {
    const std::map<std::string, std::string> cases = {
        {"fps = 30\nsensitivity = fast\n", "my.conf line 2: sensitivity: \"fast\" is not a number"},
        {"volume = 3\n", "my.conf line 1: volume: unknown setting"},
        {"\n\nsize 800x600\n", "my.conf line 3: \"size 800x600\" is not key = value"},
        {"fullscreen = sometimes\n", "my.conf line 1: fullscreen: \"sometimes\" is not true"},
        {"help = true\n", "my.conf line 1: help: unknown setting"},
        {"size =\n", "my.conf line 1: size: \"\" is not WIDTHxHEIGHT"},
        // Keys and values from the file are shown quoted when they are not plain
        // text: no escape sequence, no NUL ending the message, no 100 KB line.
        {"\x1b[2J = 1\n", "my.conf line 1: \"\\x1b[2J\": unknown setting"},
        {std::string("vol\0ume = 1\n", 12), "my.conf line 1: \"vol\\x00ume\": unknown setting"},
        {std::string(100000, 'k') + " = 1\n",
         "my.conf line 1: \"" + std::string(64, 'k') + "...\" (100000 bytes): unknown setting"},
        {"size = 800x" + std::string(100000, '9') + "\n",
         "my.conf line 1: size: \"" + std::string(64, '9') +
             "...\" (100000 bytes) is out of range"},
        {"sensitivity = 1e3\x07\n", "my.conf line 1: sensitivity: \"1e3\\x07\" is not a number"},
    };
    for (const auto& [text, message] : cases) {
        GameOptions o;
        std::string error = ErrorOf([&] { ParseGameConfig(text, "my.conf", o); });
        EXPECT_EQ(error.substr(0, message.size()), message) << Quote(text);
        // The comparison above looks only at the start of the message; this limit also catches a
        // long value repeated later in it.
        EXPECT_LT(error.size(), 200u) << Quote(text);
    }
}

// The file itself: only a regular file of reasonable size is read, at once
// (a FIFO never makes the game wait for a writer); a file that is missing is
// no settings, but one that is there and cannot be read is told.
TEST(GameConfig, FilesThatCannotBeReadAreToldWithoutWaiting) {
    // make puts something at the path of the settings file, and error is the text expected right
    // after that path in the message.
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        std::string error;  // "" : read, or missing
    };
    // /dev/zero never ends, so reading through the link until the end of the file would not
    // return.
    const Case cases[] = {
        {"settings", [](const fs::path& f) { std::ofstream(f) << "fps = 30\n"; }, ""},
        {"missing", [](const fs::path&) {}, ""},
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         ": not a regular file (a FIFO)"},
        {"link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         ": not a regular file (a device)"},
        {"huge",
         [](const fs::path& f) {
             // The file starts with a good line, so its size is the only reason to refuse it.
             // resize_file sets the length to 1 GiB without writing the content.
             std::ofstream(f) << "fps = 30\n";
             fs::resize_file(f, uint64_t(1) << 30);
         },
         ": too large (more than 65536 bytes)"},
        {"folder", [](const fs::path& f) { fs::create_directory(f); },
         ": not a regular file (a folder)"},
        {"config folder is a file",
         [](const fs::path& f) {
             // The folder is still empty, so remove can delete it, and a plain file takes its
             // name. The settings file then cannot exist either, but this must be told, unlike a
             // file that is merely missing.
             fs::remove(f.parent_path());
             std::ofstream(f.parent_path()) << "x";
         },
         ": cannot open"},
        {"unreadable",
         [](const fs::path& f) {
             std::ofstream(f) << "fps = 30\n";
             // Root may read a file whatever its permissions, so no error is expected when the
             // test runs as root.
             fs::permissions(f, fs::perms::none);
         },
         ::geteuid() == 0 ? "" : ": cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = fs::path(dir.Path()) / "vimblo" / "game.conf";
        fs::create_directories(file.parent_path());
        c.make(file);
        GameOptions o;
        // The result has no value if the read does not finish within the limit, and is an empty
        // string if it finishes without an error. The check for a value must come before the
        // result is dereferenced.
        std::optional<std::string> error =
            ErrorOfWithin(10, [&] { ReadGameConfig(file.string(), o); });
        ASSERT_TRUE(error.has_value()) << "blocked";
        if (c.error.empty()) {
            EXPECT_EQ(*error, "");
        } else {
            EXPECT_EQ(error->substr(0, file.string().size() + c.error.size()),
                      file.string() + c.error);
        }
    }
    // The loop checks only the errors; this shows that the values of a readable file reach the
    // options.
    GameOptions o;
    TempDir dir;
    std::ofstream(dir / "game.conf") << "fps = 30\n";
    ReadGameConfig(dir / "game.conf", o);
    EXPECT_EQ(o.Fps, 30);
}

TEST(Screenshots, FolderUnderXdgPicturesDirElseHomeAndNamedByTheTime) {
    auto lookup = [](std::map<std::string, std::string> env) {
        // The returned function outlives this call, so it holds its own copy of the variables.
        return [env](const char* name) -> std::optional<std::string> {
            auto it = env.find(name);
            if (it == env.end())
                return std::nullopt;
            return it->second;
        };
    };
    // A relative XDG_PICTURES_DIR is passed over in favour of Pictures under HOME. With neither
    // variable set, the result is empty.
    EXPECT_EQ(ScreenshotFolder(lookup({{"XDG_PICTURES_DIR", "/p"}, {"HOME", "/h"}})), "/p/vimblo");
    EXPECT_EQ(ScreenshotFolder(lookup({{"XDG_PICTURES_DIR", "rel"}, {"HOME", "/h"}})),
              "/h/Pictures/vimblo");
    EXPECT_EQ(ScreenshotFolder(lookup({{"HOME", "/h"}})), "/h/Pictures/vimblo");
    EXPECT_EQ(ScreenshotFolder(lookup({})), "");

    std::vector<std::string> taken;
    // Refers to the list instead of copying it, so names added later count as taken.
    auto isTaken = [&](const std::string& n) {
        return std::find(taken.begin(), taken.end(), n) != taken.end();
    };
    // The month counts from 1, and single digits are padded: 9, 5, 7 becomes 09-05-07.
    EXPECT_EQ(ScreenshotFileName(2026, 12, 24, 9, 5, 7, isTaken), "vimblo-2026-12-24_09-05-07.png");
    // Two in the same second keep both.
    taken = {"vimblo-2026-12-24_09-05-07.png", "vimblo-2026-12-24_09-05-07-2.png"};
    // The plain name and -2 are both taken, so the search goes on to -3; the first number tried is
    // 2, not 1.
    EXPECT_EQ(ScreenshotFileName(2026, 12, 24, 9, 5, 7, isTaken),
              "vimblo-2026-12-24_09-05-07-3.png");
}

// XDG_CONFIG_HOME is used as it stands, while HOME gets .config added. With neither set the path
// is empty.
TEST(GameConfig, FileUnderXdgConfigHomeElseHome) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string expect;
    };
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}}, "/cfg/vimblo/game.conf"},
        {{{"HOME", "/home/u"}}, "/home/u/.config/vimblo/game.conf"},
        // Empty or relative: as if not set.
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/vimblo/game.conf"},
        {{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}}, "/home/u/.config/vimblo/game.conf"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // A variable that is not set gives nullopt and one set to nothing gives an empty string,
        // so the cases can tell the two apart.
        auto env = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end())
                return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(GameConfigPath(env), c.expect);
    }
}

}  // namespace
}  // namespace vimblo

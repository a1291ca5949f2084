// The game program's settings, and where its files go: the command line and
// the file game.conf, which takes the same keys ("sensitivity = 1.5"). The file is read first and
// the command line overrides it. A bad value is a VimbloError whose message names where it came
// from (the option, or the file and line) and what is allowed.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vimblo {

struct GameOptions {
    // The map to start at once; empty: the selection window.
    std::string MapPath;
    // Mouse look: degrees per unit of motion are 0.5 x Sensitivity.
    double Sensitivity = 1.0;
    bool InvertY = false;
    bool Fullscreen = false;
    // The game window's client size; 0 x 0: its designed size.
    int Width = 0, Height = 0;
    // Passes per second: -1 the default pace (vsync, else the display's rate),
    // 0 uncapped, N at most N.
    int Fps = -1;
    bool Help = false;
};

constexpr double kMaxSensitivity = 100;
constexpr int kMinWindowSide = 64, kMaxWindowSide = 16384;
constexpr int kMaxFps = 1000;

// The text --help prints.
std::string GameUsage(const std::string& program);

// Applies the command line (without the program's name) to `options`.
// "--key value", "--key=value"; flags take no value ("--invert-y") unless
// given one after "=" ("--invert-y=false"); one map path; "--" ends options.
void ParseGameArguments(const std::vector<std::string>& args, GameOptions& options);

// Applies the text of a game.conf to `options`: "key = value" lines with the
// command line's keys less "--", flags with true/false (a bare flag is
// true); blank lines and lines starting with '#' are skipped. `file` names
// the file in messages.
void ParseGameConfig(const std::string& text, const std::string& file, GameOptions& options);

// Reads the game.conf at `path` and applies it with ParseGameConfig; a file
// that is not there changes nothing. Only a regular file of at most
// kMaxGameConfigBytes is read (a FIFO is refused without waiting for a
// writer); one that is there and cannot be read, or a folder on the way that
// cannot be searched, is an error naming it.
constexpr size_t kMaxGameConfigBytes = 64 * 1024;
void ReadGameConfig(const std::string& path, GameOptions& options);

// Looks up an environment variable; empty optional when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
// The real environment.
std::optional<std::string> ProcessEnv(const char* name);

// $XDG_CONFIG_HOME/vimblo/game.conf, else $HOME/.config/vimblo/game.conf;
// "" when neither variable is set (or set empty).
std::string GameConfigPath(const EnvLookup& env);

// Where F12 puts screenshots: $XDG_PICTURES_DIR/vimblo, else
// $HOME/Pictures/vimblo; "" when neither variable is set.
std::string ScreenshotFolder(const EnvLookup& env);
// "vimblo-2026-12-24_09-31-05.png" for that local time; when `taken` says a
// name is in use, "-2", "-3", ... before ".png".
std::string ScreenshotFileName(int year, int month, int day, int hour, int minute, int second,
                               const std::function<bool(const std::string&)>& taken);

}  // namespace vimblo

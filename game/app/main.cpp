// VimbloSDK: the map selection window, then the first-person game window.
// An error anywhere (a map that does not load, a missing bitmap or mesh, no
// OpenGL 3.3) is shown in a message box and ends the program with exit code 1.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "engine/modVimblo3D.h"
#include "game/app/GameForms.h"
#include "platform/GlDevice.h"
#include "records/Error.h"

namespace vimblo {
namespace {

constexpr const char* kProgramName = "VimbloSDK";

std::string ProgramFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        throw VimbloError("cannot find the program folder (/proc/self/exe)");
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path().string();
}

// The windows and the game, alive for the whole run. Returns the exit code.
int Run(SdlPump& pump) {
    const std::string programFolder = ProgramFolder();
    SdlClock clock;
    SdlKeyboard keyboard;
    SdlMouse mouse;
    SdlCursor cursor;
    GlDevice device;
    Vimblo3D engine;
    engine.device = &device;
    engine.MouseDevice = &mouse;
    engine.cursor = &cursor;
    engine.ProgramFolder = programFolder;

    SelectMapForm selection(pump, programFolder);
    std::unique_ptr<GameForm> gameWindow;
    std::unique_ptr<Game> game;
    std::unique_ptr<frmGame> gameLogic;
    selection.Logic.LoadGame = [&] {
        gameWindow = std::make_unique<GameForm>(pump, mouse, selection);
        game = std::make_unique<Game>(engine, clock, keyboard, pump, *gameWindow);
        game->MapPath = selection.Logic.MapPath;
        gameLogic = std::make_unique<frmGame>(*game);
        gameWindow->Window().Closing = [&] { gameLogic->Form_Closing(); };
        throw EndProgram{gameLogic->Form_Load()};
    };
    selection.Window()->Show();
    selection.Window()->Activate();
    while (!selection.Logic.QuitRequested) {
        pump.WaitEvents(10);
        pump.DoEvents();
    }
    return 0;
}

int Main() {
    std::unique_ptr<SdlSession> session;
    try {
        session = std::make_unique<SdlSession>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
        return 1;
    }
    SdlPump pump;
    std::string error;
    try {
        return Run(pump);
    } catch (const EndProgram& end) {
        return end.Code;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    // The windows are gone; the message goes to a box of its own, and to
    // stderr for a terminal or a log.
    std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
    try {
        FormDialogs(pump, kProgramName).MessageBox(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: cannot show the message: %s\n", kProgramName, e.what());
    }
    return 1;
}

}  // namespace
}  // namespace vimblo

int main() {
    return vimblo::Main();
}

// VimbloSDK: the map selection window, then the first-person game window.
// An error anywhere (a map that does not load, a missing bitmap or mesh, no
// OpenGL 3.3) is shown in a message box and ends the program with exit code 1.
#include <memory>

#include "engine/modVimblo3D.h"
#include "game/app/GameForms.h"
#include "platform/GlDevice.h"
#include "platform/ProgramMain.h"
#include "records/Error.h"
#include "records/FileIO.h"

namespace vimblo {
namespace {

constexpr const char* kProgramName = "VimbloSDK";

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

}  // namespace
}  // namespace vimblo

int main() {
    return vimblo::RunWindowProgram(vimblo::kProgramName, vimblo::Run);
}

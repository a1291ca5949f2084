// VimbloSDK [OPTIONS] [MAP.vcm]: with a map, the game window on that map at
// once; without one, the map selection window first. Settings come from
// game.conf and the command line (game/GameOptions.h). An error anywhere (a
// map that does not load, a missing bitmap or mesh, no OpenGL 3.3, a bad
// game.conf) is shown in a message box and ends the program with exit code 1;
// a bad command line is reported on stderr with exit code 2.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo3D.h"
#include "game/GameOptions.h"
#include "game/app/GameForms.h"
#include "game/modGame.h"
#include "platform/BitmapReadAhead.h"
#include "platform/GlDevice.h"
#include "platform/MeshReadAhead.h"
#include "platform/ProgramMain.h"
#include "records/Error.h"
#include "records/FileIO.h"

namespace vimblo {
namespace {

constexpr const char* kProgramName = "VimbloSDK";

// The settings of game.conf, when there is one, under the command line's.
GameOptions ReadOptions(const std::vector<std::string>& args) {
    GameOptions options;
    std::string path = GameConfigPath(ProcessEnv);
    if (!path.empty())
        ReadGameConfig(path, options);
    ParseGameArguments(args, options);
    return options;
}

// The windows and the game, alive for the whole run. Returns the exit code.
int Run(SdlPump& pump, const GameOptions& options) {
    const std::string programFolder = ProgramFolder();
    SdlClock clock;
    SdlMouse mouse;
    SdlCursor cursor;
    GlDevice device;
    Vimblo3D engine;
    engine.device = &device;
    engine.MouseDevice = &mouse;
    engine.cursor = &cursor;
    engine.ProgramFolder = programFolder;
    // The enemy's mesh and its bitmaps are read while the window opens, and so
    // are the bitmaps of a map named on the command line; the start-up takes
    // them.
    MeshReadAhead enemyMesh(engine.MeshPath(kEnemyMeshFile), [&engine](const MeshData& mesh) {
        return MaterialBitmapPaths(engine, mesh);
    });
    device.ReadAhead = &enemyMesh;
    std::optional<BitmapReadAhead> mapBitmaps;
    if (!options.MapPath.empty()) {
        mapBitmaps.emplace(
            [&engine, map = options.MapPath] { return MapBitmapPaths(engine, map); });
        device.BitmapsAhead = &*mapBitmaps;
    }

    std::unique_ptr<GameForm> gameWindow;
    std::unique_ptr<GameOverlay> overlay;
    std::unique_ptr<Game> game;
    std::unique_ptr<frmGame> gameLogic;
    SystemPaceClock paceClock;
    std::unique_ptr<FramePacer> pacer;
    // Loads the game window on `mapPath`: the start-up, then the frame loop
    // to the end of the program.
    auto play = [&](const std::string& mapPath, SelectMapForm* selection) {
        gameWindow = std::make_unique<GameForm>(pump, mouse, selection, options);
        game = std::make_unique<Game>(engine, clock, *gameWindow, pump, *gameWindow);
        game->MapPath = mapPath;
        game->Input.MouseSensitivity = options.Sensitivity;
        game->Input.InvertY = options.InvertY;
        overlay = std::make_unique<GameOverlay>(clock);
        game->Events = overlay.get();
        gameWindow->AttachOverlay(overlay.get());
        gameLogic = std::make_unique<frmGame>(*game);
        pacer = std::make_unique<FramePacer>(paceClock, gameWindow->SetUpPace());
        gameLogic->Pacer = pacer.get();
        gameWindow->Window().Closing = [&] { gameLogic->Form_Closing(); };
        throw EndProgram{gameLogic->Form_Load()};
    };
    if (!options.MapPath.empty()) {
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(options.MapPath, ec);
        play(ec ? options.MapPath : full.lexically_normal().string(), nullptr);
    }

    SelectMapForm selection(pump, programFolder);
    selection.Logic.LoadGame = [&] { play(selection.Logic.MapPath, &selection); };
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

int main(int argc, char** argv) {
    using namespace vimblo;
    std::vector<std::string> args(argv + 1, argv + argc);
    // The command line alone first: --help and its mistakes need no window.
    GameOptions commandLine;
    try {
        ParseGameArguments(args, commandLine);
    } catch (const VimbloError& e) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
        return 2;
    }
    if (commandLine.Help) {
        std::fputs(GameUsage(kProgramName).c_str(), stdout);
        return 0;
    }
    return RunWindowProgram(kProgramName,
                            [&](SdlPump& pump) { return Run(pump, ReadOptions(args)); });
}

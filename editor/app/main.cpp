// VimbloEditorSDK [LEVEL.vem]: the map editor's one window, on LEVEL.vem when
// one is given. An error at start-up (no OpenGL 3.3 for the preview, say) is
// shown in a message box and ends the program with exit code 1; errors of
// commands are shown and the editor goes on; a bad command line is reported on
// stderr with exit code 2.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/CommandLine.h"

#include "editor/UserFiles.h"
#include "editor/app/EditorForm.h"
#include "editor/frmEditor.h"
#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo3D.h"
#include "platform/BitmapReadAhead.h"
#include "platform/GlDevice.h"
#include "platform/MeshReadAhead.h"
#include "platform/ProgramMain.h"
#include "platform/SpawnLauncher.h"
#include "records/Error.h"
#include "records/FileIO.h"

namespace vimblo {
namespace {

constexpr const char* kProgramName = "VimbloEditorSDK";

// The window and the editor, alive for the whole run. Returns the exit code.
int Run(SdlPump& pump, const EditorArguments& args) {
    GlDevice device;
    SdlCursor cursor;
    Vimblo3D engine;
    engine.device = &device;
    engine.cursor = &cursor;
    engine.ProgramFolder = ProgramFolder();
    // The actor mesh of the preview is read while the window opens; the
    // editor's start takes it.
    MeshReadAhead actorMesh(
        engine.MeshPath(std::string("Data/") + kActorMeshName),
        [&engine](const MeshData& mesh) { return MaterialBitmapPaths(engine, mesh); });
    device.ReadAhead = &actorMesh;
    // So are the bitmaps of the texture library.
    BitmapReadAhead library([&engine] {
        std::vector<std::string> paths;
        for (const std::string& name :
             ReadTextureLibrary(engine.ProgramFolder + "/" + kEditorConfigName).Names) {
            if (!name.empty())
                paths.push_back(engine.DataPath(name));
        }
        return paths;
    });
    device.BitmapsAhead = &library;

    FormDialogs dialogs(pump, kProgramName);
    EditorForm window(pump);
    frmEditor editor(engine, window, dialogs);
    SpawnLauncher launcher;
    editor.launcher = &launcher;
    // Settings and the autosave live in the user's configuration folder,
    // never beside the program.
    editor.ConfigFolder = EditorConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    window.Attach(editor);
    editor.Form_Load();
    if (!args.LevelPath.empty())
        editor.OpenAtStart(args.LevelPath);
    SdlClock clock;
    // Asleep until an event, a paint a window still owes, or the autosave.
    while (!editor.Ended()) {
        pump.WaitEvents(editor.IdleDueMs(clock.GetTickCount()));
        pump.DoEvents();
        editor.Form_Idle(clock.GetTickCount());
    }
    return 0;
}

}  // namespace
}  // namespace vimblo

int main(int argc, char** argv) {
    using namespace vimblo;
    EditorArguments args;
    // The command line alone first: --help and its mistakes need no window.
    try {
        args = ParseEditorArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const VimbloError& e) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
        return 2;
    }
    if (args.Help) {
        std::fputs(EditorUsage(kProgramName).c_str(), stdout);
        return 0;
    }
    return RunWindowProgram(kProgramName, [&](SdlPump& pump) { return Run(pump, args); });
}

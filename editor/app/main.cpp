// VimbloEditorSDK: the map editor's one window. An error at start-up (no
// OpenGL 3.3 for the preview, say) is shown in a message box and ends the
// program with exit code 1; errors of commands are shown and the editor goes on.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "editor/app/EditorForm.h"
#include "editor/frmEditor.h"
#include "engine/modVimblo3D.h"
#include "platform/GlDevice.h"
#include "records/Error.h"

namespace vimblo {
namespace {

constexpr const char* kProgramName = "VimbloEditorSDK";

std::string ProgramFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        throw VimbloError("cannot find the program folder (/proc/self/exe)");
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path().string();
}

// The window and the editor, alive for the whole run. Returns the exit code.
int Run(SdlPump& pump) {
    GlDevice device;
    SdlCursor cursor;
    Vimblo3D engine;
    engine.device = &device;
    engine.cursor = &cursor;
    engine.ProgramFolder = ProgramFolder();

    FormDialogs dialogs(pump, kProgramName);
    EditorForm window(pump);
    frmEditor editor(engine, window, dialogs);
    window.Attach(editor);
    editor.Form_Load();
    while (!editor.Ended()) {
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
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    // The window is gone; the message goes to a box of its own, and to
    // stderr for a terminal.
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

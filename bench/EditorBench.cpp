// The editor's full redraw, RedrawAll, at 1000 buffers: the three views'
// display lists, the texture pane, the preview build and draw; on a
// NullDevice and on the real GL device. And what the undo history adds to a
// command at 1000 buffers: recording a one-vertex step, and the undo and
// redo of a delete that moves every buffer down a slot.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/BenchMaps.h"
#include "editor/modEditor.h"
#include "engine/modVimblo3D.h"
#include "platform/GlDevice.h"
#include "platform/GlWindow.h"
#include "platform/NullDevice.h"

namespace vimblo::bench {
namespace {

class NoPictures : public PictureLoader {
  public:
    PictureHandle LoadPicture(const std::string&) override { return 1; }
    PictureHandle CreatePicture(const Image&) override { return 1; }
    void ReleasePicture(PictureHandle) override {}
};

// A level of every slot: floor squares in a grid, with a wall on every
// fourth, textures in runs.
void FillLevel(Editor& ed) {
    for (int i = 1; i <= kEditorSlots; ++i) {
        BufferRecord& b = ed.Buffers[size_t(i)];
        SetGridBuffer(b, i);
        ed.UpdateBufferCentre(int16_t(i));
    }
    ed.NumBuffers = kEditorSlots;
}

void BM_RedrawAll(benchmark::State& state) {
    NullDevice device;
    Vimblo3D engine;
    engine.device = &device;
    NoPictures pictures;
    Editor ed(engine);
    ed.pictures = &pictures;
    FillLevel(ed);
    ed.RedrawAll();
    for (auto _ : state)
        ed.RedrawAll();
}

void BM_RedrawAllGl(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GlWindow window("RedrawAll benchmark", 400, 300, true);
    GlDevice device;
    Vimblo3D engine;
    engine.device = &device;
    engine.InitDevice(&window, 1);
    // As the editor window does: each preview frame is a scene of its own.
    device.EndScene();
    NoPictures pictures;
    {
        Editor ed(engine);
        ed.pictures = &pictures;
        FillLevel(ed);
        ed.PreviewCamera.Z = -20;
        ed.RedrawAll();
        for (auto _ : state)
            ed.RedrawAll();
    }
    engine.ReleaseDevice();
}

// One vertex moved and the step recorded (the level serialised and compared).
void BM_HistoryStep(benchmark::State& state) {
    NullDevice device;
    Vimblo3D engine;
    engine.device = &device;
    Editor ed(engine);
    FillLevel(ed);
    ed.ResetHistory();
    float z = 0;
    for (auto _ : state) {
        z += 1;
        ed.Buffers[500].Vertex[2].Z = z;
        benchmark::DoNotOptimize(ed.EndCommand("Move Vertex"));
    }
}

// Undo and redo of deleting slot 1: 999 buffers change slot each way; the
// restore is measured without the redraw that follows it in the editor.
void BM_HistoryUndoRedoDelete(benchmark::State& state) {
    History h;
    NullDevice device;
    Vimblo3D engine;
    engine.device = &device;
    Editor ed(engine);
    FillLevel(ed);
    // Buffer 1 selected as the user does: a right click on its centre.
    ed.DrawView(0);
    const BufferRecord& first = ed.Buffers[1];
    const Editor::Pixel p =
        ed.MapToView(0, float(first.CentreX) + 0.5f, float(first.CentreY) + 0.5f);
    ed.Pic2DMouseMove(0, 0, p.X, p.Y);
    ed.Pic2DMouseDown(0, kRightButton, p.X, p.Y);
    ed.Pic2DMouseUp(0, kRightButton);
    h.Reset(ed.LevelBytes());
    ed.DeleteSelected();
    h.Record("Delete Buffer", ed.LevelBytes());
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.Undo().data());
        benchmark::DoNotOptimize(h.Redo().data());
    }
}

BENCHMARK(BM_HistoryStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryUndoRedoDelete)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawAll)->Arg(kEditorSlots)->ArgName("buffers")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawAllGl)->Arg(kEditorSlots)->ArgName("buffers")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vimblo::bench

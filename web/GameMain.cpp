// The game in the browser: main(MAP.vcm, PACK) runs the game's start-up on
// the map, with the bitmaps and the actor mesh from the site's asset pack,
// then one pass of the game per animation frame, as the desktop game runs
// them. A map the game refuses (or any error later) goes to the page's
// Module.onGameError, and the game stops. After every frame the page's
// globalThis.vimbloStatus tells what the game did (for the page's tests).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/modVimblo3D.h"
#include "game/GameOverlay.h"
#include "game/modGame.h"
#include "platform/SitePack.h"
#include "platform/web/WebDevice.h"
#include "platform/web/WebServices.h"
#include "records/Error.h"

namespace vimblo {
namespace {

constexpr const char* kProgramName = "VimbloSDK";

// globalThis.vimbloStatus, after every frame.
EM_JS(void, SetStatus,
      (double frames, double passes, float x, float y, float z, float yaw, float pitch,
       double tracers, double hits, bool paused, bool pointerLocked),
      {
          globalThis.vimbloStatus = {
              frames : frames,
              passes : passes,
              x : x,
              y : y,
              z : z,
              yaw : yaw,
              pitch : pitch,
              tracers : tracers,
              hits : hits,
              paused : !!paused,
              pointerLocked : !!pointerLocked
          };
      });

// The page's Module.onGameError, when it has one.
EM_JS(void, TellPage, (const char* message), {
    if (Module["onGameError"])
        Module["onGameError"](UTF8ToString(message));
});

// The page's game window: the canvas.
class CanvasWindow : public GameWindow {
  public:
    explicit CanvasWindow(WebCanvas& canvas) : canvas_(canvas) {}
    RenderTarget* Target() override { return &canvas_; }

  private:
    WebCanvas& canvas_;
};

// The overlay's events, counting the hits on the way.
class CountingEvents : public GameEvents {
  public:
    explicit CountingEvents(GameOverlay& overlay) : overlay_(overlay) {}
    void FrameDrawn(const CameraRecord& camera) override { overlay_.FrameDrawn(camera); }
    void ShotStopped(const Vector3& from, const Vector3& to, bool hitEnemy) override {
        if (hitEnemy)
            ++Hits;
        overlay_.ShotStopped(from, to, hitEnemy);
    }
    bool TintRed(int16_t index, bool hit) override { return overlay_.TintRed(index, hit); }
    uint64_t Hits = 0;

  private:
    GameOverlay& overlay_;
};

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in)
        throw VimbloError(path + ": cannot be read");
    return bytes.str();
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The game and everything it stands on, for the life of the page.
class WebGame {
  public:
    WebGame(const std::string& mapPath, const std::string& packPath)
        : pack_(DecodeSitePack(ReadWholeFile(packPath), packPath)), device_(pack_, packPath) {
        engine_.device = &device_;
        engine_.MouseDevice = &input_;
        // Data/ of the map's folder: the device finds the names in the pack.
        engine_.ProgramFolder = FolderOf(mapPath);
        game_.MapPath = mapPath;
        game_.Events = &events_;
        canvas_.Overlay = [this](int width, int height) { return overlay_.Lines(width, height); };
    }

    void StartUp() { game_.StartUp(); }

    void Frame() {
        if (!input_.Paused() && game_.GameFrame() == PassResult::Ran)
            ++passes_;
        PublishStatus();
    }

  private:
    void PublishStatus() {
        const CameraRecord& c = game_.Camera;
        SetStatus(double(canvas_.Frames), double(passes_), c.X, c.Y, c.Z, c.Yaw, c.Pitch,
                  double(overlay_.TracerCount()), double(events_.Hits), input_.Paused(),
                  input_.PointerLocked());
    }

    SitePack pack_;
    WebClock clock_;
    WebInput input_;
    WebCanvas canvas_;
    WebDevice device_;
    CanvasWindow window_{canvas_};
    Vimblo3D engine_;
    Game game_{engine_, clock_, input_, input_, window_};
    GameOverlay overlay_{clock_};
    CountingEvents events_{overlay_};
    uint64_t passes_ = 0;
};

WebGame* theGame = nullptr;

// The message to the page (Module.onGameError), and to the console.
void ReportError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    TellPage(message.c_str());
}

void Frame() {
    try {
        theGame->Frame();
    } catch (const std::exception& e) {
        emscripten_cancel_main_loop();
        ReportError(e.what());
    }
}

}  // namespace
}  // namespace vimblo

int main(int argc, char** argv) {
    using namespace vimblo;
    if (argc != 3) {
        ReportError("usage: the page calls main with MAP.vcm and the site's asset pack");
        return 2;
    }
    try {
        theGame = new WebGame(argv[1], argv[2]);
        theGame->StartUp();
    } catch (const std::exception& e) {
        ReportError(e.what());
        return 1;
    }
    // One pass per animation frame, from now on; main returns at once.
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}

// The two windows of the game program on the forms layer: the map selection
// window and the game window, each a form built from its design and wired to
// the handlers of game/.
#pragma once

#include <memory>
#include <string>

#include "game/GameOptions.h"
#include "game/GameOverlay.h"
#include "game/frmGame.h"
#include "game/frmSelectMap.h"
#include "game/modGame.h"
#include "platform/Forms.h"
#include "platform/ProgramMain.h"

namespace vimblo {

class SelectMapForm : public SelectMapView {
  public:
    SelectMapForm(SdlPump& pump, const std::string& programFolder);
    frmSelectMap Logic;
    // Unloads the window; the logic stays.
    void Unload() { form_.reset(); }
    Form* Window() { return form_.get(); }

    std::string FolderPath() override;
    void SetFolderPath(const std::string& path) override;
    void SetFilePath(const std::string& path) override;
    std::string FilePath() override;
    std::string FileName() override;
    void SetStatus(const std::string& caption) override;

  private:
    std::unique_ptr<Form> form_;
};

// The game window, and the keyboard as the game sees it: keys act only while
// the window has the focus.
class GameForm : public GameWindow, public Keyboard {
  public:
    // `selection`, when there is one, is unloaded when the start-up is done.
    // The options give the window's size and full screen.
    GameForm(SdlPump& pump, SdlMouse& mouse, SelectMapForm* selection, const GameOptions& options);
    RenderTarget* Target() override { return &form_; }
    void Show() override;
    void UnloadSelectionWindow() override {
        if (selection_)
            selection_->Unload();
    }
    void Minimise() override { form_.Minimise(); }
    Form& Window() { return form_; }

    int16_t GetKeyState(uint8_t virtualKey) override;

    // Draws `overlay`'s lines over every frame, and holds the enemy's tint.
    void AttachOverlay(GameOverlay* overlay);

    // Passes a second the game loop should wait for (0: none), after asking
    // the driver for vsync when the pace is the default.
    double SetUpPace();

  private:
    // F11 (full screen) and F12 (screenshot): keys of the window itself.
    void KeyDown(uint8_t keyCode);
    // Writes the window as it shows now into the screenshot folder; the
    // caption says where (or why not) for two seconds.
    void TakeScreenshot();
    // Puts the designed caption back once a message has had its time.
    void RestoreCaptionWhenDue();
    static constexpr uint32_t kCaptionMessageMs = 2000;

    Form form_;
    SdlMouse& mouse_;
    SdlKeyboard keyboard_;
    SelectMapForm* selection_;
    GameOptions options_;
    SdlClock clock_;
    bool captionMessage_ = false;
    uint32_t captionTick_ = 0;
};

}  // namespace vimblo

/*
 * Connects the two windows to their logic. In the selection window, control events call Logic, and
 * Logic reads and changes the same controls through the view overrides, so a folder change runs
 * out to the handler and comes back as a new path for the file list. In the game window, the game
 * polls keys through GetKeyState, while F11 and F12 arrive as key events. Each present fetches the
 * overlay's lines and also ends a screenshot message whose time is up.
 */
#include "game/app/GameForms.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "game/FramePacer.h"
#include "platform/ImageFiles.h"
#include "records/Error.h"

namespace vimblo {

// Logic is declared before form_ and so is built first, when there is no window yet; its
// constructor only stores the references.
SelectMapForm::SelectMapForm(SdlPump& pump, const std::string& programFolder)
    : Logic(*this, pump), form_(std::make_unique<Form>(pump, frmSelectMap::Layout())) {
    Form& f = *form_;
    f.FolderListNamed("dirMap").Change = [this] { Logic.dirMap_Change(); };
    f.FileListNamed("fleMap").DblClick = [this] { Logic.fleMap_DblClick(); };
    f.Button("cmdStart").Click = [this] { Logic.cmdStart_Click(); };
    f.Button("cmdQuit").Click = [this] { Logic.cmdQuit_Click(); };
    // Closing the window ends the program as Quit does.
    f.Closing = [this] { Logic.cmdQuit_Click(); };
    // Last, because it comes straight back through SetFolderPath and needs form_ and its controls;
    // the file list then starts on the program folder.
    Logic.Form_Load(programFolder);
}

std::string SelectMapForm::FolderPath() {
    return form_->FolderListNamed("dirMap").List.Path();
}

void SelectMapForm::SetFolderPath(const std::string& path) {
    form_->FolderListNamed("dirMap").List.SetPath(path);
    // Setting the folder is a change of the folder list, as the user's is.
    Logic.dirMap_Change();
}

void SelectMapForm::SetFilePath(const std::string& path) {
    form_->FileListNamed("fleMap").List.SetPath(path);
}

std::string SelectMapForm::FilePath() {
    return form_->FileListNamed("fleMap").List.Path();
}

std::string SelectMapForm::FileName() {
    return form_->FileListNamed("fleMap").List.FileName();
}

void SelectMapForm::SetStatus(const std::string& caption) {
    form_->LabelControl("lblStatus").SetCaption(caption);
}

GameForm::GameForm(SdlPump& pump, SdlMouse& mouse, SelectMapForm* selection,
                   const GameOptions& options)
    : form_(pump, frmGame::Layout()), mouse_(mouse), selection_(selection), options_(options) {
    // Both sizes must be above zero to count: 1024 by 0 keeps the designed size.
    if (options_.Width > 0 && options_.Height > 0)
        form_.SetClientSize(options_.Width, options_.Height);
    form_.KeyDown = [this](uint8_t keyCode, int, const std::string&) { KeyDown(keyCode); };
}

void GameForm::Show() {
    form_.Show();
    if (options_.Fullscreen)
        form_.SetFullscreen(true);
    form_.Activate();
    // The mouse turns the player while the window has the focus.
    form_.AttachRelativeMouse(&mouse_);
}

void GameForm::AttachOverlay(GameOverlay* overlay) {
    // Asked at every present: also the moment to end a caption's message.
    form_.Overlay = [this, overlay](int width, int height, OverlayLines& out) {
        RestoreCaptionWhenDue();
        out = overlay->Lines(width, height);
    };
}

double GameForm::SetUpPace() {
    // An Fps of 0 or more stops the && before SetVsync, so the driver is asked only when Fps is
    // negative.
    bool vsync = options_.Fps < 0 && form_.SetVsync(true);
    return PaceRate(options_.Fps, vsync, form_.RefreshRate());
}

int16_t GameForm::GetKeyState(uint8_t virtualKey) {
    // Without the focus each key reads as up, so one held while the window loses it stops acting.
    return form_.HasFocus() ? keyboard_.GetKeyState(virtualKey) : 0;
}

void GameForm::KeyDown(uint8_t keyCode) {
    if (keyCode == VK_F11)
        form_.SetFullscreen(!form_.IsFullscreen());
    else if (keyCode == VK_F12)
        TakeScreenshot();
}

void GameForm::TakeScreenshot() {
    std::string message;
    try {
        std::string folder = ScreenshotFolder(ProcessEnv);
        if (folder.empty())
            throw VimbloError("neither XDG_PICTURES_DIR nor HOME is set");
        std::filesystem::create_directories(folder);
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 become year 2000, month 1.
        std::string name =
            ScreenshotFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, local.tm_sec, [&](const std::string& n) {
                                   std::error_code ec;
                                   // With `ec` a failed check gives false instead of throwing, and
                                   // the name counts as free.
                                   return std::filesystem::exists(folder + "/" + n, ec);
                               });
        Image shot = form_.Capture();
        // Opaque, whatever the window's alpha holds.
        for (size_t i = 3; i < shot.Rgba.size(); i += 4)
            shot.Rgba[i] = 255;
        std::string path = folder + "/" + name;
        WritePng(path, shot.Width, shot.Height, shot.Rgba);
        message = "Screenshot saved: " + path;
    } catch (const std::exception& e) {
        message = std::string("Screenshot not saved: ") + e.what();
        std::fprintf(stderr, "VimbloSDK: %s\n", message.c_str());
    }
    form_.SetCaption(std::string(kGameCaption) + " - " + message);
    captionMessage_ = true;
    captionTick_ = clock_.GetTickCount();
}

void GameForm::RestoreCaptionWhenDue() {
    // Unsigned subtraction stays right over the wrap: set at 4294967040 and read at 1744, the
    // difference is 2000 and the caption goes back.
    if (captionMessage_ && clock_.GetTickCount() - captionTick_ >= kCaptionMessageMs) {
        form_.SetCaption(kGameCaption);
        captionMessage_ = false;
    }
}

}  // namespace vimblo

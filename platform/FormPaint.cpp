// Painting a form: a frame of its controls, a device's presented picture,
// the overlay, captures, the pictures it shows, and the screenshots that
// tests ask for.
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/FormStyle.h"
#include "platform/GlHelpers.h"
#include "platform/ImageFiles.h"
#include "platform/OverlayPainter.h"
#include "platform/TextureBlitter.h"
#include "records/Error.h"

namespace vimblo {

void Form::PaintWindow() {
    if (!shown_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED))
        return;
    bool drawsControls = !controls_.empty() || !menus_.empty() || DrawExtra;
    if (!drawsControls) {
        // A device window shows what was presented last; it paints again at
        // the device's next Present. A screenshot request waits for that,
        // unless the device has stopped presenting.
        if (lastPresented_ && !screenshotDir_.empty() && SDL_GetTicks() - lastPresentTicks_ > 250) {
            CheckScreenshotRequest(false);
        }
        return;
    }
    if (PaintDueMs() != 0)
        return;
    lastPaintTicks_ = SDL_GetTicks();
    dirty_ = false;
    if (settleFrames_ > 0)
        --settleFrames_;
    RenderFrame(true);
}

// After an event or a change a form draws at once, then a frame or two more
// as ImGui settles; an idle form does not draw, except ten times a second
// while a text field has the caret (it blinks) or a test may ask for a
// screenshot.
int Form::PaintDueMs() const {
    if (!shown_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED))
        return -1;
    if (controls_.empty() && menus_.empty() && !DrawExtra)
        return screenshotDir_.empty() || !lastPresented_ ? -1 : 100;
    if (dirty_)
        return 0;
    const uint32_t since = SDL_GetTicks() - lastPaintTicks_;
    const uint32_t every = settleFrames_ > 0 ? 10 : textInput_ || !screenshotDir_.empty() ? 100 : 0;
    if (every == 0)
        return -1;
    return since >= every ? 0 : int(every - since);
}

void Form::RenderFrame(bool swap) {
    ContextScope scope(*this);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The mouse as this window's own events report it: right with several
    // windows, whichever has the focus.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouseX_ < 0 ? ImVec2(-FLT_MAX, -FLT_MAX) : ImVec2(mouseX_, mouseY_);
    for (int i = 0; i < 3; ++i) {
        io.MouseDown[i] = mouseDown_[i] || mouseClicked_[i];
        mouseClicked_[i] = false;
    }
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(w), float(h)));
    ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse;
    if (!menus_.empty())
        flags |= ImGuiWindowFlags_MenuBar;
    ImGui::Begin(("##" + name_).c_str(), nullptr, flags);
    menuOpen_ = false;
    shownText_.clear();
    if (!menus_.empty() && ImGui::BeginMenuBar()) {
        DrawMenus(menus_, true);
        ImGui::EndMenuBar();
    }
    DrawControls();
    if (DrawExtra)
        DrawExtra();
    closeMenus_ = false;
    popupOpen_ = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    textInput_ = io.WantTextInput;
    ImGui::End();
    ImGui::Render();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(bg.x, bg.y, bg.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (!screenshotDir_.empty())
        CheckScreenshotRequest(true);
    if (swap) {
        SDL_GL_SwapWindow(window_);
        FramePresented();
    }
}

void Form::PresentTexture(uint32_t glTexture, int, int) {
    MakeCurrent();
    lastPresented_ = glTexture;
    lastPresentTicks_ = SDL_GetTicks();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    blitter_->Draw(glTexture, 0, 0, ClientWidth(), ClientHeight());
    DrawOverlay();
    if (!screenshotDir_.empty())
        CheckScreenshotRequest(true);
    SDL_GL_SwapWindow(window_);
    FramePresented();
}

void Form::FramePresented() {
    if (firstFrameFile_.empty())
        return;
    // Only the first form of the process; whole when it appears (by rename),
    // so a reader that sees it may end the program at once.
    std::error_code ec;
    if (!std::filesystem::exists(firstFrameFile_, ec)) {
        const std::string part = firstFrameFile_ + ".part";
        if (std::FILE* f = std::fopen(part.c_str(), "wb")) {
            std::fputs(name_.c_str(), f);
            std::fclose(f);
            std::filesystem::rename(part, firstFrameFile_, ec);
        }
    }
    firstFrameFile_.clear();
}

void Form::DrawOverlay() {
    if (!Overlay)
        return;
    OverlayLines lines;
    Overlay(ClientWidth(), ClientHeight(), lines);
    if (lines.empty())
        return;
    if (!overlayPainter_)
        overlayPainter_ = std::make_unique<OverlayPainter>();
    overlayPainter_->Draw(lines, ClientWidth(), ClientHeight());
}

Image Form::Capture() {
    Image image;
    bool drawsControls = !controls_.empty() || !menus_.empty() || DrawExtra;
    ContextScope scope(*this);
    if (drawsControls) {
        RenderFrame(false);
    } else if (lastPresented_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        blitter_->Draw(lastPresented_, 0, 0, ClientWidth(), ClientHeight());
        DrawOverlay();
    }
    SDL_GL_GetDrawableSize(window_, &image.Width, &image.Height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    image.Rgba = ReadPixelsTopDown(image.Width, image.Height);
    return image;
}

uint32_t Form::CreatePicture(const Image& image) {
    ContextScope scope(*this);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.Width, image.Height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.Rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    pictures_.push_back({t, PixelRect{0, 0, image.Width, image.Height}});
    Refresh();
    return t;
}

void Form::ReleasePicture(uint32_t picture) {
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
        if (it->first != picture)
            continue;
        ContextScope scope(*this);
        GLuint t = picture;
        glDeleteTextures(1, &t);
        pictures_.erase(it);
        Refresh();
        return;
    }
}

void Form::CheckScreenshotRequest(bool haveFreshFrame) {
    uint32_t now = SDL_GetTicks();
    if (screenshotsLeft_ == 0 && now - lastScreenshotCheck_ >= 100) {
        lastScreenshotCheck_ = now;
        std::error_code ec;
        std::string request = screenshotDir_ + "/" + name_ + ".request";
        if (std::filesystem::exists(request, ec)) {
            // The request may hold the number of consecutive frames wanted.
            int count = 1;
            if (FILE* f = std::fopen(request.c_str(), "r")) {
                if (std::fscanf(f, "%d", &count) != 1)
                    count = 1;
                std::fclose(f);
            }
            screenshotsLeft_ = std::clamp(count, 1, 1000);
            screenshotBurst_ = screenshotsLeft_ > 1;
            screenshotIndex_ = 0;
        }
    }
    if (screenshotsLeft_ == 0)
        return;
    if (!haveFreshFrame) {
        // Draw the last presented picture again, then read it.
        MakeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        blitter_->Draw(lastPresented_, 0, 0, ClientWidth(), ClientHeight());
        DrawOverlay();
    }
    WriteScreenshot();
    if (!haveFreshFrame)
        SDL_GL_SwapWindow(window_);
}

void Form::WriteScreenshot() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> pixels = ReadPixelsTopDown(w, h);
    std::string base = screenshotDir_ + "/" + name_;
    std::string file = screenshotBurst_ ? base + "-" + std::to_string(++screenshotIndex_) : base;
    std::error_code ec;
    try {
        WritePng(file + ".png.part", w, h, pixels);
        std::filesystem::rename(file + ".png.part", file + ".png", ec);
    } catch (const VimbloError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // The text it shows, for a test to read back; written before the
    // request goes, so it is there once the picture is.
    if (std::FILE* f = std::fopen((file + ".txt").c_str(), "wb")) {
        for (const std::string& line : shownText_) {
            std::fputs(line.c_str(), f);
            std::fputc('\n', f);
        }
        std::fclose(f);
    }
    // The request goes once its last picture is complete.
    if (--screenshotsLeft_ == 0)
        std::filesystem::remove(base + ".request", ec);
}

}  // namespace vimblo

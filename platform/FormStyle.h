// What the files of the forms share: the scope that makes a form's GL and
// ImGui contexts current, and the colours and font of the desktop look.
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <cstdint>

#include "platform/Forms.h"

namespace vimblo {

// Makes the form's GL and ImGui contexts current and puts back whatever was
// current before, so that a device drawing into another window keeps its
// context across the delivery of messages.
class Form::ContextScope {
  public:
    explicit ContextScope(Form& form)
        : window_(SDL_GL_GetCurrentWindow()),
          context_(SDL_GL_GetCurrentContext()),
          imgui_(ImGui::GetCurrentContext()) {
        SDL_GL_MakeCurrent(form.window_, form.glContext_);
        ImGui::SetCurrentContext(form.imgui_);
    }
    ~ContextScope() {
        if (window_ && context_)
            SDL_GL_MakeCurrent(window_, context_);
        ImGui::SetCurrentContext(imgui_);
    }

  private:
    SDL_Window* window_;
    SDL_GLContext context_;
    ImGuiContext* imgui_;
};

constexpr ImU32 kBlack = IM_COL32(0, 0, 0, 255);
constexpr ImU32 kShadow = IM_COL32(128, 128, 128, 255);
constexpr ImU32 kHighlight = IM_COL32(255, 255, 255, 255);
constexpr float kFontSize = 13;  // ImGui's built-in font

// The window system's colours are 0x00BBGGRR, as ImGui packs them.
inline ImU32 ToImColour(uint32_t colour) {
    return ImU32(colour & 0x00FFFFFF) | 0xFF000000u;
}

inline ImVec4 Rgb(int r, int g, int b) {
    return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// Grey dialog colours with square corners, as desktop forms look.
void ApplyFormStyle();

// A selected row stays dark with white text, hovered or not (two style
// colours pushed: the caller pops them).
void SelectedText(bool selected);

}  // namespace vimblo

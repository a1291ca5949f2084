/*
 * Gives ImGui the flat, square-cornered grey look of the forms. ApplyFormStyle writes into the
 * style of the current ImGui context, so the form's context must be current first; SelectedText
 * pushes two colours onto that context's stack for one row.
 */
#include "platform/FormStyle.h"

namespace vimblo {

void ApplyFormStyle() {
    // StyleColorsLight sets the whole colour table, so it must come first: later it would
    // overwrite the colours below, and the ones not named there keep its values.
    ImGui::StyleColorsLight();
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = s.ChildRounding = s.FrameRounding = s.PopupRounding = 0;
    s.ScrollbarRounding = s.GrabRounding = s.TabRounding = 0;
    s.WindowBorderSize = 0;
    s.FrameBorderSize = 1;
    s.ChildBorderSize = 1;
    s.WindowPadding = ImVec2(0, 0);
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = Rgb(0, 0, 0);
    c[ImGuiCol_WindowBg] = Rgb(212, 208, 200);
    c[ImGuiCol_ChildBg] = Rgb(255, 255, 255);
    c[ImGuiCol_PopupBg] = Rgb(255, 255, 255);
    c[ImGuiCol_MenuBarBg] = Rgb(212, 208, 200);
    c[ImGuiCol_Border] = Rgb(128, 128, 128);
    c[ImGuiCol_Button] = Rgb(212, 208, 200);
    c[ImGuiCol_ButtonHovered] = Rgb(228, 226, 220);
    c[ImGuiCol_ButtonActive] = Rgb(180, 176, 168);
    c[ImGuiCol_FrameBg] = Rgb(255, 255, 255);
    c[ImGuiCol_Header] = Rgb(10, 36, 106);
    c[ImGuiCol_HeaderHovered] = Rgb(200, 210, 235);
    c[ImGuiCol_HeaderActive] = Rgb(10, 36, 106);
}

void SelectedText(bool selected) {
    ImGuiStyle& s = ImGui::GetStyle();
    ImGui::PushStyleColor(ImGuiCol_Text, selected ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered,
                          selected ? s.Colors[ImGuiCol_Header] : s.Colors[ImGuiCol_HeaderHovered]);
}

}  // namespace vimblo

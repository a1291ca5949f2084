// Drawing a form's menus and controls with ImGui, one frame at a time.
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/FormStyle.h"

namespace vimblo {

namespace {

// The whole text of a control that shows only part of it, beside the mouse.
void ShowWholeText(const std::string& text) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(kFontSize * 32);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// The item just drawn is hovered and goes past the clip rectangle of its
// list, so that part of its text is hidden.
bool HoveredAndCut() {
    return ImGui::IsItemHovered() &&
           ImGui::GetItemRectMax().x > ImGui::GetWindowDrawList()->GetClipRectMax().x;
}

}  // namespace

void Form::DrawMenus(std::vector<MenuItem>& items, bool topLevel) {
    for (MenuItem& m : items) {
        std::string id = m.Caption + "##" + m.Name;
        if (m.Separator()) {
            if (!topLevel)
                ImGui::Separator();
        } else if (!m.Items.empty()) {
            if (ImGui::BeginMenu(id.c_str(), m.Enabled)) {
                // Closing the top menu closes the submenus open from it.
                if (topLevel && closeMenus_) {
                    ImGui::CloseCurrentPopup();
                } else {
                    menuOpen_ = true;
                    DrawMenus(m.Items, false);
                }
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(id.c_str(), m.Shortcut.empty() ? nullptr : m.Shortcut.c_str(),
                                   false, m.Enabled) &&
                   m.Click) {
            pump_.Post(windowId_, m.Click);
        }
    }
}

void Form::DrawControls() {
    for (auto& owned : controls_) {
        Control& c = *owned;
        if (!c.Shown())
            continue;
        const ImVec2 min = ScreenMin(c);
        ImGui::PushID(c.Name.c_str());
        switch (c.Kind) {
            case ControlKind::kCommandButton:
                DrawCommandButton(static_cast<CommandButton&>(c));
                break;
            case ControlKind::kLabel:
                DrawLabel(static_cast<Label&>(c));
                break;
            case ControlKind::kFrame:
                DrawFrame(c);
                break;
            case ControlKind::kPictureBox:
                DrawPictureBox(static_cast<PictureBox&>(c));
                break;
            case ControlKind::kFolderList:
                ImGui::SetCursorScreenPos(min);
                DrawFolderList(static_cast<FolderListControl&>(c));
                break;
            case ControlKind::kFileList:
                ImGui::SetCursorScreenPos(min);
                DrawFileList(static_cast<FileListControl&>(c));
                break;
        }
        ImGui::PopID();
    }
}

ImVec2 Form::ScreenMin(const Control& c) const {
    PixelRect r = c.ClientRect();
    return ImVec2(float(r.Left), float(r.Top + menuBarHeight_));
}

void Form::DrawCommandButton(CommandButton& b) {
    PixelRect r = b.ClientRect();
    ImGui::SetCursorScreenPos(ScreenMin(b));
    if (b.Default)
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
    // A caption wider than its button is drawn smaller to fit,
    // as the window system's proportional font would fit it.
    const float room = float(r.Width) - 2 * ImGui::GetStyle().FramePadding.x;
    const float wide = ImGui::CalcTextSize(b.Caption().c_str()).x;
    const bool shrink = wide > room && room > 0;
    constexpr float kSmallest = 0.6f;
    if (shrink)
        ImGui::SetWindowFontScale(std::max(kSmallest, room / wide));
    if (ImGui::Button(b.Caption().c_str(), ImVec2(float(r.Width), float(r.Height))) && b.Click) {
        pump_.Post(windowId_, b.Click);
    }
    if (shrink)
        ImGui::SetWindowFontScale(1.0f);
    // Too wide even at the smallest size: the button shows part of it.
    if (wide * kSmallest > room && !popupOpen_ && ImGui::IsItemHovered())
        ShowWholeText(b.Caption());
    if (b.Default)
        ImGui::PopStyleVar();
}

namespace {

struct TextLine {
    size_t Begin, End;
};

// A label's lines: its text's lines, each too wide for `width` broken after
// a space where there is one when the label `wraps`.
std::vector<TextLine> LabelLines(const std::string& text, float width, bool wraps) {
    std::vector<TextLine> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t next = end + 1;
        if (wraps && ImGui::CalcTextSize(text.c_str() + start, text.c_str() + end).x > width) {
            size_t fit = start + 1;
            while (fit < end &&
                   ImGui::CalcTextSize(text.c_str() + start, text.c_str() + fit + 1).x <= width)
                ++fit;
            size_t space = text.rfind(' ', fit);
            if (space != std::string::npos && space > start && space <= fit) {
                end = space;
                next = space + 1;
            } else {
                end = fit;
                next = fit;
            }
        }
        lines.push_back({start, end});
        start = next;
    }
    return lines;
}

}  // namespace

void Form::DrawLabel(Label& l) {
    PixelRect r = l.ClientRect();
    const ImVec2 min = ScreenMin(l);
    const std::string& text = l.Caption();
    const float lineHeight = kFontSize + 2;
    // Draws the lines from `top` down, aligned in `width` from `left`; those
    // wholly inside `clipTop`..`clipBottom` are the ones shown. True when
    // some of the text is outside.
    auto draw = [&](const std::vector<TextLine>& lines, float left, float width, float top,
                    float clipTop, float clipBottom) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        float y = top;
        bool cut = false;
        for (const TextLine& line : lines) {
            const char* b = text.c_str() + line.Begin;
            const char* e = text.c_str() + line.End;
            float tw = ImGui::CalcTextSize(b, e).x;
            cut = cut || tw > width || (e > b && y + kFontSize > clipBottom);
            float x = left;
            if (l.Align == TextAlign::kCentre)
                x = left + (width - tw) / 2;
            if (l.Align == TextAlign::kRight)
                x = left + width - tw;
            list->AddText(ImVec2(float(int(x)), y), kBlack, b, e);
            if (y >= clipTop && y + lineHeight <= clipBottom + 1)
                shownText_.emplace_back(b, e);
            y += lineHeight;
        }
        return cut;
    };
    if (!l.Scrolls) {
        // A label with room for more than one line wraps a line that is too
        // wide, after a space where there is one; a one-line label clips it.
        const ImVec2 max(min.x + r.Width, min.y + r.Height);
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->PushClipRect(min, max, true);
        const bool cut = draw(LabelLines(text, float(r.Width), float(r.Height) >= 2 * lineHeight),
                              min.x, float(r.Width), min.y, min.y, max.y);
        list->PopClipRect();
        // The label's room stays as laid out; hovering shows what it cuts off.
        if (cut && !popupOpen_ && ImGui::IsMouseHoveringRect(min, max))
            ShowWholeText(text);
        return;
    }
    // A scrolling label: its lines in a child window of their height, with
    // a scroll bar once they are taller than the label.
    ImGui::SetCursorScreenPos(min);
    ImGui::BeginChild("##text", ImVec2(float(r.Width), float(r.Height)), false,
                      ImGuiWindowFlags_NoBackground);
    if (l.scrollBy_ != 0) {
        ImGui::SetScrollY(
            std::clamp(ImGui::GetScrollY() + l.scrollBy_, 0.0f, ImGui::GetScrollMaxY()));
        l.scrollBy_ = 0;
    }
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const std::vector<TextLine> lines = LabelLines(text, width, true);
    draw(lines, origin.x, width, origin.y, min.y, min.y + float(r.Height));
    ImGui::Dummy(ImVec2(width, float(lines.size()) * lineHeight));
    ImGui::EndChild();
}

// An etched border with the caption set into its top edge.
void Form::DrawFrame(Control& c) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    PixelRect r = c.ClientRect();
    const ImVec2 min = ScreenMin(c);
    const ImVec2 max(min.x + r.Width, min.y + r.Height);
    float top = min.y + kFontSize / 2;
    draw->AddRect(ImVec2(min.x, top), ImVec2(max.x - 1, max.y - 1), kShadow);
    draw->AddRect(ImVec2(min.x + 1, top + 1), max, kHighlight);
    if (!c.Caption().empty()) {
        ImVec2 ts = ImGui::CalcTextSize(c.Caption().c_str());
        ImVec2 at(min.x + 8, min.y);
        draw->AddRectFilled(ImVec2(at.x - 2, at.y), ImVec2(at.x + ts.x + 2, at.y + ts.y),
                            ImGui::GetColorU32(ImGuiCol_WindowBg));
        draw->AddText(at, kBlack, c.Caption().c_str());
    }
}

void Form::DrawPictureBox(PictureBox& box) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    PixelRect r = box.ClientRect();
    ImVec2 min(float(r.Left), float(r.Top + menuBarHeight_));
    ImVec2 max(min.x + r.Width, min.y + r.Height);
    draw->PushClipRect(min, max, true);
    draw->AddRectFilled(min, max, ToImColour(box.BackColour));
    if (box.PresentedTexture()) {
        // A device's back buffer has its first row at the bottom.
        draw->AddImage(ImTextureID(intptr_t(box.PresentedTexture())), min, max, ImVec2(0, 1),
                       ImVec2(1, 0));
    }
    // A box that follows its text shows the last lines when they go past
    // its bottom edge, as a log scrolled to its end.
    float scroll = 0;
    if (box.FollowText) {
        for (const DrawCommand& d : box.List.Commands) {
            if (d.kind == DrawCommand::kText)
                scroll = std::max(scroll, float(d.y1) + kFontSize + 2 - float(r.Height));
        }
    }
    for (const DrawCommand& d : box.List.Commands) {
        ImU32 col = ToImColour(d.colour);
        float pen = float(d.penWidth < 1 ? 1 : d.penWidth);
        ImVec2 a(min.x + d.x1, min.y + d.y1 - scroll), b(min.x + d.x2, min.y + d.y2 - scroll);
        switch (d.kind) {
            case DrawCommand::kFilledBox:
                draw->AddRectFilled(ImVec2(std::min(a.x, b.x), std::min(a.y, b.y)),
                                    ImVec2(std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1), col);
                break;
            case DrawCommand::kLine:
                draw->AddLine(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x + 0.5f, b.y + 0.5f), col,
                              pen);
                break;
            case DrawCommand::kCircle:
                draw->AddCircle(ImVec2(a.x + 0.5f, a.y + 0.5f), d.r, col, 0, pen);
                break;
            case DrawCommand::kText:
                draw->AddText(a, col, d.text.c_str());
                break;
            case DrawCommand::kPicture: {
                ImVec2 end = b;
                if (d.x2 == 0 && d.y2 == 0) {
                    for (auto& [picture, size] : pictures_) {
                        if (picture == d.picture)
                            end = ImVec2(a.x + size.Width, a.y + size.Height);
                    }
                }
                if (d.picture)
                    draw->AddImage(ImTextureID(intptr_t(d.picture)), a, end);
                break;
            }
        }
    }
    draw->PopClipRect();
    if (box.Border) {
        draw->AddRect(ImVec2(min.x - 1, min.y - 1), ImVec2(max.x + 1, max.y + 1), kShadow);
    }
}

void Form::DrawFolderList(FolderListControl& c) {
    PixelRect r = c.ClientRect();
    ImGui::BeginChild("folders", ImVec2(float(r.Width), float(r.Height)), true);
    const auto& entries = c.List.Entries();
    for (int i = 0; i < int(entries.size()); ++i) {
        const FolderList::Entry& e = entries[size_t(i)];
        bool selected = c.ListIndex == i || (c.ListIndex < 0 && i == c.List.CurrentIndex());
        ImGui::SetCursorPosX(4.0f + 10.0f * e.Depth);
        std::string text = std::string(e.Open ? "- " : "+ ") + e.Name + "##" + std::to_string(i);
        SelectedText(selected);
        bool clicked =
            ImGui::Selectable(text.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick);
        ImGui::PopStyleColor(2);
        if (HoveredAndCut())
            ShowWholeText(e.Name);
        if (clicked) {
            c.ListIndex = i;
            if (ImGui::IsMouseDoubleClicked(0)) {
                if (c.List.Open(i) && c.Change)
                    pump_.Post(windowId_, c.Change);
                c.ListIndex = -1;
                break;  // the entries changed under the loop
            }
        }
    }
    ImGui::EndChild();
}

void Form::DrawFileList(FileListControl& c) {
    PixelRect r = c.ClientRect();
    ImGui::BeginChild("files", ImVec2(float(r.Width), float(r.Height)), true);
    const auto& names = c.List.Names();
    for (int i = 0; i < int(names.size()); ++i) {
        bool selected = c.List.ListIndex() == i;
        SelectedText(selected);
        ImGui::SetCursorPosX(4.0f);
        bool clicked = ImGui::Selectable((names[size_t(i)] + "##" + std::to_string(i)).c_str(),
                                         selected, ImGuiSelectableFlags_AllowDoubleClick);
        ImGui::PopStyleColor(2);
        if (HoveredAndCut())
            ShowWholeText(names[size_t(i)]);
        if (clicked) {
            c.List.Select(i);
            if (c.Click)
                pump_.Post(windowId_, c.Click);
            if (ImGui::IsMouseDoubleClicked(0) && c.DblClick)
                pump_.Post(windowId_, c.DblClick);
        }
    }
    ImGui::EndChild();
}

}  // namespace vimblo

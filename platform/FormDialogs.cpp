// The message box and the common open and save dialogs: modal forms, each run
// in a nested loop of message delivery until the user closes it. The windows
// behind them keep painting but get no input meanwhile.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Forms.h"

namespace fs = std::filesystem;

namespace vimblo {

namespace {

// Runs the form modally until `done` is set; the window that had the focus
// gets it back afterwards, if it still exists.
void RunModal(SdlPump& pump, Form& form, const bool& done) {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    uint32_t previous = focus ? SDL_GetWindowID(focus) : 0;
    form.Show();
    form.Activate();
    pump.PushModal(form.WindowId());
    while (!done) {
        pump.WaitEvents(10);
        pump.DoEvents();
    }
    pump.PopModal(form.WindowId());
    form.Hide();
    if (SDL_Window* back = previous ? SDL_GetWindowFromID(previous) : nullptr) {
        SDL_RaiseWindow(back);
        SDL_SetWindowInputFocus(back);
    }
}

int Px(int pixels) {
    return pixels * kTwipsPerPixel;
}

// Where a file dialog opens: the folder of the given path, else the working
// folder; the name field starts with the given file name.
struct StartPlace {
    std::string Folder;
    std::string Name;
};

StartPlace StartingPlace(const std::string& fileName) {
    StartPlace start{NormaliseFolder(""), fileName};
    if (!fileName.empty()) {
        std::error_code ec;
        fs::path p(fileName);
        if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec)) {
            start.Folder = NormaliseFolder(p.parent_path().string());
            start.Name = p.filename().string();
        }
    }
    return start;
}

// The controls of the open and save dialogs; the name field and the type
// list are drawn by the dialog itself.
FormLayout FileDialogLayout(bool save, const std::vector<FileFilter>& filters,
                            const std::string& title) {
    auto control = [](const char* n, ControlKind kind, const char* caption, TwipsRect r) {
        ControlLayout c;
        c.Name = n;
        c.Kind = kind;
        c.Caption = caption;
        c.Bounds = r;
        return c;
    };
    FormLayout layout;
    layout.Name = save ? "SaveDialog" : "OpenDialog";
    layout.Caption = !title.empty() ? title : save ? "Save As" : "Open";
    layout.WidthTwips = Px(440);
    layout.HeightTwips = Px(300);
    layout.Controls = {
        control("lblFolder", ControlKind::kLabel, "", {Px(10), Px(8), Px(420), Px(15)}),
        control("dirDialog", ControlKind::kFolderList, "", {Px(10), Px(28), Px(200), Px(180)}),
        control("fleDialog", ControlKind::kFileList, filters[0].Pattern.c_str(),
                {Px(220), Px(28), Px(210), Px(180)}),
        control("lblName", ControlKind::kLabel, "File name:", {Px(10), Px(220), Px(90), Px(15)}),
        control("lblType", ControlKind::kLabel,
                "Files of type:", {Px(10), Px(246), Px(100), Px(15)}),
        control("cmdOK", ControlKind::kCommandButton, save ? "Save" : "Open",
                {Px(350), Px(216), Px(80), Px(22)}),
        control("cmdCancel", ControlKind::kCommandButton, "Cancel",
                {Px(350), Px(242), Px(80), Px(22)}),
    };
    layout.Controls[5].Default = true;
    layout.Controls[6].Cancel = true;
    return layout;
}

}  // namespace

namespace {

// ImGui's built-in font: every glyph 7 pixels wide (a tab four glyphs), a
// line 15 pixels high as labels draw it.
constexpr int kCharWidth = 7, kLineHeight = 15;
constexpr size_t kWrapColumn = 72;
// The widest and narrowest box, its margins around the text, the room below
// the text for the buttons, and what the window system's frame takes.
constexpr int kMaxBoxWidth = 640, kMinBoxWidth = 220, kTextMargin = 20, kButtonRoom = 60;
constexpr int kFrameWidth = 20, kFrameHeight = 60;
// The text's scroll bar (ImGui's).
constexpr int kScrollbarWidth = 14;

bool Continuation(char c) {
    return (uint8_t(c) & 0xC0) == 0x80;
}

// The glyphs of the built-in font a piece of UTF-8 text takes.
size_t Cells(const std::string& s) {
    size_t cells = 0;
    for (char c : s)
        cells += c == '\t' ? 4 : Continuation(c) ? 0 : 1;
    return cells;
}

// The bytes of `s` that take at most `columns` glyphs, whole characters,
// at least one.
size_t BytesWithin(const std::string& s, size_t columns) {
    size_t cells = 0, at = 0;
    while (at < s.size()) {
        size_t next = at + 1;
        while (next < s.size() && Continuation(s[next]))
            ++next;
        cells += s[at] == '\t' ? 4 : 1;
        if (cells > columns && at > 0)
            break;
        at = next;
    }
    return at;
}

}  // namespace

std::vector<std::string> WrapMessage(const std::string& text, size_t columns) {
    columns = std::max<size_t>(columns, 1);
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (Cells(line) > columns) {
            // After the last space or slash that fits, else where it is full.
            const size_t fits = BytesWithin(line, columns);
            size_t cut = line.find_last_of(" /", fits - 1);
            cut = (cut == std::string::npos || cut == 0) ? fits : cut + 1;
            lines.push_back(line.substr(0, cut));
            line = line.substr(cut);
        }
        lines.push_back(line);
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

FormLayout MessageBoxLayout(const std::string& caption, const std::string& text,
                            const std::vector<std::string>& buttons, int defaultButton,
                            int cancelButton, int screenWidth, int screenHeight) {
    constexpr int kButtonWidth = 80, kButtonGap = 10;
    const int count = std::max(1, int(buttons.size()));
    const int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    // As wide as its text up to 72 glyphs, and as the screen allows.
    const int maxWidth = std::max(kMinBoxWidth, std::min(kMaxBoxWidth, screenWidth - kFrameWidth));
    const int maxHeight =
        std::max(kButtonRoom + 2 * kTextMargin + 4 * kLineHeight, screenHeight - kFrameHeight);
    size_t columns =
        std::min(kWrapColumn, size_t(std::max(1, (maxWidth - 2 * kTextMargin) / kCharWidth)));
    std::vector<std::string> lines = WrapMessage(text, columns);
    int textHeight = int(lines.size()) * kLineHeight;
    // Taller than the screen: the box takes the screen's height and its
    // text scrolls, with room for the scroll bar beside it.
    const bool scrolls = textHeight + kTextMargin + kButtonRoom > maxHeight;
    if (scrolls) {
        columns = std::max<size_t>(1, columns - (kScrollbarWidth + kCharWidth - 1) / kCharWidth);
        lines = WrapMessage(text, columns);
        textHeight = maxHeight - kTextMargin - kButtonRoom;
    }
    size_t longest = 0;
    for (const std::string& l : lines)
        longest = std::max(longest, Cells(l));
    // A glyph to spare: the label's own measure of a line may come out a
    // pixel wider than the glyphs' sum.
    const int textWidth = int(longest + 1) * kCharWidth + (scrolls ? kScrollbarWidth : 0);
    const int width = std::clamp(std::max(textWidth, buttonsWidth) + 2 * kTextMargin, kMinBoxWidth,
                                 std::max(maxWidth, buttonsWidth + 2 * kTextMargin));
    const int height = textHeight + kTextMargin + kButtonRoom;
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i ? "\n" : "") + lines[i];

    FormLayout layout;
    layout.Name = "MessageBox";
    layout.Caption = caption;
    layout.WidthTwips = Px(width);
    layout.HeightTwips = Px(height);
    ControlLayout label;
    label.Name = "lblText";
    label.Kind = ControlKind::kLabel;
    label.Caption = joined;
    label.Bounds = {Px(kTextMargin), Px(kTextMargin), Px(width - 2 * kTextMargin), Px(textHeight)};
    // It scrolls whenever its lines are taller than it, even where the
    // layout made room for them all: no line is ever cut off.
    label.Scrolls = true;
    layout.Controls = {label};
    // The buttons sit side by side, centred under the text; the first is
    // cmdOK as the one-button box has always named it.
    int left = (width - buttonsWidth) / 2;
    for (int i = 0; i < count; ++i) {
        ControlLayout b;
        b.Name = i == 0 ? "cmdOK" : "cmdAnswer" + std::to_string(i);
        b.Kind = ControlKind::kCommandButton;
        b.Caption = i < int(buttons.size()) ? buttons[size_t(i)] : "OK";
        b.Bounds = {Px(left + i * (kButtonWidth + kButtonGap)), Px(height - 45), Px(kButtonWidth),
                    Px(25)};
        b.Default = i == defaultButton;
        b.Cancel = i == cancelButton;
        layout.Controls.push_back(b);
    }
    return layout;
}

void FormDialogs::MessageBox(const std::string& text) {
    Ask(text, {"OK"}, 0, 0);
}

int FormDialogs::Ask(const std::string& text, const std::vector<std::string>& buttons,
                     int defaultButton, int cancelButton) {
    // The box fits the screen it opens on (the first one's usable part).
    SDL_Rect screen{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &screen) != 0)
        screen = {0, 0, 1024, 768};
    const FormLayout layout =
        MessageBoxLayout(title_, text, buttons, defaultButton, cancelButton, screen.w, screen.h);
    const int count = int(layout.Controls.size()) - 1;

    Form form(pump_, layout);
    bool done = false;
    int answer = cancelButton;
    for (int i = 0; i < count; ++i) {
        form.Button(layout.Controls[size_t(i) + 1].Name).Click = [&done, &answer, i] {
            if (done)
                return;
            answer = i;
            done = true;
        };
    }
    form.Closing = [&done] { done = true; };
    RunModal(pump_, form, done);
    return answer;
}

std::optional<std::string> FormDialogs::ShowOpen(const std::string& filter,
                                                 const std::string& fileName) {
    return ShowFileDialog(false, filter, fileName, "");
}

std::optional<std::string> FormDialogs::ShowSave(const std::string& filter,
                                                 const std::string& fileName,
                                                 const std::string& title) {
    return ShowFileDialog(true, filter, fileName, title);
}

std::optional<std::string> FormDialogs::ShowFileDialog(bool save, const std::string& filter,
                                                       const std::string& fileName,
                                                       const std::string& title) {
    const std::vector<FileFilter> filters = ParseFilter(filter);
    const StartPlace start = StartingPlace(fileName);
    const FormLayout layout = FileDialogLayout(save, filters, title);

    Form form(pump_, layout);
    auto& dir = form.FolderListNamed("dirDialog");
    auto& files = form.FileListNamed("fleDialog");
    auto& lblFolder = form.LabelControl("lblFolder");
    char nameBuffer[1024] = {};
    std::strncpy(nameBuffer, start.Name.c_str(), sizeof nameBuffer - 1);
    int filterIndex = 0;
    bool done = false, focusName = true;
    std::optional<std::string> result;

    auto setFolder = [&](const std::string& path) {
        dir.List.SetPath(path);
        files.List.SetPath(dir.List.Path());
        lblFolder.SetCaption(dir.List.Path());
    };
    setFolder(start.Folder);
    dir.Change = [&] { setFolder(dir.List.Path()); };
    files.Click = [&] {
        std::strncpy(nameBuffer, files.List.FileName().c_str(), sizeof nameBuffer - 1);
    };
    auto accept = [&] {
        std::string typed = nameBuffer;
        if (typed.empty())
            return;
        fs::path p(typed);
        if (p.is_relative())
            p = fs::path(dir.List.Path()) / p;
        // A folder typed as the name opens that folder.
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            setFolder(p.string());
            nameBuffer[0] = 0;
            focusName = true;
            return;
        }
        result = p.lexically_normal().string();
        done = true;
    };
    files.DblClick = [&] {
        files.Click();
        accept();
    };
    form.Button("cmdOK").Click = accept;
    form.Button("cmdCancel").Click = [&] { done = true; };
    form.Closing = [&] { done = true; };
    form.DrawExtra = [&] {
        ImGui::SetCursorScreenPos(ImVec2(110, 217));
        ImGui::SetNextItemWidth(230);
        // The name box has the keyboard focus when the dialog opens and after
        // it opened a folder; Enter in it is the Save/Open button.
        if (focusName) {
            ImGui::SetKeyboardFocusHere();
            focusName = false;
        }
        ImGui::InputText("##name", nameBuffer, sizeof nameBuffer,
                         ImGuiInputTextFlags_AutoSelectAll);
        ImGui::SetCursorScreenPos(ImVec2(110, 243));
        ImGui::SetNextItemWidth(230);
        if (ImGui::BeginCombo("##type", filters[size_t(filterIndex)].Description.c_str())) {
            for (int i = 0; i < int(filters.size()); ++i) {
                if (ImGui::Selectable(filters[size_t(i)].Description.c_str(), i == filterIndex)) {
                    filterIndex = i;
                    files.List.SetPattern(filters[size_t(i)].Pattern);
                }
            }
            ImGui::EndCombo();
        }
    };
    RunModal(pump_, form, done);
    return result;
}

}  // namespace vimblo

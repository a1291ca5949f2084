// vimblo edit [IN.vem] SCRIPT [--library Editor.cfg] [--data DIR] [--out OUT.vem]:
// the editor's window logic (frmEditor and its model) on a window without a
// display, driven by a script of the window's own events and commands, with
// the editor's state after each line as one JSON line.
//
// [SECTION] Window     the window and its dialogs without a display
// [SECTION] Lines      reading a script line and its numbers
// [SECTION] State      the JSON line
// [SECTION] Command    start-up, the lines, the files at the end
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "editor/frmEditor.h"
#include "editor/modEditor.h"
#include "engine/modVimblo3D.h"
#include "platform/ImageFiles.h"
#include "platform/NullDevice.h"
#include "platform/api/Input.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "records/Quote.h"
#include "tools/vimblo/Commands.h"
#include "tools/vimblo/Json.h"

namespace vimblo {

namespace fs = std::filesystem;

namespace {

// [SECTION] Window

// The editor's window as a script has it: controls where the layout put
// them (as designed until a resize), pictures decoded as the window decodes
// them, and a client area that only a `resize` line sets.
class ScriptWindow : public EditorWindow {
  public:
    ScriptWindow() {
        for (const ControlLayout& c : frmEditor::Layout().Controls)
            bounds_[c.Name] = c.Bounds.ToPixels();
        preview_.Bounds = bounds_["pic3D"];
    }
    int Width = 0, Height = 0;

    const PixelRect& Bounds(const std::string& name) { return bounds_[name]; }

    void Show() override {}
    void SetCaption(const std::string&) override {}
    int ClientWidth() override { return Width; }
    int ClientHeight() override { return Height; }
    RenderTarget* PreviewTarget() override { return &preview_; }
    void MoveControl(const std::string& name, const PixelRect& bounds) override {
        bounds_[name] = bounds;
        if (name == "pic3D")
            preview_.Bounds = bounds;
    }
    void SetProcessVisible(bool) override {}
    void Refresh() override {}
    void DoEvents() override {}
    uint32_t LoadPicture(const std::string& path) override {
        LoadImageFile(path);  // refuses what is not a bitmap, as the window does
        return next_++;
    }
    uint32_t CreatePicture(const Image&) override { return next_++; }
    void ReleasePicture(uint32_t) override {}
    void SetRecentFiles(const std::vector<std::string>&) override {}

  private:
    struct Box : RenderTarget {
        PixelRect Bounds;
        int ClientWidth() const override { return Bounds.Width; }
        int ClientHeight() const override { return Bounds.Height; }
    } preview_;
    std::map<std::string, PixelRect> bounds_;
    uint32_t next_ = 1;
};

// The dialogs: the open dialog answers the file of the line before (choose)
// or of its own line (change-texture), questions take "Don't Save" where
// they offer it (a script writes only what it names) and their default
// otherwise, and message boxes are kept.
class ScriptDialogs : public Dialogs {
  public:
    std::optional<std::string> Chosen;
    std::vector<std::string> Messages;

    // A dialog the script gave no answer for, cancelled; the line fails.
    const char* Unanswered = nullptr;

    std::optional<std::string> ShowOpen(const std::string&, const std::string&) override {
        if (!Chosen) {
            Unanswered = "this opens a file dialog: a choose FILE line before it answers it";
            return std::nullopt;
        }
        std::optional<std::string> file = Chosen;
        Chosen.reset();
        return file;
    }
    std::optional<std::string> ShowSave(const std::string&, const std::string&,
                                        const std::string&) override {
        Unanswered = "a script writes its level only with --out";
        return std::nullopt;
    }
    void MessageBox(const std::string& text) override { Messages.push_back(text); }
    int Ask(const std::string&, const std::vector<std::string>& buttons, int defaultButton,
            int) override {
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] == "Don't Save")
                return int(i);
        }
        return defaultButton;
    }
};

// [SECTION] Lines

// A line's words, split at spaces and tabs.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The text after the line's first word, without the spaces around it.
std::string Rest(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    start = line.find_first_of(" \t", start);
    start = start == std::string::npos ? line.size() : line.find_first_not_of(" \t", start);
    if (start == std::string::npos)
        return "";
    size_t end = line.find_last_not_of(" \t");
    return line.substr(start, end + 1 - start);
}

// A whole number in plain decimal within lo..hi.
int Whole(const std::string& text, const char* what, int lo, int hi) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] == '+' || ec != std::errc() || at != end)
        throw VimbloError(what + std::string(" ") + Quote(text) + " is not a whole number");
    if (value < lo || value > hi) {
        throw VimbloError(what + std::string(" ") + text + " is outside " + std::to_string(lo) +
                          ".." + std::to_string(hi));
    }
    return value;
}

// A pixel coordinate in plain decimal, with a fraction if any: -12, 7.25.
float Coordinate(const std::string& text, const char* what) {
    size_t digits = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t point = text.find('.');
    const bool shape =
        text.size() > digits && text[digits] != '.' &&
        text.find_first_not_of("0123456789.", digits) == std::string::npos &&
        (point == std::string::npos ||
         (point + 1 < text.size() && text.find('.', point + 1) == std::string::npos));
    float value = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    if (!shape || ec != std::errc() || at != end || !std::isfinite(value))
        throw VimbloError(what + std::string(" ") + Quote(text) +
                          " is not a number in plain decimal");
    return value;
}

int View(const std::string& text) {
    return Whole(text, "the view", 0, 2);
}

// [SECTION] State

std::string Number(float f) {
    if (!std::isfinite(f))
        return "null";
    // The shortest text that reads back to the same 32-bit value.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, end) : "null";
}

template <class T>
std::string List(std::initializer_list<T> values) {
    std::string out = "[";
    for (const T& v : values) {
        if (out.size() > 1)
            out += ", ";
        if constexpr (std::is_same_v<T, float>) {
            out += Number(v);
        } else {
            out += std::to_string(v);
        }
    }
    return out + "]";
}

std::string Point(const Vector3& p) {
    return List({p.X, p.Y, p.Z});
}

std::string State(int line, frmEditor& form, ScriptWindow& window) {
    Editor& ed = form.Model();
    const bool entity = ed.SelectedKind() == SelectionKind::Entity;
    std::string j = "{\"line\": " + std::to_string(line);
    j += ", \"cursor\": " + List({int(ed.CursorX()), int(ed.CursorY()), int(ed.CursorZ())});
    j += ", \"label\": " + JsonString(ed.lblPos());
    j += ", \"selected\": {\"kind\": \"" + std::string(entity ? "entity" : "buffer") +
         "\", \"index\": " + std::to_string(ed.SelectedIndex()) + "}";
    j += ", \"move_mode\": " +
         std::string(ed.MoveMode() == MoveModeKind::EMove ? "\"EMove\"" : "\"\"");
    j += ", \"dragging\": " + std::string(ed.Drag().Dragging ? "true" : "false");
    j += ", \"drag_part\": " + std::to_string(ed.Drag().DragPart);
    j += ", \"panned\": " + std::string(ed.Drag().Panned ? "true" : "false");
    j += ", \"drag_start\": " + List({int(ed.Drag().DragStartX), int(ed.Drag().DragStartY)});
    j += ", \"views\": [";
    for (size_t v = 0; v < 3; ++v) {
        const PixelRect& r = window.Bounds("pic2D(" + std::to_string(v) + ")");
        j += std::string(v ? ", " : "") + "{\"left\": " + std::to_string(r.Left) +
             ", \"top\": " + std::to_string(r.Top) + ", \"width\": " + std::to_string(r.Width) +
             ", \"height\": " + std::to_string(r.Height) +
             ", \"offset\": " + List({int(ed.ViewOffsetH()[v]), int(ed.ViewOffsetV()[v])}) +
             ", \"half_extent\": " + std::to_string(ed.HalfExtent(int(v))) +
             ", \"scale\": " + Number(ed.ViewScale()[v]) + "}";
    }
    j += "]";
    j += ", \"current_texture\": " + std::to_string(ed.CurrentTexture());
    j += ", \"texture_scroll\": " + std::to_string(ed.Scroll());
    j += ", \"library_top\": " + std::to_string(ed.LibraryTop());
    j += ", \"num_buffers\": " + std::to_string(ed.NumBuffers);
    j += ", \"num_entities\": " + std::to_string(ed.NumEntities);
    const int i = ed.SelectedIndex();
    if (!entity && i >= 1 && i <= kEditorSlots) {
        const BufferRecord& b = ed.Buffers[size_t(i)];
        j += ", \"buffer\": {\"vertices\": [" + Point(b.Vertex[0]) + ", " + Point(b.Vertex[1]) +
             ", " + Point(b.Vertex[2]) + ", " + Point(b.Vertex[3]) + "]";
        j += ", \"centre\": " + List({int(b.CentreX), int(b.CentreY), int(b.CentreZ)});
        j += ", \"in_use\": " + std::to_string(b.InUse);
        j += ", \"texture\": " + std::to_string(b.TextureIndex);
        j += ", \"texture_coordinates\": [";
        for (size_t k = 0; k < 4; ++k)
            j += std::string(k ? ", " : "") + List({b.U[k], b.V[k]});
        j += "]}";
    }
    if (entity && i >= 1 && i <= kEditorSlots) {
        const EntityRecord& e = ed.Entities[size_t(i)];
        const CameraRecord& p = e.Placement;
        j += ", \"entity\": {\"kind\": " + std::to_string(e.Kind) +
             ", \"position\": " + List({p.X, p.Y, p.Z}) + "}";
    }
    return j + "}";
}

// [SECTION] Command

// Commands that need the window's files or end the editor: a script names
// its level and output on the command line instead.
const char* Refusal(const EditorCommand& c) {
    static const std::map<std::string, const char*> refused = {
        {"mnuNahrat", "give the level as IN.vem"},
        {"mnuRecent", "give the level as IN.vem"},
        {"mnuUlozit", "give the file to write with --out"},
        {"mnuUlozitAko", "give the file to write with --out"},
        {"mnuComp", "compile the level written with --out: vimblo compile OUT.vem MAP.vcm"},
        {"mnuPlay", "compile the level written with --out and play the map"},
        {"mnuKoniec", "the script ends at its last line"},
        {"cmdKoniec", "the script ends at its last line"},
        {"cmdCTex", "use a change-texture FILE line"},
    };
    auto it = refused.find(c.Name);
    return it == refused.end() ? nullptr : it->second;
}

void RunCommand(frmEditor& form, const EditorCommand& c) {
    if (const char* why = Refusal(c))
        throw VimbloError(Quote(c.Caption) + " is not for a script: " + why);
    form.Run(c);
}

// The preview's camera keys: a script's key reaches the preview as if it had
// the key focus.
bool CameraKey(uint8_t key) {
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT ||
           key == VK_CONTROL || key == VK_SHIFT;
}

struct Script {
    frmEditor& Form;
    ScriptWindow& Window;
    ScriptDialogs& Dialogs;
    // The library as the last save-library line had it.
    std::optional<TextureLibrary> Library;
    // Where the last mouse line left the mouse: a view and its pixel.
    struct Mouse {
        int View;
        float X, Y;
    };
    std::optional<Mouse> At;

    void Expect(const std::vector<std::string>& w, size_t count, const char* form) {
        if (w.size() != count)
            throw VimbloError(Quote(w[0]) + " takes " + form);
    }

    void Line(const std::string& text) {
        const std::vector<std::string> w = Words(text);
        const std::string& kind = w[0];
        // The file of a choose line answers the file dialog of the next line.
        const bool chosen = Dialogs.Chosen.has_value() || kind == "change-texture";
        if (kind == "resize") {
            Expect(w, 3, "W H");
            const int width = Whole(w[1], "W", 0, 32767), height = Whole(w[2], "H", 0, 32767);
            Window.Width = width;
            Window.Height = height;
            Form.Form_Resize(width, height);
            // The window system repaints a window that changed size.
            Form.Form_Paint();
        } else if (kind == "move") {
            Expect(w, 5, "V BUTTONS X Y");
            const int v = View(w[1]), buttons = Whole(w[2], "BUTTONS", 0, 3);
            const float x = Coordinate(w[3], "X"), y = Coordinate(w[4], "Y");
            At = Mouse{v, x, y};
            Form.pic2D_MouseMove(v, buttons, x, y);
        } else if (kind == "down" || kind == "up") {
            Expect(w, 5, "V BUTTON X Y");
            const int v = View(w[1]), button = Whole(w[2], "BUTTON", 1, 2);
            const float x = Coordinate(w[3], "X"), y = Coordinate(w[4], "Y");
            At = Mouse{v, x, y};
            if (kind == "down") {
                Form.pic2D_MouseDown(v, button, x, y);
            } else {
                Form.pic2D_MouseUp(v, button);
            }
        } else if (kind == "wheel") {
            Expect(w, 5, "V NOTCHES X Y");
            const int v = View(w[1]), notches = Whole(w[2], "NOTCHES", -100, 100);
            const float x = Coordinate(w[3], "X"), y = Coordinate(w[4], "Y");
            At = Mouse{v, x, y};
            // The window delivers no wheel event of no notches.
            if (notches != 0)
                Form.pic2D_MouseWheel(v, notches, x, y);
        } else if (kind == "slot") {
            Expect(w, 2, "I");
            Form.picTextury_MouseDown(Whole(w[1], "the slot", 0, 2));
        } else if (kind == "button" || kind == "menu") {
            const std::string name = Rest(text);
            const EditorCommand* c = frmEditor::FindCommand(name, true);
            const bool button = kind == "button";
            if (name.empty() || !c || !c->Handler || (*c->Menu == '\0') != button)
                throw VimbloError(std::string(button ? "no button " : "no menu item ") +
                                  Quote(name));
            RunCommand(Form, *c);
        } else if (kind == "change-texture") {
            const std::string file = Rest(text);
            if (file.empty())
                throw VimbloError("\"change-texture\" takes FILE");
            Dialogs.Chosen = file;
            Form.Run(*frmEditor::FindCommand("cmdCTex"));
        } else if (kind == "choose") {
            const std::string file = Rest(text);
            if (file.empty())
                throw VimbloError("\"choose\" takes FILE");
            if (Dialogs.Chosen)
                throw VimbloError("the file of the choose line before was not asked for");
            Dialogs.Chosen = file;
            return;
        } else if (kind == "key") {
            if (w.size() != 2 && w.size() != 5)
                throw VimbloError("\"key\" takes KEY or KEY V X Y");
            std::optional<KeyChord> chord = ParseKeys(w[1]);
            if (!chord)
                throw VimbloError("no key " + Quote(w[1]));
            int view = -1;
            if (w.size() == 5) {
                // The window's keys act at the cursor its last mouse event
                // set: the mouse must be where that event left it.
                view = View(w[2]);
                const float x = Coordinate(w[3], "X"), y = Coordinate(w[4], "Y");
                if (!At || At->View != view || At->X != x || At->Y != y) {
                    throw VimbloError("the mouse is not at (" + w[3] + ", " + w[4] + ") in view " +
                                      w[2] + ": a move line puts it there before the key");
                }
            }
            if (const EditorCommand* c = frmEditor::CommandOfKeys(*chord)) {
                if (const char* why = Refusal(*c))
                    throw VimbloError(Quote(w[1]) + " is " + Quote(c->Caption) +
                                      ", not for a script: " + why);
            }
            Form.Form_KeyDown(chord->Key, chord->Shift, view);
            if (CameraKey(chord->Key))
                Form.pic3D_KeyDown(chord->Key);
        } else if (kind == "save-library") {
            Expect(w, 1, "nothing");
            Library = Form.Model().Library();
        } else {
            throw VimbloError("unknown line " + Quote(kind) +
                              " (resize, move, down, up, wheel, slot, button, change-texture, "
                              "choose, key, menu, save-library)");
        }
        if (const char* why = Dialogs.Unanswered) {
            Dialogs.Unanswered = nullptr;
            throw VimbloError(why);
        }
        if (!chosen)
            return;
        // A line given a file: the window's message is why the file was not
        // taken, and a file that no dialog asked for is a mistake.
        if (!Dialogs.Messages.empty()) {
            std::string why = Dialogs.Messages.front();
            Dialogs.Messages.clear();
            Dialogs.Chosen.reset();
            throw VimbloError(why);
        }
        if (Dialogs.Chosen) {
            Dialogs.Chosen.reset();
            throw VimbloError(kind == "change-texture"
                                  ? "Change Texture did not open its dialog"
                                  : "the file of the choose line before was not asked for");
        }
    }
};

// The script's lines: a file, a pipe or /dev/stdin.
std::vector<std::string> ReadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw VimbloError(Quote(path) + ": cannot be read");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    if (in.bad())
        throw VimbloError(Quote(path) + ": cannot be read");
    return lines;
}

}  // namespace

int EditCommand(const Args& args) {
    std::vector<std::string> positional;
    std::string library, data, out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--library") {
            library = OptionValue(args, i, "Editor.cfg");
        } else if (args[i] == "--data") {
            data = OptionValue(args, i, "DIR");
        } else if (args[i] == "--out") {
            out = OptionValue(args, i, "OUT.vem");
        } else if ((args[i].rfind("--", 0) == 0 && args[i] != "--") || positional.size() == 2) {
            throw VimbloError(UnexpectedArgument(args[i], kEditUsage));
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.empty())
        throw VimbloError(UsageError(kEditUsage));
    const std::string in = positional.size() == 2 ? positional[0] : "";
    const std::string scriptPath = positional.back();

    Vimblo3D engine;
    engine.ProgramFolder = ProgramFolder();
    engine.DataFolder = data;
    if (library.empty())
        library = engine.ProgramFolder + "/Editor.cfg";
    for (const std::string& source : {library, scriptPath}) {
        if (!out.empty() && SameFileOrPath(out, source)) {
            throw VimbloError(Quote(out) + " is " + Quote(source) +
                              ", which the script reads: name another file for the level");
        }
    }
    // A library the editor's start would refuse is refused here, before the
    // start would put it aside.
    std::error_code ec;
    if (fs::exists(library, ec))
        ReadTextureLibrary(library);
    const std::vector<std::string> lines = ReadScript(scriptPath);

    NullDevice device;
    engine.device = &device;
    ScriptWindow window;
    ScriptDialogs dialogs;
    frmEditor form(engine, window, dialogs);
    form.LibraryPath = library;
    form.Model().CopyBitmaps = false;
    // The library is written only by a save-library line, at the end.
    form.Model().LibraryChanged = nullptr;
    form.Form_Load();
    form.Form_Paint();
    for (const std::string& m : dialogs.Messages)
        std::fprintf(stderr, "vimblo edit: %s\n", m.c_str());
    dialogs.Messages.clear();
    if (!in.empty()) {
        dialogs.Chosen = in;
        form.Click("mnuNahrat");
        dialogs.Chosen.reset();
        if (!dialogs.Messages.empty())
            throw VimbloError(dialogs.Messages.front());
    }

    Script script{form, window, dialogs, std::nullopt, std::nullopt};
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::string where = scriptPath + ":" + std::to_string(n + 1) + ": ";
        try {
            script.Line(line);
        } catch (const VimbloError& e) {
            std::fflush(stdout);
            throw VimbloError(where + e.what());
        }
        // What the window would have shown in a message box.
        for (const std::string& m : dialogs.Messages)
            std::fprintf(stderr, "%s%s\n", where.c_str(), m.c_str());
        dialogs.Messages.clear();
        std::printf("%s\n", State(int(n + 1), form, window).c_str());
    }
    std::fflush(stdout);
    if (!out.empty())
        form.Model().SaveEditorMap(out);
    if (script.Library)
        WriteTextureLibrary(library, *script.Library);
    return 0;
}

}  // namespace vimblo

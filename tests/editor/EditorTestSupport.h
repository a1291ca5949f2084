// Shared fixtures of the editor tests: a fresh editor on a null device, a
// scripted dialog, a fake picture loader, temporary folders and bitmaps.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/modEditor.h"
#include "engine/modVimblo3D.h"
#include "platform/ImageFiles.h"
#include "platform/NullDevice.h"
#include "platform/api/Dialogs.h"
#include "tests/TestSupport.h"

namespace vimblo::test {

namespace fs = std::filesystem;

// Answers the open dialog and the questions from queues (nothing = cancel)
// and keeps every message box text.
class ScriptedDialogs : public Dialogs {
  public:
    std::deque<std::optional<std::string>> OpenAnswers;
    std::deque<int> Choices;
    std::vector<std::string> Messages;
    std::vector<std::string> Questions;
    std::vector<std::string> Filters;

    int Ask(const std::string& text, const std::vector<std::string>&, int,
            int cancelButton) override {
        Questions.push_back(text);
        if (Choices.empty())
            return cancelButton;
        int c = Choices.front();
        Choices.pop_front();
        return c;
    }

    std::optional<std::string> ShowOpen(const std::string& filter, const std::string&) override {
        Filters.push_back(filter);
        if (OpenAnswers.empty())
            return std::nullopt;
        std::optional<std::string> a = OpenAnswers.front();
        OpenAnswers.pop_front();
        return a;
    }
    std::optional<std::string> ShowSave(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    void MessageBox(const std::string& text) override { Messages.push_back(text); }
};

// Loads a picture when the file decodes as a bitmap; keeps the live handles.
class FakePictures : public PictureLoader {
  public:
    std::set<PictureHandle> Live;
    PictureHandle LoadPicture(const std::string& path) override {
        LoadImageFile(path);
        Live.insert(next_);
        return next_++;
    }
    PictureHandle CreatePicture(const Image&) override {
        Live.insert(next_);
        return next_++;
    }
    void ReleasePicture(PictureHandle picture) override { Live.erase(picture); }

  private:
    PictureHandle next_ = 100;
};

// A 1 x 1 24-bit BMP of one colour.
inline std::vector<uint8_t> TinyBmp(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> f = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0,    54,   0, 0, 0,  // file header
                              40,  0,   0,  0, 1, 0, 0, 0, 1, 0,    0,    0, 1, 0,    24,
                              0,   0,   0,  0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B,
                              0,   0,   0,  0, 0, 0, 0, 0, 0, 0,    b,    g, r, 0};
    return f;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The events a user makes to select, sent to the model or to the window
// (whichever the test drives).
struct UserEvents {
    std::function<void(int v, int buttons, float x, float y)> MouseMove;
    std::function<void(int v, int button, float x, float y)> MouseDown;
    std::function<void(int v, int button)> MouseUp;
    std::function<void()> ScrollUp, ScrollDown;
    std::function<void(int box)> TextureBoxDown;
};

// A right click in the top view on the cell of editor point (h, u): a pick
// of the nearest buffer centre or entity other than the selection.
inline void PickAt(Editor& ed, const UserEvents& e, float h, float u) {
    const Editor::Pixel p = ed.MapToView(0, std::floor(h) + 0.5f, std::floor(u) + 0.5f);
    e.MouseMove(0, 0, p.X, p.Y);
    e.MouseDown(0, kRightButton, p.X, p.Y);
    e.MouseUp(0, kRightButton);
}

// Buffer or entity i selected by right clicks on it in the top view (another
// item at the same place wins the first); false when no pick selects it.
inline bool PickItem(Editor& ed, const UserEvents& e, SelectionKind kind, int16_t i) {
    const CameraRecord& at = ed.Entities[size_t(i)].Placement;
    const BufferRecord& b = ed.Buffers[size_t(i)];
    const bool entity = kind == SelectionKind::Entity;
    const float h = entity ? -at.X : float(b.CentreX), u = entity ? at.Y : float(b.CentreY);
    for (int tries = 0; tries < 3; ++tries) {
        if (ed.SelectedKind() == kind && ed.SelectedIndex() == i)
            return true;
        PickAt(ed, e, h, u);
    }
    return ed.SelectedKind() == kind && ed.SelectedIndex() == i;
}

// Slot `slot` made the current texture with a click on its box, the pane
// scrolled to show it (a selected buffer takes a filled slot); false when the
// pane cannot show it.
inline bool ChooseSlot(Editor& ed, const UserEvents& e, int slot) {
    while (ed.Scroll() > slot)
        e.ScrollUp();
    while (ed.Scroll() + 2 < slot && ed.Scroll() + 2 < ed.LibraryTop())
        e.ScrollDown();
    if (slot < ed.Scroll() || slot > ed.Scroll() + 2)
        return false;
    e.TextureBoxDown(slot - ed.Scroll());
    return ed.CurrentTexture() == slot;
}

// The user's events, sent to the model.
inline UserEvents ModelEvents(Editor& ed) {
    Editor* e = &ed;
    UserEvents u;
    u.MouseMove = [e](int v, int b, float x, float y) { e->Pic2DMouseMove(v, b, x, y); };
    u.MouseDown = [e](int v, int b, float x, float y) { e->Pic2DMouseDown(v, b, x, y); };
    u.MouseUp = [e](int v, int b) { e->Pic2DMouseUp(v, b); };
    u.ScrollUp = [e] { e->ScrollUp(); };
    u.ScrollDown = [e] { e->ScrollDown(); };
    u.TextureBoxDown = [e](int box) { e->SelectTextureBox(box); };
    return u;
}

// A fresh editor on a null device, its views 200 pixels wide (scale 10), its
// program folder a temporary one with an empty Data/.
class EditorTest : public ::testing::Test {
  protected:
    EditorTest() {
        engine.device = &device;
        engine.ProgramFolder = folder.Path();
        fs::create_directories(folder / "Data");
        ed = std::make_unique<Editor>(engine);
        ed->dialogs = &dialogs;
        ed->pictures = &pictures;
        SetViewWidth(200);
    }

    // Every view box `width` pixels wide, as the window's layout makes them.
    void SetViewWidth(int width) {
        for (int v = 0; v < 3; ++v)
            ed->SetViewSize(v, width, ed->ViewHeight()[size_t(v)]);
    }
    // Pans view v with the right button until its offsets are (h, u): the
    // content follows the mouse, one unit for every four pixels.
    void PanTo(int v, int16_t h, int16_t u) {
        const float dx = 4.0f * float(ed->ViewOffsetH()[size_t(v)] - h);
        const float dy = 4.0f * float(ed->ViewOffsetV()[size_t(v)] - u);
        if (dx == 0 && dy == 0)
            return;
        ed->Pic2DMouseDown(v, kRightButton, 0, 0);
        ed->Pic2DMouseMove(v, kRightButton, dx, dy);
        ed->Pic2DMouseUp(v, kRightButton);
    }

    UserEvents Events() { return ModelEvents(*ed); }
    // Buffer or entity i selected, a slot made current, as the user does it.
    void SelectBuffer(int16_t i) {
        ASSERT_TRUE(PickItem(*ed, Events(), SelectionKind::Buffer, i)) << "buffer " << i;
    }
    void SelectEntity(int16_t i) {
        ASSERT_TRUE(PickItem(*ed, Events(), SelectionKind::Entity, i)) << "entity " << i;
    }
    void Choose(int16_t slot) { ASSERT_TRUE(ChooseSlot(*ed, Events(), slot)) << "slot " << slot; }

    // A buffer in slot i of the level with these four editor vertices.
    void PutBuffer(int i, std::array<Vector3, 4> v, int16_t texture = 0) {
        BufferRecord& b = ed->Buffers[size_t(i)];
        b.Vertex = v;
        b.InUse = kTrue;
        b.TextureIndex = texture;
        ed->UpdateBufferCentre(int16_t(i));
        if (ed->NumBuffers < i)
            ed->NumBuffers = int16_t(i);
    }

    // The texture library of these names (slot 0 first).
    void SetNames(std::vector<std::string> names) {
        TextureLibrary lib;
        lib.Names = std::move(names);
        ed->SetLibrary(lib);
    }
    // Add Buffer with `slot` as the current texture.
    void AddBufferWithTexture(int16_t slot) {
        Choose(slot);
        ed->AddBuffer();
    }

    // An entity in slot i at world position (x, y, z).
    void PutEntity(int i, uint8_t kind, float x, float y, float z) {
        EntityRecord& e = ed->Entities[size_t(i)];
        e.Kind = kind;
        e.Placement.X = x;
        e.Placement.Y = y;
        e.Placement.Z = z;
        if (ed->NumEntities < i)
            ed->NumEntities = int16_t(i);
    }

    TempDir folder;
    NullDevice device;
    Vimblo3D engine;
    ScriptedDialogs dialogs;
    FakePictures pictures;
    std::unique_ptr<Editor> ed;
};

}  // namespace vimblo::test

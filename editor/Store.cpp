// The editor's store: adding buffers, their centres, giving them the current
// texture, the editor map's Load and Save, and the texture library's slots.
#include <memory>

#include "editor/modEditor.h"
#include "records/Error.h"
#include "records/Numbers.h"

namespace vimblo {

Editor::Editor(Vimblo3D& engine) : Engine(engine) {
    // A library of three empty slots until one is set.
    SetStartValues();
    SetLibrary(TextureLibrary{});
    // The texture boxes draw their marker with the pen width set at resize.
    for (DisplayList& box : picTextury)
        box.DrawWidth = 10;
    ResetHistory();
}

Editor::~Editor() = default;

void Editor::SetStartValues() {
    // No buffers or entities, white ambient light, nothing selected, the
    // views unzoomed about the origin, the preview camera one unit above the
    // floor plane.
    Buffers.fill(BufferRecord{});
    NumBuffers = 0;
    Entities.fill(EntityRecord{});
    NumEntities = 0;
    Header = MapHeader{};
    Header.Ambient = 0x00FFFFFF;
    CurrentTexture_ = 0;
    SelectedKind_ = SelectionKind::Buffer;
    SelectedIndex_ = 0;
    MoveMode_ = MoveModeKind::EditBuffer;
    CursorX_ = CursorY_ = CursorZ_ = 0;
    lblPos_.clear();
    ViewOffsetH_ = {};
    ViewOffsetV_ = {};
    ViewScale_ = {1.0f, 1.0f, 1.0f};
    ViewZoom = {};
    drag_ = DragState{};
    PreviewCamera = CameraRecord{};
    PreviewCamera.Z = -1.0f;
    TextureScroll = 0;
}

void Editor::NewLevel() {
    SetStartValues();
    NakresliTextury();
    RedrawAll();
    ResetHistory();
}

void Editor::AddBuffer() {
    // A full table refuses the command before anything changes.
    int16_t free = FreeBufferSlot();
    if (free == 0 && NumBuffers >= kEditorSlots) {
        lblPos_ = "All " + std::to_string(kEditorSlots) + " buffers are in use";
        return;
    }
    MoveMode_ = MoveModeKind::EditBuffer;
    if (free == 0) {
        ++NumBuffers;
        free = NumBuffers;
    }
    SetUpNewBuffer(free);
}

int16_t Editor::FreeBufferSlot() const {
    for (int16_t i = 1; i <= NumBuffers; ++i) {
        if (Buffers[size_t(i)].InUse == 0)
            return i;
    }
    return 0;
}

void Editor::SetUpNewBuffer(int16_t slot) {
    BufferRecord& b = Buffers.at(size_t(slot));
    b.Vertex[1].Y = 5.0f;
    b.Vertex[2].X = 5.0f;
    b.Vertex[2].Y = 5.0f;
    b.Vertex[3].X = 5.0f;
    b.InUse = kTrue;
    b.TextureIndex = CurrentTexture_;
    UpdateBufferCentre(slot);
    RedrawAll();
}

void RoundBufferCentre(BufferRecord& b) {
    int16_t sx = 0, sy = 0, sz = 0;
    // The running sum is rounded to a whole number after every addition.
    for (const Vector3& p : b.Vertex) {
        // The 16-bit limit holds for the sum, not just for the centre: four vertices at X = 9000
        // add up to 36000, which does not fit. Pic2DMouseMove catches the resulting error and
        // refuses the step.
        sx = CInt(float(sx) + p.X);
        sy = CInt(float(sy) + p.Y);
        sz = CInt(float(sz) + p.Z);
    }
    b.CentreX = CInt(double(sx) / 4.0);
    b.CentreY = CInt(double(sy) / 4.0);
    b.CentreZ = CInt(double(sz) / 4.0);
}

void Editor::UpdateBufferCentre(int16_t slot) {
    RoundBufferCentre(Buffers.at(size_t(slot)));
}

bool Editor::SlotFilled(int slot) const {
    return slot >= 0 && size_t(slot) < TextureNames_.size() && !TextureNames_[size_t(slot)].empty();
}

void Editor::ApplyCurrentTexture() {
    if (!SlotFilled(CurrentTexture_) || SelectedKind_ != SelectionKind::Buffer ||
        SelectedIndex_ == 0)
        return;
    Buffers.at(size_t(SelectedIndex_)).TextureIndex = CurrentTexture_;
    RedrawAll();
    NameStep("Apply Texture");
}

// The map's tables start at 0 and the editor's at 1, hence the shift by one. The counts are taken
// unchecked, so the caller must have checked them, as LoadEditorMap does.
void Editor::TakeLevel(const EditorMap& map) {
    Header = map.Header;
    for (int i = 0; i < kEditorSlots; ++i) {
        Buffers[size_t(i) + 1] = map.Buffers[size_t(i)];
        Entities[size_t(i) + 1] = map.Entities[size_t(i)];
    }
    NumBuffers = Header.BufferCount;
    NumEntities = Header.EntityCount;
}

void Editor::LoadEditorMap(const std::string& path) {
    auto map = std::make_unique<EditorMap>(ReadEditorMap(path));
    // The counts index the tables: a count outside them is refused whole.
    if (map->Header.BufferCount < 0 || map->Header.BufferCount > kEditorSlots) {
        throw FileError(path, 4,
                        "buffer count " + std::to_string(map->Header.BufferCount) +
                            " is outside 0.." + std::to_string(kEditorSlots));
    }
    if (map->Header.EntityCount < 0 || map->Header.EntityCount > kEditorSlots) {
        throw FileError(path, 8,
                        "entity count " + std::to_string(map->Header.EntityCount) +
                            " is outside 0.." + std::to_string(kEditorSlots));
    }
    TakeLevel(*map);
    // A selection past the new counts points at nothing of this level: not as
    // the buffer it is drawn as, nor as the entity a drag would move.
    const bool entity = SelectedKind_ == SelectionKind::Entity || MoveMode_ == MoveModeKind::EMove;
    if ((SelectedKind_ == SelectionKind::Buffer && SelectedIndex_ > NumBuffers) ||
        (entity && SelectedIndex_ > NumEntities)) {
        SelectedIndex_ = 0;
        drag_.Dragging = false;
    }
    RedrawAll();
    ResetHistory();
}

void Editor::SaveEditorMap(const std::string& path) const {
    WriteEditorMap(path, *SavedForm());
}

void Editor::SetLibrary(const TextureLibrary& library) {
    for (size_t s = 0; s < TextureNames_.size(); ++s)
        ReleaseSlotGraphics(int(s));
    TextureNames_ = library.Names;
    if (TextureNames_.size() < 3)
        TextureNames_.resize(3);
    TexturePictures_.assign(TextureNames_.size(), 0);
    Engine.Textures.assign(TextureNames_.size(), 0);
    TextureScroll = 0;
}

TextureLibrary Editor::Library() const {
    TextureLibrary lib;
    lib.Names = TextureNames_;
    return lib;
}

std::vector<std::string> Editor::LoadLibraryGraphics() {
    std::vector<std::string> problems;
    // Every slot's bitmap decoded once, all in one run of the reader; the
    // picture and the texture are made from it.
    std::vector<std::string> paths;
    for (const std::string& name : TextureNames_) {
        if (!name.empty())
            paths.push_back(DataPath(name));
    }
    std::vector<ImageResult> images;
    if (Engine.device)
        images = Engine.device->DecodeImageFiles(paths);
    size_t next = 0;
    for (size_t s = 0; s < TextureNames_.size(); ++s) {
        ReleaseSlotGraphics(int(s));
        if (TextureNames_[s].empty())
            continue;
        const std::string& path = paths[next];
        try {
            if (!Engine.device) {
                if (pictures)
                    TexturePictures_[s] = pictures->LoadPicture(path);
                ++next;
                continue;
            }
            ImageResult& image = images[next++];
            if (!image.Error.empty())
                throw VimbloError(image.Error);
            if (pictures)
                TexturePictures_[s] = pictures->CreatePicture(image.Picture);
            Engine.Textures[s] = Engine.device->CreateTexture(image.Picture);
        } catch (const VimbloError& e) {
            ReleaseSlotGraphics(int(s));
            problems.push_back("texture slot " + std::to_string(s) + ": " + e.what());
        }
    }
    return problems;
}

void Editor::ReleaseSlotGraphics(int slot) {
    size_t s = size_t(slot);
    if (s < TexturePictures_.size() && TexturePictures_[s] != 0) {
        if (pictures)
            pictures->ReleasePicture(TexturePictures_[s]);
        TexturePictures_[s] = 0;
    }
    if (s < Engine.Textures.size() && Engine.Textures[s] != 0) {
        if (Engine.device)
            Engine.device->ReleaseTexture(Engine.Textures[s]);
        Engine.Textures[s] = 0;
    }
}

void Editor::ReleaseGraphics() {
    for (size_t s = 0; s < TextureNames_.size(); ++s)
        ReleaseSlotGraphics(int(s));
    if (Engine.device && previewMarker_ != 0)
        Engine.device->ReleaseVertexBuffer(previewMarker_);
    previewMarker_ = 0;
    if (Engine.device) {
        for (VertexBufferHandle v : Engine.VertexBuffers) {
            if (v != 0)
                Engine.device->ReleaseVertexBuffer(v);
        }
    }
    Engine.VertexBuffers.clear();
}

void Editor::Tell(const std::string& text) {
    if (dialogs) {
        dialogs->MessageBox(text);
    } else {
        lblPos_ = text;
    }
}

}  // namespace vimblo

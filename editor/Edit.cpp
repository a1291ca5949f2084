// Editing the level as a whole: the history of steps with undo and redo,
// deleting and duplicating the selection, and turning a buffer's texture.
#include <algorithm>
#include <memory>

#include "editor/modEditor.h"
#include "records/Numbers.h"

namespace vimblo {

// The editor counts its slots from 1, with 0 for none, while the saved map counts from 0, hence
// the shift by one. All slots are copied, also those past the counts, and the counts in the header
// are taken from the live ones.
std::unique_ptr<EditorMap> Editor::SavedForm() const {
    auto map = std::make_unique<EditorMap>();
    map->Header = Header;
    map->Header.BufferCount = NumBuffers;
    map->Header.EntityCount = NumEntities;
    for (int i = 0; i < kEditorSlots; ++i) {
        map->Buffers[size_t(i)] = Buffers[size_t(i) + 1];
        map->Entities[size_t(i)] = Entities[size_t(i) + 1];
    }
    return map;
}

std::vector<uint8_t> Editor::LevelBytes() const {
    return SerializeEditorMap(*SavedForm());
}

// A name set during the command wins over the caller's. With neither, nothing is recorded, and the
// change becomes part of the next recorded step, since the history still compares with its last
// state. Also false when the state is unchanged.
bool Editor::EndCommand(const char* step) {
    const std::string label = !namedStep_.empty() ? namedStep_ : step ? step : "";
    namedStep_.clear();
    return !label.empty() && history_.Record(label, HistoryState());
}

// Turns a pending drag into one step of its own; without one it does nothing.
void Editor::EndDrag() {
    if (dragStep_.empty())
        return;
    NameStep(dragStep_);
    dragStep_.clear();
    drag_.Dragging = false;
    EndCommand();
}

// The level's bytes come first and the library's follow directly. RestoreLevel cuts them apart at
// kEditorMapSize, so the two must change together.
std::vector<uint8_t> Editor::HistoryState() const {
    std::vector<uint8_t> state = LevelBytes();
    const std::vector<uint8_t> library = SerializeTextureLibrary(Library());
    state.insert(state.end(), library.begin(), library.end());
    return state;
}

// Pending names are dropped too, or the first command on the new level could be recorded under an
// old one.
void Editor::ResetHistory() {
    dragStep_.clear();
    namedStep_.clear();
    history_.Reset(HistoryState());
}

void Editor::RestoreLevel(const std::vector<uint8_t>& state) {
    // The level as its file holds it, then the library's names.
    const size_t level = std::min(state.size(), kEditorMapSize);
    auto map = std::make_unique<EditorMap>(ParseEditorMap(state.data(), level, "history"));
    const TextureLibrary library =
        ParseTextureLibrary(state.data() + level, state.size() - level, "history");
    // Both parts are parsed by now, before anything in the editor is replaced.
    TakeLevel(*map);
    if (library.Names != TextureNames_) {
        TakeLibraryNames(library.Names);
        if (LibraryChanged)
            LibraryChanged();
    }
    // A selection that the step took away is dropped.
    const int16_t count = SelectedKind_ == SelectionKind::Buffer ? NumBuffers : NumEntities;
    // Only the number is compared: with buffer 5 selected and 4 left after an undo, the selection
    // goes, while buffer 3 would stay selected.
    if (SelectedIndex_ > count) {
        SelectedIndex_ = 0;
        SelectedKind_ = SelectionKind::Buffer;
        MoveMode_ = MoveModeKind::EditBuffer;
    }
    drag_.Dragging = false;
    RedrawAll();
}

// A drag under way is recorded first, so that it is the step taken back.
void Editor::Undo() {
    EndDrag();
    if (!history_.CanUndo())
        return;
    RestoreLevel(history_.Undo());
}

// If ending the drag records a change, that clears the undone steps and there is nothing left to
// redo.
void Editor::Redo() {
    EndDrag();
    if (!history_.CanRedo())
        return;
    RestoreLevel(history_.Redo());
}

// Closes the gap: deleting 2 of 4 moves 3 to 2 and 4 to 3, then blanks slot 4. The slot must be
// from 1 to NumBuffers. Later buffers change number, so a kept index no longer fits.
void Editor::DeleteBuffer(int16_t slot) {
    for (int i = slot; i < NumBuffers; ++i)
        Buffers[size_t(i)] = Buffers[size_t(i) + 1];
    Buffers[size_t(NumBuffers)] = BufferRecord{};
    --NumBuffers;
}

void Editor::DeleteEntity(int16_t slot) {
    for (int i = slot; i < NumEntities; ++i)
        Entities[size_t(i)] = Entities[size_t(i) + 1];
    Entities[size_t(NumEntities)] = EntityRecord{};
    --NumEntities;
}

void Editor::DeleteSelected() {
    if (SelectedIndex_ <= 0)
        return;
    std::string step;
    if (SelectedKind_ == SelectionKind::Buffer && SelectedIndex_ <= NumBuffers) {
        DeleteBuffer(SelectedIndex_);
        step = "Delete Buffer";
    } else if (SelectedKind_ == SelectionKind::Entity && SelectedIndex_ <= NumEntities) {
        // The kind is read before the deletion, which moves another record into this slot.
        step = Entities[size_t(SelectedIndex_)].Kind == kKindPlayerStart ? "Delete Player Start"
                                                                         : "Delete Entity";
        DeleteEntity(SelectedIndex_);
    } else {
        return;
    }
    SelectedIndex_ = 0;
    SelectedKind_ = SelectionKind::Buffer;
    MoveMode_ = MoveModeKind::EditBuffer;
    drag_.Dragging = false;
    // Without this, a later EndDrag would still find the interrupted drag's name.
    dragStep_.clear();
    RedrawAll();
    NameStep(step);
}

void Editor::DuplicateSelected() {
    if (SelectedIndex_ <= 0)
        return;
    if (SelectedKind_ == SelectionKind::Entity) {
        if (SelectedIndex_ > NumEntities)
            return;
        if (Entities[size_t(SelectedIndex_)].Kind == kKindPlayerStart) {
            Tell("A level has one player start: place it again to move it");
            return;
        }
        const EntityRecord copy = Entities[size_t(SelectedIndex_)];
        int16_t slot = NewEntitySlot();
        // NewEntitySlot has already told the user that the slots are full.
        if (slot == 0)
            return;
        EntityRecord& e = Entities[size_t(slot)];
        e = copy;
        // Editor x is world -X.
        e.Placement.X = copy.Placement.X - 1.0f;
        e.Placement.Y = copy.Placement.Y + 1.0f;
        SelectedIndex_ = slot;
        RedrawAll();
        NameStep("Duplicate Entity");
        return;
    }
    if (SelectedIndex_ > NumBuffers)
        return;
    // A new slot as Add Buffer finds one: the first free one, else the next.
    int16_t slot = FreeBufferSlot();
    if (slot == 0 && NumBuffers >= kEditorSlots) {
        Tell("All " + std::to_string(kEditorSlots) + " buffers are in use");
        return;
    }
    // The count grows only when the copy goes at the end; a reused slot already lies within it.
    if (slot == 0)
        slot = ++NumBuffers;
    BufferRecord copy = Buffers[size_t(SelectedIndex_)];
    // Buffers are kept in editor coordinates, so +1 in x here moves the same way as the entity's
    // -1 in world X. The height stays.
    for (Vector3& p : copy.Vertex) {
        p.X += 1.0f;
        p.Y += 1.0f;
    }
    copy.InUse = kTrue;
    Buffers[size_t(slot)] = copy;
    UpdateBufferCentre(slot);
    SelectedIndex_ = slot;
    RedrawAll();
    NameStep("Duplicate Buffer");
}

void Editor::RotateTexture() {
    if (SelectedKind_ != SelectionKind::Buffer || SelectedIndex_ <= 0 ||
        SelectedIndex_ > NumBuffers)
        return;
    // The texture follows the corner order: each corner takes the place of
    // the one before it, so the bitmap turns a quarter on the same quad.
    BufferRecord& b = Buffers[size_t(SelectedIndex_)];
    // Corners A B C D become B C D A, and four turns restore the order. No step is named here, so
    // the label has to come from EndCommand's caller.
    std::rotate(b.Vertex.begin(), b.Vertex.begin() + 1, b.Vertex.end());
    UpdateBufferCentre(SelectedIndex_);
    RedrawAll();
}

}  // namespace vimblo

// The editor model: the level being edited (buffers, entities, header, texture
// library, selection), the three orthographic views with their mouse editing,
// the 3D preview and the texture pane. Everything draws into display lists and
// the engine's device, so the model runs without a window; the editor window
// calls these functions from its events and replays the lists.
//
// [SECTION] store        Store.cpp        AddBuffer, centres, Load, Save, library
// [SECTION] views        Views.cpp        mapping, DrawView, RedrawAll, mouse editing
// [SECTION] preview      Preview.cpp      PreviewCamera, BuildPreview, DrawPreview
// [SECTION] texture pane TexturePane.cpp  NakresliTextury, scrolling, Change/Delete
// [SECTION] editing      Edit.cpp         history steps, undo, redo, delete, duplicate
// [SECTION] entities     Entities.cpp     player start and enemies: placing, markers
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/History.h"
#include "engine/modVimblo3D.h"
#include "platform/api/Dialogs.h"
#include "platform/api/DisplayList.h"
#include "platform/api/Input.h"
#include "records/MapFiles.h"
#include "records/Records.h"

namespace vimblo {

// A bitmap as the window shows it in a picture box; 0 is no picture.
using PictureHandle = uint32_t;

// Turns bitmap files into pictures for the texture pane. The window's loader
// makes GL textures of them; tests use a fake.
class PictureLoader {
  public:
    virtual ~PictureLoader() = default;
    // Throws VimbloError naming the file when it cannot be shown as a picture.
    virtual PictureHandle LoadPicture(const std::string& path) = 0;
    // A picture of a bitmap already decoded.
    virtual PictureHandle CreatePicture(const Image& image) = 0;
    virtual void ReleasePicture(PictureHandle picture) = 0;
};

// The centre the editor keeps for a buffer: per-axis running sums of the four
// vertices, rounded to 16 bits (ties to even) after every addition, then
// divided by four and rounded.
void RoundBufferCentre(BufferRecord& b);
// The preview build's automatic texture coordinates, one repeat per 4 units
// of edge: U(2) = U(3) = |v3 v2| / 4, V(1) = V(3) = |v0 v3| / 4; the other four
// stay as they are.
void AutomaticMapping(BufferRecord& b);

// The editor map marks the player start with an entity of this kind, which
// the programs never give an entity (they give 0, 1 and 5); the compiler
// turns it into the free first entry that the game starts the player on.
constexpr uint8_t kKindPlayerStart = 'P';

// Colours of the views, 0x00BBGGRR.
constexpr uint32_t kViewBackground = 0x000000;
constexpr uint32_t kGridColour = 0xFF0000;
constexpr uint32_t kSelectedColour = 0x0000FF;
constexpr uint32_t kMarkerColour = 0xFFFFFF;
// The preview camera's marker in the flat views (magenta).
constexpr uint32_t kPreviewCameraColour = 0xFF50FF;

// Pixels of a picture box as designed (twips / 15).
constexpr int kDesignedViewWidth = 177;
constexpr int kDesignedViewHeight = 193;
// The scales the mouse wheel zooms a view between, pixels per unit, and the
// factor of one notch.
constexpr float kMinViewScale = 4.0f, kMaxViewScale = 64.0f, kZoomStep = 1.25f;
constexpr int kTextureBoxSize = 105;

// What SelectedIndex is a slot of: a buffer (the rules' SelectedKind "") or
// an entity ("E").
enum class SelectionKind : uint8_t { Buffer, Entity };
// What a left-button drag in the views does: edit the selected buffer (the
// rules' MoveMode "") or move the selected entity ("EMove"). It is set apart
// from SelectionKind: Add Buffer empties MoveMode and leaves SelectedKind.
enum class MoveModeKind : uint8_t { EditBuffer, EMove };

class Editor {
  public:
    explicit Editor(Vimblo3D& engine);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Platform objects, set by the caller; not owned. The program folder is
    // Engine.ProgramFolder; bitmaps live in its Data/ folder.
    Vimblo3D& Engine;
    Dialogs* dialogs = nullptr;
    PictureLoader* pictures = nullptr;
    // Change Texture copies a bitmap from elsewhere into Data/; without,
    // it takes only bitmaps already there (vimblo edit writes no bitmaps).
    bool CopyBitmaps = true;

    // ---- the store ------------------------------------------------------
    // Slots 1..1000; entry 0 is never used.
    std::array<BufferRecord, kEditorSlots + 1> Buffers{};
    int16_t NumBuffers = 0;
    std::array<EntityRecord, kEditorSlots + 1> Entities{};
    int16_t NumEntities = 0;
    MapHeader Header;

    // The texture library, slots 0..LibraryTop(): each slot's bitmap name
    // and picture; its texture is Engine.Textures[slot]. All three tables
    // always have the same size. SetLibrary and the pane's commands write
    // them.
    const std::vector<std::string>& TextureNames() const { return TextureNames_; }
    const std::vector<PictureHandle>& TexturePictures() const { return TexturePictures_; }
    int16_t LibraryTop() const { return int16_t(TextureNames_.size() - 1); }

    // The library slot a new buffer or Apply Texture gives: a texture box
    // clicked, a bitmap added, or the texture of the buffer last picked.
    int16_t CurrentTexture() const { return CurrentTexture_; }
    // The selection: a pick in the views, a new entity, a duplicate; Delete,
    // New and an undo that takes it away drop it.
    SelectionKind SelectedKind() const { return SelectedKind_; }
    int16_t SelectedIndex() const { return SelectedIndex_; }
    MoveModeKind MoveMode() const { return MoveMode_; }
    // The grid cursor: the cell under the mouse in the view it last moved
    // over, each view setting its own two axes.
    int16_t CursorX() const { return CursorX_; }
    int16_t CursorY() const { return CursorY_; }
    int16_t CursorZ() const { return CursorZ_; }

    // Caption of the position label: the cursor, or what the last operation
    // had to say.
    const std::string& lblPos() const { return lblPos_; }
    // The window's own notes in the label (start-up problems, "Saved ...").
    void SetLabel(const std::string& text) { lblPos_ = text; }

    // Empties the level to the state of a fresh start: no buffers or
    // entities, the start-up header, views, selection and preview camera.
    // The texture library stays. Redraws.
    void NewLevel();
    void AddBuffer();
    void SetUpNewBuffer(int16_t slot);
    // The first buffer slot 1..NumBuffers not in use; 0 when there is none
    // (a new buffer then takes slot NumBuffers + 1, while there is room).
    int16_t FreeBufferSlot() const;
    // The level and view state that a new editor and File > New begin with
    // (File > New then redraws and clears the history).
    void SetStartValues();
    void UpdateBufferCentre(int16_t slot);
    void ApplyCurrentTexture();

    // Replaces the level with an editor map file and redraws. A file that
    // cannot be read, is short or holds counts outside 0..1000 is an error and
    // changes nothing.
    void LoadEditorMap(const std::string& path);
    // Writes the level (header copy with the counts) atomically.
    void SaveEditorMap(const std::string& path) const;

    // The library of "Editor.cfg": names of slots 0..N, raised to three slots;
    // pictures and textures are emptied (released).
    void SetLibrary(const TextureLibrary& library);
    TextureLibrary Library() const;
    // Loads the picture and texture of every filled slot from Data/. A slot
    // whose bitmap cannot be loaded keeps its name but shows nothing; the
    // returned list says which and why.
    std::vector<std::string> LoadLibraryGraphics();
    // Releases the pictures, textures and vertex buffers (window unload).
    void ReleaseGraphics();

    // ---- the orthographic views -----------------------------------------
    // Each view's pan in units along its two axes; a right drag moves it,
    // a zoom or a fit sets it.
    const std::array<int16_t, 3>& ViewOffsetH() const { return ViewOffsetH_; }
    const std::array<int16_t, 3>& ViewOffsetV() const { return ViewOffsetV_; }
    // Set to 10 by every draw of the view.
    int16_t HalfExtent(int v) const { return ViewHalfExtent[size_t(v)]; }
    // Pixels per unit of each view, as its last draw or zoom set it.
    const std::array<float, 3>& ViewScale() const { return ViewScale_; }
    // Inner size of each view box in pixels, kept up to date by the window.
    const std::array<int, 3>& ViewWidth() const { return ViewWidth_; }
    const std::array<int, 3>& ViewHeight() const { return ViewHeight_; }
    void SetViewSize(int v, int width, int height) {
        ViewWidth_[size_t(v)] = width;
        ViewHeight_[size_t(v)] = height;
    }
    // Outline of buffers that are not selected: the title-bar text colour of
    // the window system, white unless the window sets another.
    uint32_t OutlineColour() const { return OutlineColour_; }
    void SetOutlineColour(uint32_t colour) { OutlineColour_ = colour; }

    std::array<DisplayList, 3> pic2D;
    std::array<DisplayList, 3> picTextury;
    DisplayList picProcess;

    // Drag and pan state of the views, and the preview's mouse look; only
    // the mouse handlers write it (DragStart is shared by pans and the look).
    struct DragState {
        bool Dragging = false;
        uint8_t DragPart = 0;  // 0..3 a vertex, 4 the whole buffer
        std::array<Vector3, 4> DragOffsets{};
        bool Panned = false;
        int16_t DragStartX = 0, DragStartY = 0;
        bool LookActive = false;
    };
    const DragState& Drag() const { return drag_; }

    // Pixel position of editor point (h, u) in view v, h and u on the view's
    // horizontal and vertical axes.
    struct Pixel {
        int16_t X, Y;
    };
    Pixel MapToView(int v, float h, float u) const;

    void DrawView(uint8_t v);
    void RedrawAll();

    void Pic2DMouseDown(int v, int button, float x, float y);
    void Pic2DMouseMove(int v, int buttons, float x, float y);
    void Pic2DMouseUp(int v, int button);
    void PickNearest(int v);
    // The wheel: `notches` steps of kZoomStep (in for positive) about the
    // pixel (x, y) of view v; the cell under it stays under it.
    void ZoomView(int v, int notches, float x, float y);
    // Every view zoomed and panned to show all buffers and entities.
    void FitLevel();

    // ---- the 3D preview ---------------------------------------------------
    CameraRecord PreviewCamera;

    void Pic3DKeyDown(int16_t keyCode);
    void Pic3DMouseDown(float x, float y);
    void Pic3DMouseMove(float x, float y);
    void Pic3DMouseUp();
    // Converts every buffer into Engine.CompiledBuffers (writing automatic
    // texture coordinates back into Buffers) and, with a device, rewrites the
    // engine's quad batch in place (per quad: re-creates Engine.VertexBuffers).
    void BuildPreview();
    // One complete frame from PreviewCamera; nothing without a device.
    // Enemies are drawn with the actor mesh (Engine.Meshes entry 1, when
    // loaded), the player start and other entities with a small marker.
    void DrawPreview();

    // ---- the texture pane -------------------------------------------------
    // The library slot the pane's first box shows.
    int16_t Scroll() const { return TextureScroll; }

    void NakresliTextury();
    void ScrollUp();
    void ScrollDown();
    void SelectTextureBox(int box);
    // Change Texture on a filled slot and Delete Texture ask first: every
    // level that uses the slot shows what it holds. Each is one step.
    void ChangeTexture();
    void DeleteTexture();
    // A chosen bitmap into the first empty slot (growing the library as
    // Change Texture does), which becomes the current one; a bitmap already
    // in the library is selected where it is.
    void AddTexture();
    // Run after every change of the library's names: by a command, an undo
    // or a redo (the window writes Editor.cfg).
    std::function<void()> LibraryChanged;
    // The slots a recovered level uses, as the library held them when the
    // level was kept: an empty slot takes its bitmap back, and a slot that
    // holds another is given it back only when the user agrees.
    void RestoreUsedSlots(const TextureLibrary& kept);

    // ---- editing ------------------------------------------------------------
    // Every change to the level is one step of the history, named for the
    // command ("Move Vertex"); a drag is one step from press to release.
    const History& history() const { return history_; }

    // The level as Save writes it.
    std::unique_ptr<EditorMap> SavedForm() const;
    std::vector<uint8_t> LevelBytes() const;
    // The end of every command of the window: what changed since the last
    // step becomes one step, named as the command's operation named it
    // (NameStep) or else `step`; nothing when neither names one, or when
    // nothing changed. A drag in progress is recorded at its release.
    // True when a step was recorded.
    bool EndCommand(const char* step = nullptr);
    // What a step of the history restores: the level's bytes, then the
    // library's names as Editor.cfg holds them.
    std::vector<uint8_t> HistoryState() const;
    // A fresh history from the level as it is (after Load and New).
    void ResetHistory();
    // Take back or redo one step (a drag in progress ends as a step first).
    void Undo();
    void Redo();
    // Removes the selected buffer or entity: the slots after it move down one
    // and the count drops, as if it had never been added.
    void DeleteSelected();
    // Copies the selected buffer (or enemy) one unit along x and y into a new
    // slot and selects the copy.
    void DuplicateSelected();
    // Turns the selected buffer's corners one step (vertex 1 becomes vertex
    // 0, and so on), so that its texture turns a quarter.
    void RotateTexture();

    // ---- entities ---------------------------------------------------------
    // The view whose mouse last set the grid cursor.
    int LastCursorView() const { return CursorView; }
    // Slot of the level's player start; 0 when it has none.
    int16_t PlayerStart() const;
    // Puts the start (moving the one there is) or a new enemy at the grid
    // cursor of view v: in the top view one unit above the highest quad under
    // the cursor's cell, or at the cursor's height when there is none.
    void AddPlayerStart(int v);
    void AddEnemy(int v);
    // The height an entity placed in the top view at editor (x, y) takes.
    float PlacementHeight(float x, float y, float cursorZ) const;

    // The file of a library name in the program folder's Data/.
    std::string DataPath(const std::string& name) const { return Engine.DataPath(name); }

  private:
    // State that only the model's operations write; the names are the rules'
    // (the window sets its notes in the label, the view boxes' sizes and the
    // outline colour through their setters).
    std::vector<std::string> TextureNames_;
    std::vector<PictureHandle> TexturePictures_;
    uint32_t OutlineColour_ = 0xFFFFFF;
    int16_t CurrentTexture_ = 0;
    SelectionKind SelectedKind_ = SelectionKind::Buffer;
    int16_t SelectedIndex_ = 0;
    MoveModeKind MoveMode_ = MoveModeKind::EditBuffer;
    int16_t CursorX_ = 0, CursorY_ = 0, CursorZ_ = 0;
    std::string lblPos_;
    History history_;
    DragState drag_;
    std::array<int16_t, 3> ViewOffsetH_{};
    std::array<int16_t, 3> ViewOffsetV_{};
    std::array<float, 3> ViewScale_{1.0f, 1.0f, 1.0f};
    std::array<int, 3> ViewWidth_{kDesignedViewWidth, kDesignedViewWidth, kDesignedViewWidth};
    std::array<int, 3> ViewHeight_{kDesignedViewHeight, kDesignedViewHeight, kDesignedViewHeight};
    std::array<int16_t, 3> ViewHalfExtent{};
    // The scale a view was zoomed to, pixels per unit; 0 until the first zoom
    // (or fit), when the scale is the box's width over 20 units.
    std::array<float, 3> ViewZoom{};
    int16_t TextureScroll = 0;
    int CursorView = 0;
    void MoveSelectedEntity(int v);
    void DrawEntityMarkers(DisplayList& list, int v) const;
    void DrawPreviewCameraMarker(DisplayList& list, int v) const;
    void DrawPreviewEntities();
    // Two crossed upright quads, the preview's entity marker.
    VertexBufferHandle previewMarker_ = 0;
    void RestoreLevel(const std::vector<uint8_t>& state);
    // Copies the map's header, buffers and entities into the level's slots.
    void TakeLevel(const EditorMap& map);
    void DeleteBuffer(int16_t slot);
    void DeleteEntity(int16_t slot);
    // A slot for a new entity (appended); 0 and a message when all are taken.
    int16_t NewEntitySlot();
    // The step a drag in progress will be recorded as; empty when none.
    std::string dragStep_;
    // The step the running command's operation named by what it met (a
    // buffer or an entity, a new start or a moved one); empty when none.
    std::string namedStep_;
    void NameStep(const std::string& step) { namedStep_ = step; }
    // A drag still held ends as its own step (before Undo and Redo).
    void EndDrag();
    void SetCursorFromMouse(int v, float x, float y);
    void DrawOutline(DisplayList& list, int v, const BufferRecord& b, bool selected) const;
    bool SlotFilled(int slot) const;
    void ReleaseSlotGraphics(int slot);
    void GrowLibrary();
    // A bitmap chosen in the open dialog, checked and loaded, not yet in a
    // slot; nothing (and the reason told) when it cannot be used.
    struct ChosenBitmap {
        std::string Path, Name;
        bool InData = false;  // the file of that name in Data/ is this bitmap
        PictureHandle Picture = 0;
        TextureHandle Texture = 0;
    };
    std::optional<ChosenBitmap> ChooseBitmap();
    void DropBitmap(ChosenBitmap& b);
    // Copies the bitmap into Data/ when it is not there and puts it into the
    // slot; false (told, nothing changed) when the copy fails.
    bool PutBitmap(int slot, ChosenBitmap& b);
    // The pane and views redrawn, the step recorded, the library's change said.
    void LibraryStepDone(const std::string& step);
    bool SlotInLibrary(int slot);
    // Scrolls the pane as little as needed to show the slot.
    void ShowSlot(int slot);
    // Names for the library's slots; slots whose name changed are loaded
    // again from Data/.
    void TakeLibraryNames(const std::vector<std::string>& names);
    // A message for the user: the message box when there is one, else lblPos.
    void Tell(const std::string& text);
};

}  // namespace vimblo

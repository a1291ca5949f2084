// [SECTION] Drawing the views   mapping, outlines, DrawView
// [SECTION] Mouse editing       the grid cursor, picking, dragging
// [SECTION] Zoom and fit
// The three orthographic views: which axes each shows, the mapping to pixels,
// drawing, the full redraw, and editing with the mouse (grid cursor, vertex
// and buffer drags, entity moves, panning, picking).
#include <algorithm>
#include <cmath>

#include "editor/modEditor.h"
#include "engine/modVimblo.h"
#include "records/Error.h"
#include "records/Numbers.h"

namespace vimblo {

namespace {

// Axis 0 = x, 1 = y, 2 = z of the editor frame.
constexpr int kHorizontalAxis[3] = {0, 0, 1};
// View 0 shows x across and y along the other side, view 1 x and z, view 2 y and z.
// SetCursorFromMouse and MoveSelectedEntity spell out the same choice by view number, so they have
// to change together with these tables.
constexpr int kVerticalAxis[3] = {1, 2, 2};

// Returns a reference so that a drag can write one coordinate through it.
float& Axis(Vector3& p, int axis) {
    return axis == 0 ? p.X : axis == 1 ? p.Y : p.Z;
}
float Axis(const Vector3& p, int axis) {
    return axis == 0 ? p.X : axis == 1 ? p.Y : p.Z;
}

bool ViewShowsAxis(int v, int axis) {
    return kHorizontalAxis[v] == axis || kVerticalAxis[v] == axis;
}

// Rounds ties to even into 16 bits; false when the value has no 16-bit form.
bool TryCInt(double value, int16_t& out) {
    double r = std::nearbyint(value);
    // The test is written negated so that NaN, which fails both comparisons, is refused too. On
    // refusal out keeps its old value, and callers rely on that to hold an offset or a drag start.
    if (!(r >= -32768.0 && r <= 32767.0))
        return false;
    out = int16_t(r);
    return true;
}

// A pixel coordinate: rounded ties to even, held at the 16-bit range, so that
// far-away geometry is drawn off the box instead of stopping the redraw.
int16_t PixelCoordinate(float value) {
    // NaN would pass both range tests below and reach the cast, whose result would be undefined.
    if (std::isnan(value))
        return -32768;
    double r = std::nearbyint(double(value));
    if (r < -32768.0)
        return -32768;
    if (r > 32767.0)
        return 32767;
    return int16_t(r);
}

}  // namespace

// [SECTION] Drawing the views

Editor::Pixel Editor::MapToView(int v, float h, float u) const {
    // A pixel is (offset + half extent + coordinate) * scale. With offset 0, half extent 10 and
    // scale 20, coordinate 3 lands on pixel 260. The sums are made in int, so two 16-bit values
    // cannot overflow. The scale is the one left by the last DrawView or ZoomView.
    int baseH = int(ViewOffsetH_[v]) + int(ViewHalfExtent[v]);
    int baseU = int(ViewOffsetV_[v]) + int(ViewHalfExtent[v]);
    float px = (float(baseH) + h) * ViewScale_[v];
    float py = (float(baseU) + u) * ViewScale_[v];
    return Pixel{PixelCoordinate(px), PixelCoordinate(py)};
}

void Editor::DrawOutline(DisplayList& list, int v, const BufferRecord& b, bool selected) const {
    Pixel p[4];
    for (int k = 0; k < 4; ++k) {
        p[k] = MapToView(v, Axis(b.Vertex[k], kHorizontalAxis[v]),
                         Axis(b.Vertex[k], kVerticalAxis[v]));
    }
    if (!selected) {
        list.Line(p[0].X, p[0].Y, p[1].X, p[1].Y, OutlineColour_);
        list.Line(p[1].X, p[1].Y, p[2].X, p[2].Y, OutlineColour_);
        list.Line(p[2].X, p[2].Y, p[3].X, p[3].Y, OutlineColour_);
        list.Line(p[0].X, p[0].Y, p[3].X, p[3].Y, OutlineColour_);
        return;
    }
    // Draws three edges with a marker at the start of each; the closing edge and the fourth marker
    // follow the loop, as p[j + 1] would run past the array there.
    for (int j = 0; j < 3; ++j) {
        list.Line(p[j].X, p[j].Y, p[j + 1].X, p[j + 1].Y, kSelectedColour);
        list.Circle(p[j].X, p[j].Y, 2, kMarkerColour);
    }
    list.Line(p[0].X, p[0].Y, p[3].X, p[3].Y, kSelectedColour);
    list.Circle(p[3].X, p[3].Y, 2, kMarkerColour);
}

void Editor::DrawView(uint8_t v) {
    ViewHalfExtent[v] = 10;
    // A zoom of 0 means the default scale, at which 2 * 10 units fill the width: a box 400 wide
    // gets 20 pixels a unit. Code that maps points must run after this, since MapToView and
    // SetCursorFromMouse read ViewScale_.
    ViewScale_[v] = ViewZoom[v] > 0 ? ViewZoom[v]
                                    : float(ViewWidth_[v]) / float(int16_t(2 * ViewHalfExtent[v]));
    const float scale = ViewScale_[v];

    // Zoomed, the grid covers the whole box whatever the scale.
    int lines = 2 * ViewHalfExtent[v];
    float extent = 1000;
    if (ViewZoom[v] > 0) {
        const int box = std::max(ViewWidth_[v], ViewHeight_[v]);
        // A box of 600 pixels at scale 5 needs 120 lines, not the default 20. Offsets and half
        // extent are whole numbers, so the lines fall on whole editor coordinates.
        lines = std::max(lines, int(std::ceil(float(box) / scale)));
        extent = std::max(extent, float(box));
    }
    DisplayList& list = pic2D[v];
    list.Cls();
    list.FilledBox(0, 0, extent, extent, kViewBackground);
    for (int d = 0; d <= lines; ++d) {
        float at = float(d) * scale;
        list.Line(at, 0, at, extent, kGridColour);
        list.Line(0, at, extent, at, kGridColour);
    }

    const bool bufferSelected = SelectedKind_ == SelectionKind::Buffer;
    for (int i = 1; i <= NumBuffers; ++i) {
        if (Buffers[size_t(i)].InUse != kTrue)
            continue;
        if (bufferSelected && i == SelectedIndex_)
            continue;
        DrawOutline(list, v, Buffers[size_t(i)], false);
    }
    // The selection is drawn last, on top, whatever its InUse.
    if (bufferSelected && SelectedIndex_ >= 1) {
        DrawOutline(list, v, Buffers[size_t(SelectedIndex_)], true);
    }
    DrawEntityMarkers(list, v);
    DrawPreviewCameraMarker(list, v);
}

// Needed after a change to the level or the selection, which shows in more than one view. DrawView
// also derives each scale again, so a new zoom or box width takes effect here.
void Editor::RedrawAll() {
    DrawView(0);
    DrawView(1);
    DrawView(2);
    NakresliTextury();
    BuildPreview();
    DrawPreview();
}

// [SECTION] Mouse editing

void Editor::SetCursorFromMouse(int v, float x, float y) {
    // Undoes MapToView and cuts to a whole unit: pixel 270 at scale 20 is 13.5, cell 13, and less
    // half extent 10 gives coordinate 3. A view sets just its own two axes; the third keeps the
    // value another view gave it. An axis whose result has no 16-bit form also keeps its old
    // value.
    CursorView = v;
    int16_t h = 0, u = 0;
    bool hOk =
        TryCInt(Int(x / ViewScale_[v]) - double(ViewOffsetH_[v]) - double(ViewHalfExtent[v]), h);
    bool uOk =
        TryCInt(Int(y / ViewScale_[v]) - double(ViewOffsetV_[v]) - double(ViewHalfExtent[v]), u);
    if (hOk) {
        if (v == 2) {
            CursorY_ = h;
        } else {
            CursorX_ = h;
        }
    }
    if (uOk) {
        if (v == 0) {
            CursorY_ = u;
        } else {
            CursorZ_ = u;
        }
    }
    lblPos_ = "X: " + std::to_string(CursorX_) + " Y: " + std::to_string(CursorY_) +
              " Z: " + std::to_string(CursorZ_);
}

// Puts the entity at the cursor on the view's two axes and leaves the third alone. SelectedIndex_
// must be a valid entity number, as it is not checked here. The cursor is widened to int before
// the sign changes, so -32768 becomes 32768 without overflow.
void Editor::MoveSelectedEntity(int v) {
    CameraRecord& p = Entities[size_t(SelectedIndex_)].Placement;
    // Entities are kept in the world frame: editor x is -X.
    if (v == 0 || v == 1)
        p.X = float(-int(CursorX_));
    if (v == 2)
        p.Y = float(CursorY_);
    if (v == 0)
        p.Y = float(CursorY_);
    if (v == 1 || v == 2)
        p.Z = float(CursorZ_);
}

void Editor::Pic2DMouseMove(int v, int buttons, float x, float y) {
    // Runs for every move, pressed button or not, so that the position label follows the mouse and
    // a later press finds the cursor up to date.
    SetCursorFromMouse(v, x, y);
    const float cursor[3] = {float(CursorX_), float(CursorY_), float(CursorZ_)};

    if (buttons == kLeftButton) {
        if (SelectedIndex_ <= 0)
            return;
        if (MoveMode_ == MoveModeKind::EditBuffer && drag_.Dragging &&
            SelectedKind_ == SelectionKind::Buffer) {
            // The step is made on a copy: one whose centre has no 16-bit form
            // is refused whole, so vertices and centre always agree.
            BufferRecord b = Buffers[size_t(SelectedIndex_)];
            // DragPart 0 to 3 names the one vertex that jumps to the cursor; 4 moves all four,
            // each at the offset stored at the press. If the cursor was at x 5 and a vertex at 7,
            // its offset is 2, and moving the cursor to 9 puts it at 11. The axis this view does
            // not show stays as it was.
            for (int k = 0; k < 4; ++k) {
                if (drag_.DragPart != 4 && drag_.DragPart != k)
                    continue;
                for (int axis = 0; axis < 3; ++axis) {
                    if (!ViewShowsAxis(v, axis))
                        continue;
                    float offset = drag_.DragPart == 4 ? Axis(drag_.DragOffsets[k], axis) : 0.0f;
                    Axis(b.Vertex[k], axis) =
                        drag_.DragPart == 4 ? cursor[axis] + offset : cursor[axis];
                }
            }
            try {
                RoundBufferCentre(b);
            } catch (const VimbloError&) {
                // Added after SetCursorFromMouse wrote the label, so the text follows the
                // coordinates and the next move replaces it.
                lblPos_ += ": too far, the buffer's centre would leave -32768..32767";
                return;
            }
            Buffers[size_t(SelectedIndex_)] = b;
            RedrawAll();
        } else if (MoveMode_ == MoveModeKind::EMove) {
            MoveSelectedEntity(v);
            RedrawAll();
        }
        return;
    }

    if (buttons == kRightButton) {
        // A move event without a change of place is not a pan, so a plain right click still picks
        // on release.
        if (x == float(drag_.DragStartX) && y == float(drag_.DragStartY))
            return;
        drag_.Panned = true;
        // Four pixels of movement change an offset by one unit, whatever the scale: 40 pixels to
        // the right lower the horizontal offset by 10.
        int16_t h = ViewOffsetH_[v], u = ViewOffsetV_[v];
        // An offset that would leave the 16-bit range is held where it is.
        if (TryCInt(float((float(drag_.DragStartX) - x) / 4.0f + float(ViewOffsetH_[v])), h)) {
            ViewOffsetH_[v] = h;
        }
        if (TryCInt(float((float(drag_.DragStartY) - y) / 4.0f + float(ViewOffsetV_[v])), u)) {
            ViewOffsetV_[v] = u;
        }
        // The offset already holds this step, so the next one is measured from here; keeping the
        // first start point would add the same distance again.
        TryCInt(x, drag_.DragStartX);
        TryCInt(y, drag_.DragStartY);
        DrawView(uint8_t(v));
    }
}

void Editor::Pic2DMouseDown(int v, int button, float x, float y) {
    if (button == kRightButton) {
        // Just notes the start: whether this is a pan or a pick is settled by the moves before the
        // release.
        TryCInt(x, drag_.DragStartX);
        TryCInt(y, drag_.DragStartY);
        return;
    }
    if (button != kLeftButton || SelectedIndex_ <= 0)
        return;

    if (MoveMode_ == MoveModeKind::EditBuffer) {
        // A buffer drag needs a selected buffer, not an entity's number.
        if (SelectedKind_ != SelectionKind::Buffer)
            return;
        const BufferRecord& b = Buffers[size_t(SelectedIndex_)];
        for (uint8_t j = 0; j < 4; ++j) {
            Pixel p = MapToView(v, Axis(b.Vertex[j], kHorizontalAxis[v]),
                                Axis(b.Vertex[j], kVerticalAxis[v]));
            // The reach is measured in pixels, so it stays the same at every zoom. The first
            // vertex within it wins, which for vertices on the same spot is the lowest number.
            if (Distance2D(float(p.X), float(p.Y), x, y) < 4.0f) {
                drag_.DragPart = j;
                drag_.Dragging = true;
                dragStep_ = "Move Vertex";
                return;
            }
        }
        // A press away from the vertices, even outside the outline, takes hold of the whole
        // buffer.
        drag_.Dragging = true;
        drag_.DragPart = 4;
        dragStep_ = "Move Buffer";
        // The offsets are taken from the cursor the last SetCursorFromMouse left, since the press
        // does not set it. They keep the buffer's shape and stop it from jumping to the cursor.
        for (int k = 0; k < 4; ++k) {
            drag_.DragOffsets[k] =
                Vector3{b.Vertex[k].X - float(CursorX_), b.Vertex[k].Y - float(CursorY_),
                        b.Vertex[k].Z - float(CursorZ_)};
        }
    } else if (MoveMode_ == MoveModeKind::EMove) {
        dragStep_ = Entities[size_t(SelectedIndex_)].Kind == kKindPlayerStart ? "Move Player Start"
                                                                              : "Move Entity";
        // The entity goes to the cursor at the press already, before any move.
        MoveSelectedEntity(v);
        RedrawAll();
    }
}

void Editor::Pic2DMouseUp(int v, int button) {
    if (button == kLeftButton) {
        drag_.Dragging = false;
        // The whole drag, press to release, is one step.
        if (!dragStep_.empty()) {
            NameStep(dragStep_);
            // Cleared so that a later release without a drag does not name the step again.
            dragStep_.clear();
        }
    } else if (button == kRightButton) {
        if (drag_.Panned) {
            // The release that ends a pan is used up here, so the next right click can pick again.
            drag_.Panned = false;
            return;
        }
        PickNearest(v);
    }
}

// Selects the buffer centre or entity nearest to the cursor in this view's plane, ignoring depth.
// The current selection is left out, so repeated clicks go to and fro between two items lying on
// top of each other. If nothing else is near enough, the selection is dropped.
void Editor::PickNearest(int v) {
    const SelectionKind k0 = SelectedKind_;
    const int16_t i0 = SelectedIndex_;
    const float cursor[3] = {float(CursorX_), float(CursorY_), float(CursorZ_)};
    const float ch = cursor[kHorizontalAxis[v]], cu = cursor[kVerticalAxis[v]];

    // A winner must be below this start value, which also keeps the distances stored in best
    // within 16 bits.
    int16_t best = 10000;
    int winner = 0;
    bool winnerIsEntity = false;
    // Rounded distance, or -1 when it is too far to win at all.
    auto rounded = [&](float h, float u) -> int {
        float d = Distance2D(h, u, ch, cu);
        // Written negated so that a NaN distance is turned away as well.
        if (!(d < 10000.0f))
            return -1;
        return CInt(d);
    };

    for (int i = 1; i <= NumBuffers; ++i) {
        const BufferRecord& b = Buffers[size_t(i)];
        const float centre[3] = {float(b.CentreX), float(b.CentreY), float(b.CentreZ)};
        int d = rounded(centre[kHorizontalAxis[v]], centre[kVerticalAxis[v]]);
        if (d < 0 || (k0 == SelectionKind::Buffer && i == i0))
            continue;
        // Compares strictly on rounded distances, so of equals the lower number wins, and a buffer
        // wins over an entity because buffers are searched first.
        if (d < best) {
            best = int16_t(d);
            winner = i;
        }
    }
    for (int i = 1; i <= NumEntities; ++i) {
        const CameraRecord& p = Entities[size_t(i)].Placement;
        const float at[3] = {-p.X, p.Y, p.Z};
        int d = rounded(at[kHorizontalAxis[v]], at[kVerticalAxis[v]]);
        if (d < 0 || (k0 == SelectionKind::Entity && i == i0))
            continue;
        if (d < best) {
            best = int16_t(d);
            winner = i;
            winnerIsEntity = true;
        }
    }

    if (winner == 0) {
        SelectedIndex_ = 0;
    } else if (winnerIsEntity) {
        SelectedKind_ = SelectionKind::Entity;
        // The mode follows the kind picked, so that the next left drag moves what is now selected.
        MoveMode_ = MoveModeKind::EMove;
        SelectedIndex_ = int16_t(winner);
    } else {
        SelectedKind_ = SelectionKind::Buffer;
        MoveMode_ = MoveModeKind::EditBuffer;
        SelectedIndex_ = int16_t(winner);
        CurrentTexture_ = Buffers[size_t(winner)].TextureIndex;
    }
    RedrawAll();
}

}  // namespace vimblo

namespace vimblo {

// [SECTION] Zoom and fit

void Editor::ZoomView(int v, int notches, float x, float y) {
    // The scale in use, not ViewZoom, which may be 0 for a view at its default scale. It is a
    // divisor below.
    const float old = ViewScale_[size_t(v)];
    float scale = old;
    for (int n = 0; n < std::abs(notches); ++n)
        scale = notches > 0 ? scale * kZoomStep : scale / kZoomStep;
    scale = std::clamp(scale, kMinViewScale, kMaxViewScale);
    if (scale == old)
        return;
    // The cell under the mouse before, kept under it at the new scale.
    const double half = ViewHalfExtent[size_t(v)];
    // With x 270, scale 20, offset 0 and half extent 10 the cell is 3. At scale 30 the offset
    // becomes 9 - 10 - 3 = -4, and MapToView gives (-4 + 10 + 3) * 30 = 270 again.
    const double cellH = Int(x / old) - double(ViewOffsetH_[size_t(v)]) - half;
    const double cellU = Int(y / old) - double(ViewOffsetV_[size_t(v)]) - half;
    int16_t h = 0, u = 0;
    // Both offsets are worked out before anything is stored, so a refused zoom leaves the view as
    // it was.
    if (!TryCInt(Int(x / scale) - half - cellH, h) || !TryCInt(Int(y / scale) - half - cellU, u))
        return;
    ViewZoom[size_t(v)] = scale;
    // Set here because SetCursorFromMouse reads it before DrawView would derive it from ViewZoom.
    ViewScale_[size_t(v)] = scale;
    ViewOffsetH_[size_t(v)] = h;
    ViewOffsetV_[size_t(v)] = u;
    SetCursorFromMouse(v, x, y);
    DrawView(uint8_t(v));
}

// Gives each view its own scale and offsets, from the bounds of the buffers in use and the
// entities that are not free.
void Editor::FitLevel() {
    for (int v = 0; v < 3; ++v) {
        float lo[2] = {0, 0}, hi[2] = {0, 0};
        bool any = false;
        auto take = [&](const Vector3& p) {
            const float at[2] = {Axis(p, kHorizontalAxis[v]), Axis(p, kVerticalAxis[v])};
            for (int k = 0; k < 2; ++k) {
                // One coordinate that is not finite drops the whole point, before the bounds are
                // touched.
                if (!std::isfinite(at[k]))
                    return;
            }
            for (int k = 0; k < 2; ++k) {
                // The first point sets both bounds, so a level far from the origin is not
                // stretched to include it.
                lo[k] = any ? std::min(lo[k], at[k]) : at[k];
                hi[k] = any ? std::max(hi[k], at[k]) : at[k];
            }
            any = true;
        };
        for (int i = 1; i <= NumBuffers; ++i) {
            if (Buffers[size_t(i)].InUse != kTrue)
                continue;
            for (const Vector3& p : Buffers[size_t(i)].Vertex)
                take(p);
        }
        for (int i = 1; i <= NumEntities; ++i) {
            const CameraRecord& p = Entities[size_t(i)].Placement;
            if (Entities[size_t(i)].Kind != kKindFree)
                take(Vector3{-p.X, p.Y, p.Z});
        }
        const size_t s = size_t(v);
        if (!any) {
            // With nothing to fit, zoom 0 sends DrawView back to its default scale.
            ViewZoom[s] = 0;
            ViewOffsetH_[s] = ViewOffsetV_[s] = 0;
            continue;
        }
        // One unit of room on every side.
        const float w = float(std::max(ViewWidth_[s], 1)), hgt = float(std::max(ViewHeight_[s], 1));
        // The smaller ratio fits both directions. Bounds 0 to 18 in a width of 400 give 400 / 20 =
        // 20. The added 2 also keeps the divisor above zero when all points coincide.
        float scale = std::min(w / (hi[0] - lo[0] + 2.0f), hgt / (hi[1] - lo[1] + 2.0f));
        scale = std::clamp(scale, kMinViewScale, kMaxViewScale);
        // Has to equal the half extent DrawView sets. In the same example the offset is 10 - 10 -
        // 9 = -9, which puts the middle, 9, at pixel 200 of 400.
        const double half = 10;
        int16_t oh = 0, ou = 0;
        if (!TryCInt(
                double(w) / (2.0 * double(scale)) - half - (double(lo[0]) + double(hi[0])) / 2.0,
                oh) ||
            !TryCInt(
                double(hgt) / (2.0 * double(scale)) - half - (double(lo[1]) + double(hi[1])) / 2.0,
                ou))
            continue;
        // ViewScale_ is not set here; the RedrawAll below derives it from this zoom.
        ViewZoom[s] = scale;
        ViewOffsetH_[s] = oh;
        ViewOffsetV_[s] = ou;
    }
    RedrawAll();
}

}  // namespace vimblo

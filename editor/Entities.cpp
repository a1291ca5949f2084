// The level's entities in the editor: the player start and the enemies,
// placed at the grid cursor, and their markers in the orthographic views.
#include <algorithm>
#include <cmath>

#include "editor/modEditor.h"
#include "engine/modVimblo.h"
#include "records/Numbers.h"

namespace vimblo {

namespace {

constexpr uint32_t kStartColour = RGB(0, 230, 0);
constexpr uint32_t kEnemyColour = RGB(255, 200, 0);
constexpr uint32_t kOtherEntityColour = RGB(160, 160, 160);
constexpr float kMarkerRadius = 5.0f;
constexpr float kHeadingLength = 11.0f;

// Whether (x, y) lies inside or on the quad's outline projected on the
// x-y plane (crossings of a ray towards +x, and the edges themselves).
bool OverQuadXY(const BufferRecord& b, float x, float y) {
    bool inside = false;
    for (int k = 0; k < 4; ++k) {
        const Vector3& a = b.Vertex[size_t(k)];
        const Vector3& c = b.Vertex[size_t((k + 1) % 4)];
        const double ax = a.X, ay = a.Y, cx = c.X, cy = c.Y;
        const double cross = (cx - ax) * (double(y) - ay) - (cy - ay) * (double(x) - ax);
        const bool between = std::min(ax, cx) <= double(x) && double(x) <= std::max(ax, cx) &&
                             std::min(ay, cy) <= double(y) && double(y) <= std::max(ay, cy);
        if (cross == 0.0 && between)
            return true;
        if ((ay > double(y)) != (cy > double(y)) &&
            double(x) < (cx - ax) * (double(y) - ay) / (cy - ay) + ax)
            inside = !inside;
    }
    return inside;
}

// The height (editor z) of the quad's plane at (x, y); false for a quad
// that stands upright, which has no floor to stand on.
bool QuadHeightAt(const BufferRecord& b, float x, float y, double& z) {
    // Newell's normal and the mean of the corners give the plane of any
    // four corners, also of a slightly bent quad.
    double nx = 0, ny = 0, nz = 0, mx = 0, my = 0, mz = 0, lo = b.Vertex[0].Z, hi = lo;
    for (int k = 0; k < 4; ++k) {
        const Vector3& a = b.Vertex[size_t(k)];
        const Vector3& c = b.Vertex[size_t((k + 1) % 4)];
        nx += (double(a.Y) - double(c.Y)) * (double(a.Z) + double(c.Z));
        ny += (double(a.Z) - double(c.Z)) * (double(a.X) + double(c.X));
        nz += (double(a.X) - double(c.X)) * (double(a.Y) + double(c.Y));
        mx += double(a.X) / 4.0;
        my += double(a.Y) / 4.0;
        mz += double(a.Z) / 4.0;
        lo = std::min(lo, double(a.Z));
        hi = std::max(hi, double(a.Z));
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0) || std::fabs(nz) < 1e-3 * length)
        return false;
    z = mz - (nx * (double(x) - mx) + ny * (double(y) - my)) / nz;
    z = std::clamp(z, lo, hi);
    return true;
}

}  // namespace

int16_t Editor::PlayerStart() const {
    for (int16_t i = 1; i <= NumEntities; ++i) {
        if (Entities[size_t(i)].Kind == kKindPlayerStart)
            return i;
    }
    return 0;
}

float Editor::PlacementHeight(float x, float y, float cursorZ) const {
    bool found = false;
    double top = 0;
    for (int i = 1; i <= NumBuffers; ++i) {
        const BufferRecord& b = Buffers[size_t(i)];
        double z = 0;
        if (b.InUse != kTrue || !OverQuadXY(b, x, y) || !QuadHeightAt(b, x, y, z))
            continue;
        // Editor z grows downward: the highest quad has the least z.
        if (!found || z < top)
            top = z;
        found = true;
    }
    return found ? float(top - 1.0) : cursorZ;
}

int16_t Editor::NewEntitySlot() {
    if (NumEntities >= kEditorSlots) {
        Tell("All " + std::to_string(kEditorSlots) + " entity slots are in use");
        return 0;
    }
    ++NumEntities;
    Entities[size_t(NumEntities)] = EntityRecord{};
    return NumEntities;
}

void Editor::AddPlayerStart(int v) {
    const float x = float(CursorX_), y = float(CursorY_);
    const float z = v == 0 ? PlacementHeight(x, y, float(CursorZ_)) : float(CursorZ_);
    // Entities are kept in the world frame: editor x is -X.
    const float worldX = float(-int(CursorX_));
    int16_t slot = PlayerStart();
    std::string step = "Move Player Start";
    if (slot != 0) {
        CameraRecord& p = Entities[size_t(slot)].Placement;
        // Placed again where it stands, the start turns a quarter to the right.
        if (p.X == worldX && p.Y == y && p.Z == z) {
            YawAddWrap(p, 90.0f);
            step = "Turn Player Start";
        }
    } else {
        slot = NewEntitySlot();
        if (slot == 0)
            return;
        Entities[size_t(slot)].Kind = kKindPlayerStart;
        step = "Add Player Start";
    }
    CameraRecord& p = Entities[size_t(slot)].Placement;
    p.X = worldX;
    p.Y = y;
    p.Z = z;
    SelectedKind_ = SelectionKind::Entity;
    MoveMode_ = MoveModeKind::EMove;
    SelectedIndex_ = slot;
    RedrawAll();
    NameStep(step);
}

void Editor::AddEnemy(int v) {
    const float x = float(CursorX_), y = float(CursorY_);
    const float z = v == 0 ? PlacementHeight(x, y, float(CursorZ_)) : float(CursorZ_);
    int16_t slot = NewEntitySlot();
    if (slot == 0)
        return;
    EntityRecord& e = Entities[size_t(slot)];
    e.Kind = kKindActor;
    e.Placement.X = float(-int(CursorX_));
    e.Placement.Y = y;
    e.Placement.Z = z;
    SelectedKind_ = SelectionKind::Entity;
    MoveMode_ = MoveModeKind::EMove;
    SelectedIndex_ = slot;
    RedrawAll();
}

void Editor::DrawEntityMarkers(DisplayList& list, int v) const {
    static constexpr int kH[3] = {0, 0, 1}, kU[3] = {1, 2, 2};
    for (int i = 1; i <= NumEntities; ++i) {
        const EntityRecord& e = Entities[size_t(i)];
        if (e.Kind == kKindFree)
            continue;
        const CameraRecord& p = e.Placement;
        const float at[3] = {-p.X, p.Y, p.Z};
        const Pixel c = MapToView(v, at[kH[v]], at[kU[v]]);
        const float cx = float(c.X), cy = float(c.Y);
        const bool selected = SelectedKind_ == SelectionKind::Entity && SelectedIndex_ == i;
        const float r = kMarkerRadius;
        if (e.Kind == kKindPlayerStart) {
            const uint32_t colour = selected ? kSelectedColour : kStartColour;
            list.Circle(cx, cy, r, colour);
            // The heading: yaw 0 walks towards editor -y.
            const double s = SinDegrees(p.Yaw), k = SinDegrees(90.0 - double(p.Yaw));
            const double dir[3] = {s, -k, 0.0};
            list.Line(cx, cy, cx + float(dir[kH[v]]) * kHeadingLength,
                      cy + float(dir[kU[v]]) * kHeadingLength, colour);
        } else if (e.Kind == kKindActor) {
            const uint32_t colour = selected ? kSelectedColour : kEnemyColour;
            list.Line(cx - r, cy - r, cx + r, cy - r, colour);
            list.Line(cx + r, cy - r, cx + r, cy + r, colour);
            list.Line(cx + r, cy + r, cx - r, cy + r, colour);
            list.Line(cx - r, cy + r, cx - r, cy - r, colour);
            list.Line(cx - r, cy - r, cx + r, cy + r, colour);
            list.Line(cx - r, cy + r, cx + r, cy - r, colour);
        } else {
            const uint32_t colour = selected ? kSelectedColour : kOtherEntityColour;
            list.Line(cx - r, cy, cx + r, cy, colour);
            list.Line(cx, cy - r, cx, cy + r, colour);
        }
        if (selected)
            list.Circle(cx, cy, r + 3.0f, kMarkerColour);
    }
}

}  // namespace vimblo

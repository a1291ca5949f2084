// The 3D preview: its free camera moved by keys and turned by the mouse, the
// conversion of the buffers into the engine's quads, and one frame of them.
#include <cmath>

#include "editor/modEditor.h"
#include "engine/Matrix.h"
#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo.h"
#include "platform/api/Input.h"
#include "records/Frames.h"
#include "records/Numbers.h"

namespace vimblo {

namespace {

constexpr float kCameraHalfSize = 4.0f;  // pixels
constexpr float kCameraHeading = 14.0f;  // pixels, for a heading along the view

}  // namespace

// The preview camera in view v, as the player start is marked: a small square
// at its place and a line towards where it looks, as much of that direction
// as the view shows (none when it looks straight into the view).
void Editor::DrawPreviewCameraMarker(DisplayList& list, int v) const {
    static constexpr int kH[3] = {0, 0, 1}, kU[3] = {1, 2, 2};
    const CameraRecord& c = PreviewCamera;
    // The camera is kept in the world frame: editor x is -X.
    const float at[3] = {-c.X, c.Y, c.Z};
    const Pixel p = MapToView(v, at[kH[v]], at[kU[v]]);
    const float cx = float(p.X), cy = float(p.Y), r = kCameraHalfSize;
    const uint32_t colour = kPreviewCameraColour;
    list.Line(cx - r, cy - r, cx + r, cy - r, colour);
    list.Line(cx + r, cy - r, cx + r, cy + r, colour);
    list.Line(cx + r, cy + r, cx - r, cy + r, colour);
    list.Line(cx - r, cy + r, cx - r, cy - r, colour);
    // The angles the preview is drawn from, in the editor frame: yaw 0
    // looks towards -y, yaw 90 towards +x, a positive pitch up (-z).
    const double level = std::cos(double(c.PitchRad));
    const double dir[3] = {level * std::sin(double(c.YawRad)), -level * std::cos(double(c.YawRad)),
                           -std::sin(double(c.PitchRad))};
    list.Line(cx, cy, cx + float(dir[kH[v]]) * kCameraHeading,
              cy + float(dir[kU[v]]) * kCameraHeading, colour);
}

void Editor::Pic3DKeyDown(int16_t keyCode) {
    CameraRecord& c = PreviewCamera;
    switch (keyCode) {
        case VK_UP:
            MoveAlongHeading(c, c.Yaw, 1);
            break;
        case VK_DOWN:
            MoveAlongHeading(c, c.Yaw + 180, 1);
            break;
        case VK_LEFT:
            MoveAlongHeading(c, c.Yaw - 90, 1);
            break;
        case VK_RIGHT:
            MoveAlongHeading(c, c.Yaw + 90, 1);
            break;
        case VK_CONTROL:
            c.Z = c.Z + 1.0f;
            break;
        case VK_SHIFT:
            c.Z = c.Z - 1.0f;
            break;
        default:
            break;
    }
    lblPos_ =
        "X: " + WholeText(Int(c.X)) + " Y: " + WholeText(Int(c.Y)) + " Z: " + WholeText(Int(c.Z));
    // The views mark the camera where it now is.
    DrawView(0);
    DrawView(1);
    DrawView(2);
    BuildPreview();
    DrawPreview();
}

void Editor::Pic3DMouseDown(float x, float y) {
    drag_.DragStartX = CInt(x);
    drag_.DragStartY = CInt(y);
    drag_.LookActive = true;
}

void Editor::Pic3DMouseMove(float x, float y) {
    if (!drag_.LookActive)
        return;
    YawAddWrap(PreviewCamera, (x - float(drag_.DragStartX)) / 2);
    PitchAddClamp(PreviewCamera, (y - float(drag_.DragStartY)) / 2);
    drag_.DragStartX = CInt(x);
    drag_.DragStartY = CInt(y);
    DirectionFromAngles(PreviewCamera);
    DrawView(0);
    DrawView(1);
    DrawView(2);
    BuildPreview();
    DrawPreview();
}

void Editor::Pic3DMouseUp() {
    drag_.LookActive = false;
}

// The texture repeats every 4 units, so an edge of length 8 gets the coordinate 2. The results go
// into the level's own record, not a copy, and the coordinates not set here keep their values.
void AutomaticMapping(BufferRecord& b) {
    float d1 = Distance3D(b.Vertex[3], b.Vertex[2]) / 4;
    float d2 = Distance3D(b.Vertex[0], b.Vertex[3]) / 4;
    b.U[2] = d1;
    b.U[3] = d1;
    b.V[1] = d2;
    b.V[3] = d2;
}

// Must run before DrawPreview, which draws what is compiled here. Without a device the compiled
// quads are still filled, only no vertex buffers are made. Index 0 stays unused so that the quads
// keep the editor's slot numbers.
void Editor::BuildPreview() {
    Engine.Scene.BufferCount = NumBuffers;
    // Full white in place of the level's own ambient, so the entity markers show their plain
    // material colours.
    Engine.Scene.Ambient = 0x00FFFFFF;
    Device* device = Engine.device;
    if (device) {
        // The old handles are released before the list is overwritten with zeros, after which they
        // could no longer be found.
        for (VertexBufferHandle v : Engine.VertexBuffers) {
            if (v != 0)
                device->ReleaseVertexBuffer(v);
        }
    }
    const size_t count = size_t(NumBuffers) + 1;
    Engine.VertexBuffers.assign(count, 0);
    Engine.CompiledBuffers.assign(count, CompiledBuffer{});

    static_assert(sizeof(BufferVertex) == kBufferVertexSize, "vertex layout");
    for (size_t i = 1; i < count; ++i) {
        BufferRecord& b = Buffers[i];
        if (b.FixedMapping == 0)
            AutomaticMapping(b);
        CompiledBuffer& c = Engine.CompiledBuffers[i];
        c.TextureIndex = b.TextureIndex;
        for (int k = 0; k < 4; ++k) {
            // Pos is in the render frame and reordered for the triangle strip, while Corner keeps
            // the buffer's own corner order in the world frame.
            c.Vertex[k].Pos = EditorToRender(b.Vertex[kRenderVertexSource[k]]);
            c.Corner[k] = EditorToWorld(b.Vertex[k]);
        }
        c.Vertex[1].Tv = b.V[1];
        c.Vertex[2].Tu = b.U[2];
        c.Vertex[3].Tu = b.U[3];
        c.Vertex[3].Tv = b.V[3];

        if (device && !Engine.BatchQuads) {
            // 96 bytes are four vertices of 24, the stride that DrawPreview sets.
            VertexBufferHandle vb =
                device->CreateVertexBuffer(96, 0, kVertexFormat, D3DPOOL_DEFAULT);
            Engine.VertexBuffers[i] = vb;
            device->FillVertexBuffer(vb, 0, c.Vertex.data(), 96);
        }
    }
    // Batched: the quads go into the one batch buffer, rewritten in place.
    if (device && Engine.BatchQuads)
        Engine.FillQuadBatch();
}

void Editor::DrawPreview() {
    Device* device = Engine.device;
    if (!device)
        return;
    device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
    device->BeginScene();
    Engine.SetCamera(PreviewCamera);
    Engine.SetWhiteMaterial();
    device->SetRenderState(D3DRS_AMBIENT, Engine.Scene.Ambient);
    // A slot outside the library (from a loaded map) is drawn untextured.
    auto textureOf = [this](int slot) -> TextureHandle {
        return slot >= 0 && size_t(slot) < Engine.Textures.size() ? Engine.Textures[size_t(slot)]
                                                                  : 0;
    };
    if (Engine.BatchQuads) {
        Engine.DrawQuadBatch(textureOf);
    } else {
        // The count is the one from the last BuildPreview, not NumBuffers, so the index fits the
        // lists made there even when buffers were added since.
        for (int i = 1; i <= Engine.Scene.BufferCount; ++i) {
            device->SetTexture(0, textureOf(Engine.CompiledBuffers[size_t(i)].TextureIndex));
            device->SetStreamSource(0, Engine.VertexBuffers[size_t(i)], 24);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        }
    }
    DrawPreviewEntities();
    device->EndScene();
    device->Present();
}

void Editor::DrawPreviewEntities() {
    Device* device = Engine.device;
    const bool haveMesh = Engine.Meshes.size() > 1 && Engine.Meshes[1];
    bool drew = false;
    for (int i = 1; i <= NumEntities; ++i) {
        const EntityRecord& e = Entities[size_t(i)];
        const CameraRecord& p = e.Placement;
        if (e.Kind == kKindFree)
            continue;
        drew = true;
        // Where and as the game draws its actors.
        if (e.Kind == kKindActor && haveMesh) {
            Engine.Meshes[1]->DrawMesh(p.X, p.Y, p.Z + 1.0f, p.Yaw / kDegreesPerRadian,
                                       p.Pitch / kDegreesPerRadian, 0);
            continue;
        }
        if (previewMarker_ == 0) {
            // Render frame: y is up; 0.6 wide, 1.5 high, standing on its foot.
            const float w = 0.3f, h = 1.5f;
            const Vector3 corners[8] = {{-w, 0, 0}, {-w, h, 0}, {w, 0, 0}, {w, h, 0},
                                        {0, 0, -w}, {0, h, -w}, {0, 0, w}, {0, h, w}};
            BufferVertex vertices[8];
            for (int k = 0; k < 8; ++k)
                vertices[k].Pos = corners[k];
            previewMarker_ =
                device->CreateVertexBuffer(sizeof vertices, 0, kVertexFormat, D3DPOOL_DEFAULT);
            device->FillVertexBuffer(previewMarker_, 0, vertices, sizeof vertices);
        }
        Material m;
        m.Ambient = e.Kind == kKindPlayerStart ? MakeColorValue(0, 230, 0)
                    : e.Kind == kKindActor     ? MakeColorValue(255, 200, 0)
                                               : MakeColorValue(160, 160, 160);
        device->SetMaterial(m);
        device->SetTexture(0, 0);
        device->SetTransform(D3DTS_WORLD, RowsOf(MatrixTranslation(-p.X, -p.Z, -p.Y)));
        device->SetStreamSource(0, previewMarker_, sizeof(BufferVertex));
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2);
        device->SetTransform(D3DTS_WORLD, RowsOf(MatrixIdentity()));
    }
    if (drew)
        Engine.SetWhiteMaterial();
}

}  // namespace vimblo

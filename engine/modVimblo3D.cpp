/*
 * Sets up the device, keeps a scene open between frames and draws the map's quads, through one
 * shared batch or one vertex buffer per quad. InitDevice opens the first scene; DrawFrame presents
 * the open one before starting the next, so what one call draws reaches the screen in the
 * following call. BuildVertexBuffers must run after the scene tables are filled and before
 * DrawQuads, with BatchQuads the same for both. SetCamera also stores the combined matrix that
 * batched drawing culls against.
 */
#include "engine/modVimblo3D.h"

#include "engine/Matrix.h"
#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo.h"
#include "records/Error.h"
#include "records/Numbers.h"

namespace vimblo {

// Defined here because destroying the unique_ptrs in Meshes needs the full clsVimbloMesh, which
// the header only declares.
Vimblo3D::Vimblo3D() = default;
Vimblo3D::~Vimblo3D() = default;

void Vimblo3D::InitDevice(RenderTarget* window, uint8_t windowed) {
    if (!device)
        throw VimbloError("InitDevice: no graphics device");
    if (cursor)
        cursor->ShowCursor(windowed != 0);
    device->Create(window, ScreenWidth, ScreenHeight);
    // Without culling a quad shows from both sides, whichever way its corners wind.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    device->SetVertexShader(kVertexFormat);
    if (MouseDevice) {
        MouseDevice->SetCommonDataFormat(2);
        MouseDevice->Acquire();
    }
    // Pairs with the EndScene at the top of the first DrawFrame.
    device->BeginScene();
}

void Vimblo3D::SetCamera(const CameraRecord& camera) {
    device->SetTransform(D3DTS_WORLD, RowsOf(MatrixIdentity()));
    // The position goes in unnegated, so a camera stored at X = -2.5 looks from 2.5 in the quads'
    // space. Its Z lands on the device's vertical axis. Translation comes first, then yaw, then
    // pitch, so that both turns are about the eye.
    Matrix view = MatrixMultiply(MatrixMultiply(MatrixTranslation(camera.X, camera.Z, camera.Y),
                                                MatrixRotationY(-camera.YawRad)),
                                 MatrixRotationX(camera.PitchRad));
    device->SetTransform(D3DTS_VIEW, RowsOf(view));
    Matrix projection = MatrixPerspectiveFovLH(3.1415927f / 4, 1, 1, 10000);
    device->SetTransform(D3DTS_PROJECTION, RowsOf(projection));
    // The world matrix is the identity, so view times projection is the whole transform.
    viewProjection_ = MatrixMultiply(view, projection);
}

void Vimblo3D::SetWhiteMaterial() {
    Material m;
    m.Ambient = MakeColorValue(255, 255, 255);
    device->SetMaterial(m);
}

void Vimblo3D::ReleaseDevice() {
    if (!device)
        return;
    // Textures and buffers are released through the device, so they go before it; clearing each
    // table drops the dead handles.
    for (TextureHandle t : Textures)
        device->ReleaseTexture(t);
    Textures.clear();
    for (VertexBufferHandle v : VertexBuffers)
        device->ReleaseVertexBuffer(v);
    VertexBuffers.clear();
    Batch.Release(*device);
    device->Release();
}

void Vimblo3D::BuildVertexBuffers() {
    // The extra entry makes the index equal the quad's number, from 1; entry 0 stays a zero
    // handle.
    VertexBuffers.assign(size_t(Scene.BufferCount) + 1, 0);
    if (BatchQuads) {
        FillQuadBatch();
        return;
    }
    for (int i = 1; i <= Scene.BufferCount; ++i) {
        // 96 bytes are four vertices at the 24-byte stride that DrawQuads passes.
        VertexBuffers[i] = device->CreateVertexBuffer(96, 0, kVertexFormat, D3DPOOL_DEFAULT);
        const CompiledBuffer& c = CompiledBuffers.at(size_t(i));
        BufferVertex v[4] = {c.Vertex[0], c.Vertex[1], c.Vertex[2], c.Vertex[3]};
        static_assert(sizeof(BufferVertex) == kBufferVertexSize, "vertex layout");
        device->FillVertexBuffer(VertexBuffers[i], 0, v, 96);
    }
}

TextureHandle Vimblo3D::TextureAt(int index) const {
    // The sign is tested first, since a negative index cast to size_t would become huge.
    if (index < 0 || size_t(index) >= Textures.size()) {
        throw VimbloError("texture index " + std::to_string(index) +
                          " is outside the texture table (0.." +
                          std::to_string(int(Textures.size()) - 1) + ")");
    }
    return Textures[size_t(index)];
}

void Vimblo3D::DrawQuads() {
    if (BatchQuads) {
        Batch.DrawFrame(
            *device, Scene.BufferCount, Textures,
            [this](int16_t index) { return TextureAt(index); }, CullQuads, viewProjection_);
        return;
    }
    for (int i = 1; i <= Scene.BufferCount; ++i) {
        device->SetTexture(0, TextureAt(CompiledBuffers.at(size_t(i)).TextureIndex));
        device->SetStreamSource(0, VertexBuffers.at(size_t(i)), 24);
        // The strip's four vertices give two triangles, 0-1-2 and 1-2-3.
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
}

void Vimblo3D::FillQuadBatch() {
    if (!device)
        throw VimbloError("FillQuadBatch: no graphics device");
    Batch.Fill(*device, CompiledBuffers, Scene.BufferCount);
}

void Vimblo3D::DrawQuadBatch(const QuadBatch::TextureOf& textureOf) {
    Batch.Draw(*device, Scene.BufferCount, textureOf);
}

void Vimblo3D::DrawFrame(const CameraRecord& camera) {
    device->EndScene();
    device->Present();
    // Depth 1.0 is the far plane, so last frame's depths cannot hide anything.
    device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
    device->BeginScene();
    // The camera must be placed before DrawQuads, or the batch would cull against the previous
    // frame's view.
    SetCamera(camera);
    SetWhiteMaterial();
    device->SetVertexShader(kVertexFormat);
    DrawQuads();
}

int16_t Vimblo3D::AddMesh(const std::string& file) {
    // Loaded first: a load that fails leaves the table and its count alone.
    auto mesh = std::make_unique<clsVimbloMesh>(*this);
    mesh->LoadMeshFromFile(file);
    // With MeshCount 0 the index is 1 and the table grows to two entries. The count is raised
    // last, after the steps that can throw.
    const int16_t index = Add16(Scene.MeshCount, 1);
    Meshes.resize(size_t(index) + 1);
    Meshes[size_t(index)] = std::move(mesh);
    Scene.MeshCount = index;
    return index;
}

std::string Vimblo3D::DataPath(const std::string& name) const {
    return (DataFolder.empty() ? ProgramFolder + "/Data" : DataFolder) + "/" + name;
}

std::string Vimblo3D::MeshPath(const std::string& file) const {
    return ProgramFolder + "/" + file;
}

}  // namespace vimblo

// The batched preview: every redraw rewrites one vertex buffer in place and
// draws one call per run of quads sharing a texture.
#include <cstring>

#include "editor/modEditor.h"
#include "tests/editor/EditorTestSupport.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

using PreviewBatchTest = EditorTest;

// Lines of the log that start with `prefix`.
std::vector<std::string> Matching(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

TEST_F(PreviewBatchTest, RedrawsRewriteOneBufferInPlaceThatFollowsTheEdits) {
    for (int i = 0; i < 3; ++i)
        ed->AddBuffer();
    ed->RedrawAll();
    const VertexBufferHandle batch = engine.Batch.Buffer();
    device.Logging = true;
    for (int move = 0; move < 5; ++move) {
        device.Log.clear();
        ed->Buffers[2].Vertex[3].X += 1;  // a vertex dragged
        ed->RedrawAll();
        EXPECT_TRUE(Matching(device.Log, "CreateVertexBuffer").empty());
        EXPECT_TRUE(Matching(device.Log, "ReleaseVertexBuffer").empty());
        EXPECT_EQ(Matching(device.Log, "FillVertexBuffer"),
                  std::vector<std::string>{"FillVertexBuffer " + std::to_string(batch) + " 0 432"});
    }
    EXPECT_EQ(device.LiveVertexBuffers, 1);
    // The buffer holds quad i's strip as two triangles: v0 v1 v2, v2 v1 v3.
    const std::vector<uint8_t>& bytes = device.VertexBufferBytes.at(batch);
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (size_t i = 1; i <= 3; ++i) {
        for (size_t k = 0; k < 6; ++k) {
            const BufferVertex& want = engine.CompiledBuffers[i].Vertex[size_t(order[k])];
            EXPECT_EQ(std::memcmp(&bytes[((i - 1) * 6 + k) * 24], &want, 24), 0)
                << "quad " << i << " vertex " << k;
        }
    }
}

TEST_F(PreviewBatchTest, FrameDrawsRunsOfQuadsSharingTheirTexture) {
    SetNames({"", "a.bmp", ""});
    engine.Textures[1] = 77;
    // 30 lies past the library (as from a loaded map) and is drawn without a
    // texture, as the empty slot 0 is: the two make one run.
    for (int16_t slot : {1, 1, 30, 0, 1}) {
        ed->AddBuffer();
        ed->Buffers[size_t(ed->NumBuffers)].TextureIndex = slot;
    }
    ed->RedrawAll();
    device.Logging = true;
    device.Log.clear();
    ed->DrawPreview();
    const std::vector<std::string> draws(device.Log.begin() + 7, device.Log.end());
    const std::vector<std::string> expected = {
        "SetStreamSource 0 " + std::to_string(engine.Batch.Buffer()) + " 24",
        "SetTexture 0 77",
        "DrawPrimitive D3DPT_TRIANGLELIST 0 4",
        "SetTexture 0 0",
        "DrawPrimitive D3DPT_TRIANGLELIST 12 4",
        "SetTexture 0 77",
        "DrawPrimitive D3DPT_TRIANGLELIST 24 2",
        "EndScene",
        "Present"};
    EXPECT_EQ(draws, expected);
}

}  // namespace

// A long run of the demo map with walking, jumping and firing held down: the
// entity table keeps its size (shots reuse one freed entry) and the heap in use
// does not grow from pass to pass.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#include "game/ReplayScript.h"
#include "tests/game/GameRig.h"

namespace vimblo::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainAllocator = false;  // the sanitizer's heap keeps freed blocks aside
#else
constexpr bool kPlainAllocator = true;
#endif

TEST(Soak, DemoMapRunsLongWithAFixedEntityTableAndFlatHeap) {
    const char* bin = std::getenv("VIMBLO_BIN");
    ASSERT_NE(bin, nullptr);
    GameRig rig;
    rig.game.MapPath = std::string(bin) + "/Demo.vcm";
    rig.game.StartUp(StartUpOptions{.LoadMesh = false, .LoadTextures = false});
    const int stored = 2;                                 // the demo's two tigers
    ASSERT_EQ(rig.engine.Scene.EntityCount, stored + 2);  // the player, and the dropped entry

    // W, Space and Shift held throughout, strafing and turning in spells.
    const char* keys[] = {"W,Space,Shift", "W,A,Space,Shift", "S,Space,Shift", "W,D,Space,Shift"};
    std::string script;
    uint32_t tick = 1000;
    for (int pass = 0; pass < 20000; ++pass) {
        tick += 16;
        script += std::to_string(tick) + " " + keys[(pass / 500) % 4] + " " +
                  ((pass / 250) % 2 ? "-3" : "3") + " 0\n";
    }
    const std::vector<ReplayLine> lines = ParseReplayScript(script, "soak");
    script.clear();
    script.shrink_to_fit();

    size_t heapAfterWarmUp = 0;
    for (size_t pass = 0; pass < lines.size(); ++pass) {
        rig.input.Apply(lines[pass]);
        ASSERT_NE(rig.game.GameFrame(), PassResult::Exit);
        ASSERT_EQ(rig.engine.Scene.EntityCount, stored + 2) << "pass " << pass + 1;
        if (pass + 1 == 2000)
            heapAfterWarmUp = mallinfo2().uordblks;
    }
    // The run did fire: the freed shot entry is the one after the player.
    EXPECT_EQ(rig.Entry(stored + 2).Kind, kKindFree);
    EXPECT_EQ(rig.Entry(stored + 2).Shot.Tag, 5);
    if (kPlainAllocator) {
        EXPECT_EQ(mallinfo2().uordblks, heapAfterWarmUp);
    }
}

}  // namespace
}  // namespace vimblo::test

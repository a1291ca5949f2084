// [SECTION] GameFrame: the timing of a pass
// [SECTION] StartUp and LoadMap
// [SECTION] The player's steps: keys, shots, the camera, jumps
#include <gtest/gtest.h>

#include <limits>

#include <deque>
#include <filesystem>

#include "platform/ImageFiles.h"
#include "records/FileIO.h"
#include "tests/HostileBitmaps.h"
#include "tests/game/GameRig.h"

namespace vimblo {
namespace {

using test::Actor;
using test::Floor;
using test::GameRig;
using test::MakeMap;

// [SECTION] GameFrame: the timing of a pass

TEST(GameFrame, TimingRule) {
    // The steps run in order on one rig, so each row starts from the LastTick and FrameTime the
    // row before it left. A pass runs when 1 to 500 ms have gone by. A skipped pass keeps the old
    // FrameTime but still moves LastTick, so after the 501 ms stall the next pass measures 101017
    // - 101001 = 16 ms, not 517.
    struct Step {
        uint32_t tick;
        const char* keys;
        PassResult result;
        float frameTime;
        uint32_t lastTick;
    };
    const Step steps[] = {
        {100000, "-", PassResult::Skipped, 0, 100000},     // first pass: only the tick
        {100000, "-", PassResult::Skipped, 0, 100000},     // 0 ms
        {100500, "-", PassResult::Ran, 0.5f, 100500},      // 500 ms runs
        {101001, "W", PassResult::Skipped, 0.5f, 101001},  // 501 ms is dropped
        {101017, "W", PassResult::Ran, 0.016f, 101017},
        {101017, "W", PassResult::Skipped, 0.016f, 101017},
        {101018, "W", PassResult::Ran, 0.001f, 101018},
    };
    GameRig rig;
    rig.Start(MakeMap({}));
    // The state of W after each step, counting from 0: step 3 is skipped with W down, so it stays
    // up; step 4 polls it as pressed, step 5 is skipped and leaves it so, and step 6 finds it
    // held.
    const KeyState wAfter[] = {KeyUp, KeyUp, KeyUp, KeyUp, KeyPressed, KeyPressed, KeyHeld};
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(rig.Pass(s.tick, s.keys), s.result) << "step " << i;
        EXPECT_EQ(rig.game.FrameTime, s.frameTime) << "step " << i;
        EXPECT_EQ(rig.game.LastTick, s.lastTick) << "step " << i;
        // Skipped passes poll no key: W, down during the dropped pass, is
        // first seen pressed at the next pass that runs.
        EXPECT_EQ(rig.game.Input.KeyStates[VK_W], wAfter[i]) << "step " << i;
    }
}

// Elapsed time has to be an unsigned 32-bit subtraction: 0x10 - 0xFFFFFFF0 is 0x20, or 32 ms, and
// 0xFFFFFF00 + 500 wraps to 244 yet still lies 500 ms later. From 1000 to 999 the difference is
// 2^32 - 1 ms, far over the 500 ms limit.
TEST(GameFrame, TickDifferencesWrapModulo2To32) {
    struct Case {
        uint32_t last, now;
        PassResult result;
        float frameTime;
    };
    const Case cases[] = {
        {0xFFFFFFF0u, 0x10, PassResult::Ran, 0.032f},
        {0xFFFFFF00u, 0xFFFFFF00u + 500, PassResult::Ran, 0.5f},
        {1000, 999, PassResult::Skipped, 0},  // a clock going back: a stall
    };
    for (const Case& c : cases) {
        GameRig rig;
        rig.Start(MakeMap({}));
        // Setting LastTick by hand stands in for the first pass, which would only take the tick,
        // so the single pass below is measured from c.last.
        rig.game.LastTick = c.last;
        EXPECT_EQ(rig.Pass(c.now), c.result) << c.last << " -> " << c.now;
        EXPECT_EQ(rig.game.FrameTime, c.frameTime);
        EXPECT_EQ(rig.game.LastTick, c.now);
    }
}

// A clock whose readings advance between two calls.
class QueueClock : public Clock {
  public:
    // Must hold at least one reading before the clock is asked, since front() on an empty deque is
    // undefined.
    std::deque<uint32_t> Readings;
    uint32_t GetTickCount() override {
        uint32_t t = Readings.front();
        // The last reading stays in the queue, so further calls repeat it instead of emptying the
        // deque.
        if (Readings.size() > 1)
            Readings.pop_front();
        return t;
    }
};

// The game is put together by hand because GameRig passes its ReplayInput as the clock, and this
// test needs a clock that moves within a pass. The mouse and keys still come from a ReplayInput.
TEST(GameFrame, LastTickIsTheSecondReading) {
    ReplayInput input;
    QueueClock clock;
    NullDevice device;
    GameWindow window;
    Vimblo3D engine;
    engine.device = &device;
    engine.MouseDevice = &input;
    Game game(engine, clock, input, input, window);
    TempDir folder;
    WriteCompiledMap(folder / "map.vcm", MakeMap({}));
    game.MapPath = folder / "map.vcm";
    game.StartUp(StartUpOptions{.LoadMesh = false, .LoadTextures = false});
    // The queue is still empty up to here, so StartUp must not read the clock. LastTick is set so
    // that the next pass has a start to measure from.
    game.LastTick = 1000;
    clock.Readings = {1010, 1013};
    EXPECT_EQ(game.GameFrame(), PassResult::Ran);
    EXPECT_EQ(game.FrameTime, 0.01f) << "elapsed from the first reading";
    EXPECT_EQ(game.LastTick, 1013u) << "the fresh reading is kept";
    // Measured from 1013, the first reading is 987 ms later, so the pass is dropped. Even then
    // LastTick takes the second reading, 2001, and not the 2000 that the decision was based on.
    clock.Readings = {2000, 2001};
    EXPECT_EQ(game.GameFrame(), PassResult::Skipped);
    EXPECT_EQ(game.LastTick, 2001u);
}

// [SECTION] StartUp and LoadMap

TEST(StartUp, PlayerAndEnemyEntries) {
    EntityRecord stored = Actor(6, 7, 8);
    stored.Placement.Yaw = 45;
    EntityRecord freeEntry = Actor(7, 8, 9, kKindFree);
    freeEntry.Placement.Yaw = 30;
    // The player takes the first free stored entry, keeping its position and yaw, or else a new
    // entry after the stored ones. One more entry is then added past the end: two used entries
    // give player 3 and count 4, while a free entry followed by a used one gives player 1 and
    // count 3. The enemy is entry 2 in each case, even where that is also the player.
    struct Case {
        const char* what;
        std::vector<EntityRecord> entities;
        int16_t player, count;
        Vector3 playerAt, enemyAt;
        float playerYaw;
    };
    const Case cases[] = {
        {"no stored entity", {}, 1, 2, {0, 0, 0}, {0, 0, 0}, 0},
        {"one in use: the player is the enemy", {Actor(3, 4, 5)}, 2, 3, {0, 0, 0}, {0, 0, 0}, 0},
        {"two in use", {Actor(3, 4, 5), stored}, 3, 4, {0, 0, 0}, {6, 7, 8}, 0},
        {"a free entry after them",
         {Actor(3, 4, 5), stored, freeEntry},
         3,
         4,
         {7, 8, 9},
         {6, 7, 8},
         30},
        {"a free entry first", {freeEntry, stored}, 1, 3, {7, 8, 9}, {6, 7, 8}, 30},
    };
    for (const Case& c : cases) {
        GameRig rig;
        rig.Start(MakeMap({}, c.entities));
        EXPECT_EQ(rig.game.PlayerIndex, c.player) << c.what;
        EXPECT_EQ(rig.engine.Scene.EntityCount, c.count) << c.what;
        // Entries are numbered from 1 and slot 0 is a placeholder, so the table is one longer than
        // the count.
        ASSERT_EQ(rig.game.Entity.Entities.size(), size_t(c.count) + 1) << c.what;
        const EntityRecord& p = rig.Player();
        EXPECT_EQ(p.Kind, kKindActor) << c.what;
        EXPECT_EQ(p.Placement.X, c.playerAt.X) << c.what;
        EXPECT_EQ(p.Placement.Z, c.playerAt.Z) << c.what;
        EXPECT_EQ(p.Placement.Yaw, c.playerYaw) << c.what;
        const EntityRecord& enemy = rig.Entry(2);
        EXPECT_EQ(enemy.Kind, kKindActor) << c.what;
        EXPECT_EQ(enemy.Placement.X, c.enemyAt.X) << c.what;
        EXPECT_EQ(enemy.Placement.Y, c.enemyAt.Y) << c.what;
        // Entry 2 and the player have been made actors and stored entries keep their own kind, so
        // only entries added at start-up are checked. With two stored actors the count is 4 and
        // the player is 3, which leaves entry 4 to be free.
        for (int i = 1; i <= c.count; ++i) {
            if (i == 2 || i == c.player)
                continue;
            if (i > int(c.entities.size())) {
                EXPECT_EQ(rig.Entry(i).Kind, kKindFree) << c.what << ": entry " << i;
            }
        }
    }
}

TEST(LoadMap, FillsTheTablesAndSetsTheAmbientLight) {
    GameRig rig;
    CompiledMap map = MakeMap({Floor(0, 0, 1, 1, 0), Floor(0, 0, 2, 2, 1)});
    map.Header.Ambient = 0x00112233;
    map.Header.MeshCount = 7;
    // TextureCount is the highest texture index, not the number of names: 1 goes with two names,
    // at indices 0 and 1.
    map.Header.TextureCount = 1;
    map.TextureNames = {"a.bmp", "b.bmp"};
    map.Buffers[2].TextureIndex = 1;
    // This has to be set before Start, because the map is loaded inside it and must leave the
    // value alone although the header says 7.
    rig.engine.Scene.MeshCount = 1;  // as AddMesh leaves it for the actor mesh
    rig.Start(map);
    EXPECT_EQ(rig.device.RenderStates.at(D3DRS_AMBIENT), 0x00112233u);
    EXPECT_EQ(rig.engine.Scene.MeshCount, 1) << "the engine's count of its meshes, not the file's";
    EXPECT_EQ(rig.engine.Scene.BufferCount, 2);
    EXPECT_EQ(rig.engine.CompiledBuffers.size(), 3u);
    EXPECT_EQ(rig.engine.Textures.size(), 2u);
    EXPECT_EQ(rig.engine.VertexBuffers.size(), 3u);
    EXPECT_EQ(rig.device.LiveVertexBuffers, 1) << "one batch holds every quad";
    // Only the second floor reaches x = 2, so this shows that quad 2 landed in slot 2. Slot 0 is
    // the unused one, which is why two quads make tables of three.
    EXPECT_EQ(rig.engine.CompiledBuffers[2].Corner[2].X, 2);
}

TEST(LoadMap, RefusesATextureIndexOutsideTheTable) {
    // The map has one texture, so 0 is the only valid index. The values tried are just below the
    // table, just past it, and the largest an int16_t can hold.
    for (int16_t bad : {int16_t(-1), int16_t(1), int16_t(32767)}) {
        GameRig rig;
        CompiledMap map = MakeMap({Floor(0, 0, 1, 1, 0), Floor(0, 0, 1, 1, 0)});
        map.Buffers[2].TextureIndex = bad;
        WriteCompiledMap(rig.mapFile, map);
        rig.game.MapPath = rig.mapFile;
        try {
            rig.game.StartUp(StartUpOptions{.LoadMesh = false, .LoadTextures = false});
            ADD_FAILURE() << "TextureIndex " << bad << " accepted";
        } catch (const VimbloError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(rig.mapFile), std::string::npos) << m;
            // The offset is where quad 2's record begins: a 14-byte header, then the 146-byte
            // records of slots 0 and 1, so 14 + 2 * 146 = 306. A change to the file layout changes
            // this number.
            EXPECT_NE(m.find("offset 306"), std::string::npos) << m;
            EXPECT_NE(m.find("quad 2"), std::string::npos) << m;
            EXPECT_NE(m.find(std::to_string(bad)), std::string::npos) << m;
        }
    }
}

// Stored entities holding a value that is not a finite number where the game
// computes with it are refused. Finite values of any size play: the work of a
// pass is bounded (tests/game/StoredEntityTest.cpp).
TEST(LoadMap, RefusesStoredEntitiesThatAreNotFiniteNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas that capture nothing, so the NaN is handed
        // in as an argument instead of being captured.
        void (*spoil)(EntityRecord&, float);
        bool refused;
    } cases[] = {
        {"NaN position", [](EntityRecord& e, float n) { e.Placement.Z = n; }, true},
        {"NaN yaw", [](EntityRecord& e, float n) { e.Placement.Yaw = n; }, true},
        {"infinite velocity",
         [](EntityRecord& e, float) {
             e.Motion.Velocity.X = std::numeric_limits<float>::infinity();
         },
         true},
        {"velocity of 30000", [](EntityRecord& e, float) { e.Motion.Velocity.Y = -30000; }, false},
        {"shot speed of 1e9", [](EntityRecord& e, float) { e.Shot.Speed = 1e9f; }, false},
        // A free entry 2 becomes the player with what it holds, so it counts too.
        {"free entry with a NaN",
         [](EntityRecord& e, float n) {
             e.Kind = kKindFree;
             e.Motion.FireDelay = n;
         },
         true},
        {"fast but possible", [](EntityRecord& e, float) { e.Motion.Velocity.Z = 99; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRig rig;
        CompiledMap map = MakeMap({Floor(-5, -5, 5, 5, 2)}, {Actor(0, 0, 0), Actor(1, 1, 0)});
        // Each case spoils the same entity, so one offset and one entity number fit every refusal.
        // The checks on the message run only when loading throws.
        c.spoil(map.Entities[2], nan);
        WriteCompiledMap(rig.mapFile, map);
        rig.game.MapPath = rig.mapFile;
        try {
            rig.game.StartUp(StartUpOptions{.LoadMesh = false, .LoadTextures = false});
            EXPECT_FALSE(c.refused) << "accepted";
        } catch (const VimbloError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            std::string m = e.what();
            EXPECT_NE(m.find(rig.mapFile), std::string::npos) << m;
            // Entity 2 of a one-quad map: 14 + 2 * 146 + 2 * 79.
            EXPECT_NE(m.find("offset 464"), std::string::npos) << m;
            EXPECT_NE(m.find("entity 2"), std::string::npos) << m;
        }
    }
}

TEST(LoadMap, TexturesComeFromDataUnderTheProgramFolder) {
    TempDir folder;
    std::filesystem::create_directories(folder / "Data");
    // Four pixels of four bytes each, hence 16 bytes.
    WritePng(folder / "Data/grass.png", 2, 2, std::vector<uint8_t>(16, 200));
    std::filesystem::create_directories(folder / "Data/dir.png");  // not a bitmap
    // The probe's files: a decoder that read every format crashed on the first
    // and never ended on the second.
    folder.Write("Data/stone.bmp", test::Ppm16());
    folder.Write("Data/sky.bmp", test::CutShortHdr());

    struct Case {
        std::vector<std::string> names;
        // Otherwise a part of the expected message. In the table below, / binds tighter than +, so
        // folder / "Data/stone.bmp" is a full path string before it is joined to the text around
        // it.
        std::string error;  // empty: loads
    };
    const Case cases[] = {
        {{"grass.png", "grass.png"}, ""},
        {{"grass.png", "missing.png"}, "texture 1 \"missing.png\""},
        {{""}, "texture 0 has an empty name"},
        {{"dir.png"}, "texture 0 \"dir.png\""},
        {{"grass.png", "stone.bmp"},
         "texture 1 \"stone.bmp\": " + folder / "Data/stone.bmp: a PNM (PBM, PGM or PPM) image"},
        {{"sky.bmp", "grass.png"},
         "texture 0 \"sky.bmp\": " + folder / "Data/sky.bmp: a Radiance HDR image, which the kit"},
    };
    for (const Case& c : cases) {
        GameRig rig;
        rig.engine.ProgramFolder = folder.Path();
        CompiledMap map = MakeMap({Floor(0, 0, 1, 1, 0)});
        map.Header.TextureCount = int16_t(c.names.size() - 1);
        map.TextureNames = c.names;
        WriteCompiledMap(rig.mapFile, map);
        rig.game.MapPath = rig.mapFile;
        const StartUpOptions withTextures{.LoadMesh = false, .LoadTextures = true};
        if (c.error.empty()) {
            rig.game.StartUp(withTextures);
            // A repeated name is not shared: two grass.png entries make two live textures.
            EXPECT_EQ(rig.device.LiveTextures, int(c.names.size()));
            for (TextureHandle t : rig.engine.Textures)
                EXPECT_NE(t, 0u);
            // Another map in the same game: the textures it replaces go.
            map.Header.TextureCount = 0;
            map.TextureNames = {"grass.png"};
            WriteCompiledMap(rig.mapFile, map);
            rig.game.LoadMap(rig.mapFile);
            // Had the two earlier textures stayed alive, this count would be 3.
            EXPECT_EQ(rig.device.LiveTextures, 1);
            continue;
        }
        try {
            rig.game.StartUp(withTextures);
            ADD_FAILURE() << c.error;
        } catch (const VimbloError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(rig.mapFile), std::string::npos) << m;
            EXPECT_NE(m.find(c.error), std::string::npos) << m;
        }
        // In the rows that start with grass.png and then fail, a texture has already been made
        // when the error is found, so loading has to release it before throwing.
        EXPECT_EQ(rig.device.LiveTextures, 0) << "textures made before the failure are released";
        EXPECT_EQ(rig.engine.Scene.BufferCount, 0) << "nothing installed";
    }
}

TEST(LoadMap, MissingOrShortFileNamesTheFile) {
    GameRig rig;
    // Nothing has written the map file yet, so this StartUp fails on opening it. The same game is
    // then used again below, so a failed load must leave it able to try another.
    rig.game.MapPath = rig.mapFile;
    EXPECT_THROW(rig.game.StartUp(StartUpOptions{.LoadMesh = false, .LoadTextures = false}),
                 VimbloError);
    std::vector<uint8_t> bytes = SerializeCompiledMap(MakeMap({Floor(0, 0, 1, 1, 0)}));
    // The 14-byte header survives but the first 146-byte buffer record is cut off, so the failure
    // comes in the middle of the table and not at the header.
    bytes.resize(100);
    WriteFileAtomically(rig.mapFile, bytes);
    try {
        rig.game.LoadMap(rig.mapFile);
        ADD_FAILURE() << "short file accepted";
    } catch (const VimbloError& e) {
        EXPECT_NE(std::string(e.what()).find(rig.mapFile), std::string::npos);
    }
}

// [SECTION] The player's steps: keys, shots, the camera, jumps

// The player steps, seen on a map without quads: the player floats in the
// open, falling, which does not affect its horizontal velocity.
class PlayerSteps : public ::testing::Test {
  protected:
    GameRig rig;
    uint32_t tick = 1000;
    void SetUp() override {
        rig.Start(MakeMap({}));
        rig.Pass(tick);  // the first pass only takes the tick
    }
    // Moves this fixture's own tick on by ms first, so passes are spaced evenly however many a
    // test has made. Calling rig.Run here would mix in the rig's separate clock, which starts at
    // 100000.
    PassResult Pass(const std::string& keys, int32_t dx = 0, int32_t dy = 0, uint32_t ms = 20) {
        tick += ms;
        return rig.Pass(tick, keys, dx, dy);
    }
};

// Each key adds its own velocity and the sum is not scaled back, so W and D together give 7 on
// both axes, about 9.9 along the diagonal.
TEST_F(PlayerSteps, MovementKeysActWhenHeldAndAddUp) {
    struct Case {
        const char* keys;
        float vx, vy;
    };
    const Case cases[] = {
        {"W", 0, -7}, {"S", -0.0000185751f, 7}, {"A", 7, 0.0000185751f},
        {"D", -7, 0}, {"W,D", -7, -7},          {"W,S", -0.0000185751f, 0},
    };
    for (const Case& c : cases) {
        // Together with the release that ends the previous case this makes two passes with the
        // keys up. A key needs both before it reads as pressed again, and D and W each appear in
        // neighbouring cases.
        Pass("-");
        Pass(c.keys);
        EXPECT_EQ(rig.Player().Motion.Velocity.X, 0) << c.keys << ": pressed, not yet held";
        EXPECT_EQ(rig.Player().Motion.Velocity.Y, 0) << c.keys;
        Pass(c.keys);
        // The tolerance is smaller than 0.0000185751, so the tiny sideways part that S adds is
        // checked too: an exact 0 would fail.
        EXPECT_NEAR(rig.Player().Motion.Velocity.X, c.vx, 1e-5) << c.keys;
        EXPECT_NEAR(rig.Player().Motion.Velocity.Y, c.vy, 1e-5) << c.keys;
        Pass("-");
        EXPECT_EQ(rig.Player().Motion.Velocity.X, 0) << c.keys << ": stops at once";
    }
}

// A second poll in the same pass would already turn a pressed key into a held one, so finding
// pressed after the first pass and held after the second proves a single poll.
TEST_F(PlayerSteps, EachKeyIsPolledOncePerPass) {
    const char* all = "W,S,A,D,Tab,Space,Shift";
    const uint8_t keys[] = {VK_W, VK_S, VK_A, VK_D, VK_TAB, VK_SPACE, VK_SHIFT};
    Pass(all);
    for (uint8_t k : keys)
        EXPECT_EQ(rig.game.Input.KeyStates[k], KeyPressed) << int(k);
    Pass(all);
    for (uint8_t k : keys)
        EXPECT_EQ(rig.game.Input.KeyStates[k], KeyHeld) << int(k);
    EXPECT_EQ(rig.game.Input.KeyStates[VK_ESCAPE], KeyUp);
}

TEST_F(PlayerSteps, EscapeEndsThePassAtOnce) {
    Pass("W");
    Pass("W");
    CameraRecord camera = rig.game.Camera;
    float y = rig.Player().Placement.Y;
    EXPECT_EQ(Pass("Escape,W", 100), PassResult::Exit);
    // The camera still shows where the player stood before its last move, so building it again
    // would have changed Y.
    EXPECT_EQ(rig.game.Camera.Y, camera.Y) << "no camera built";
    EXPECT_EQ(rig.Player().Placement.Y, y) << "no movement";
    EXPECT_EQ(rig.Player().Placement.Yaw, 0) << "no mouse look";
    EXPECT_EQ(rig.game.Input.KeyStates[VK_W], KeyHeld) << "the keys after Escape are not polled";
    EXPECT_EQ(Pass("Escape"), PassResult::Ran) << "held, not pressed";
}

TEST_F(PlayerSteps, TabMinimisesOnThePress) {
    // Down again right after the release poll reads held, not pressed.
    const char* keys[] = {"Tab", "Tab", "Tab", "-", "Tab", "-", "-", "Tab"};
    // The count rises at pass 0, stays through the hold and through the early press at pass 4, and
    // rises again at pass 7, after two passes with Tab up.
    const int minimised[] = {1, 1, 1, 1, 1, 1, 1, 2};
    for (size_t i = 0; i < std::size(keys); ++i) {
        Pass(keys[i]);
        EXPECT_EQ(rig.window.Minimised, minimised[i]) << "pass " << i;
    }
}

TEST_F(PlayerSteps, ShiftFiresWhenHeldAndTheDelayHasRunOut) {
    // 50 ms passes: the delay of 0.1 runs out after two actor updates.
    Pass("Shift", 0, 0, 50);
    Pass("-", 0, 0, 50);
    Pass("-", 0, 0, 50);
    EXPECT_EQ(rig.Player().Motion.FireDelay, 0) << "a one-pass tap fires nothing";
    EXPECT_EQ(rig.engine.Scene.EntityCount, 2);
    // Pass 0 only presses the key. Pass 1 fires, setting the delay to 0.1, and the actor update in
    // the same pass takes off 0.05. Pass 2 finds 0.05 left, so it does not fire but brings the
    // delay to 0, and pass 3 fires again.
    const float delayAfter[] = {0, 0.05f, 0, 0.05f, 0, 0.05f};
    for (size_t i = 0; i < std::size(delayAfter); ++i) {
        Pass("Shift", 0, 0, 50);
        EXPECT_EQ(rig.Player().Motion.FireDelay, delayAfter[i]) << "pass " << i;
    }
    // Passes 1, 3 and 5 each fire, yet the table grows only from 2 to 3, because each later shot
    // reuses entry 3.
    EXPECT_EQ(rig.engine.Scene.EntityCount, 3) << "instant shots free their entry";
    EXPECT_EQ(rig.Entry(3).Kind, kKindFree);
}

TEST_F(PlayerSteps, CameraTrailsThePlayerByOnePass) {
    // Mouse motion counts half a degree per unit, so 180 units turn the player by 90.
    Pass("-", 180, 0);  // 90 degrees of yaw
    EXPECT_EQ(rig.Player().Placement.Yaw, 90);
    EXPECT_EQ(rig.game.Camera.Yaw, 0) << "built before the mouse look";
    EXPECT_EQ(rig.game.Camera.YawRad, 0);
    float z = rig.Player().Placement.Z;
    Pass("-");
    EXPECT_EQ(rig.game.Camera.Yaw, 90);
    EXPECT_FLOAT_EQ(rig.game.Camera.YawRad, 90 / 57.295776f) << "derived by the entity pass";
    // z grows downwards, so subtracting 2 puts the camera above the player.
    EXPECT_FLOAT_EQ(rig.game.Camera.Z, z - 2) << "from the position before this pass's move";
    EXPECT_NE(rig.Player().Placement.Z, z) << "the player fell on in this pass";
}

// Jumping needs ground: the player starts 1.55 above a floor.
TEST(PlayerJump, SpaceJumpsOnceAtThePressAndOnlyFromTheGround) {
    GameRig rig;
    rig.Start(MakeMap({Floor(-50, -50, 50, 50, 1.55f)}));
    uint32_t tick = 1000;
    auto pass = [&](const char* keys) { return rig.Pass(tick += 20, keys); };
    rig.Pass(tick);
    // These passes let the player settle on the floor, since a jump needs StandingOn to name a
    // quad, here quad 1.
    for (int i = 0; i < 10; ++i)
        pass("-");
    ASSERT_EQ(rig.Player().Placement.StandingOn, 1);
    pass("Space");
    // Gravity adds 0.2 in a 20 ms pass, a rate of 10 per second, and acts in the same pass as the
    // jump, so -5 is not seen from outside.
    EXPECT_FLOAT_EQ(rig.Player().Motion.Velocity.Z, -5 + 0.2f) << "the jump, then gravity";
    EXPECT_EQ(rig.Player().Placement.StandingOn, 0);
    bool landed = false;
    for (int i = 0; i < 100; ++i) {
        pass("Space");  // held: never jumps again
        // A second jump would bring the velocity back to -4.8, below this bound of -4.7, while the
        // first held pass already stands at -4.6. At that rate the fall speed is back to 5 after
        // about 50 passes, so 100 leave time to land.
        EXPECT_GT(rig.Player().Motion.Velocity.Z, -4.8f + 0.1f);
        if (rig.Player().Placement.StandingOn != 0)
            landed = true;
    }
    EXPECT_TRUE(landed);
    // In the air a fresh press does nothing.
    pass("-");
    pass("-");
    // Height alone is not enough: the old StandingOn would still name the floor, so it is cleared
    // as the player is lifted well above it.
    rig.Player().Placement.StandingOn = 0;
    rig.Player().Placement.Z = -20;
    pass("Space");
    // Landing does not clear the fall speed, so about 5 is still there. A jump would have replaced
    // it with -4.8.
    EXPECT_GT(rig.Player().Motion.Velocity.Z, 4.9f);
}

}  // namespace
}  // namespace vimblo

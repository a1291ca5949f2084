// vimblo validate and the game agree on every map: seeded random maps and
// mutations of them (counts at their limits, full entity tables, values that
// are not finite numbers, missing and cut-short bitmaps, damaged bytes), each
// through `vimblo validate` and through the game's start-up (mesh and
// textures loaded on a null device) and a few hundred passes, give the same
// verdict. And a compile warns exactly when validate refuses what it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "engine/modVimblo3D.h"
#include "game/ReplayScript.h"
#include "game/modGame.h"
#include "platform/NullDevice.h"
#include "records/FileIO.h"
#include "records/Packing.h"
#include "tests/tools/ToolSupport.h"

namespace vimblo {
namespace {

using namespace tooltest;
namespace fs = std::filesystem;

// A program folder of its own: the program's Data/ and a bitmap cut short.
class Folder {
  public:
    // Copies the program's Data so that validate and the game read the same bitmaps, including the
    // damaged one added here, without touching the built program's folder.
    Folder() {
        fs::create_directories(dir_ / "Data");
        for (const auto& f : fs::directory_iterator(ProgramData()))
            fs::copy_file(f.path(), dir_ / ("Data/" + f.path().filename().string()));
        // The length is given because the literal starts with a zero byte; without it the string
        // would be empty.
        dir_.Write("Data/cut.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\4\0\4\0\30\0\1\2", 20));
    }
    const TempDir& Dir() const { return dir_; }
    std::string Path() const { return dir_.Path(); }

  private:
    TempDir dir_;
};

// The game on the map at `path`: its full start-up, then `passes` passes of
// walking, turning, jumping and firing. Empty when it ran, else its error.
std::string PlayGame(const Folder& folder, const std::string& path, int passes) {
    // One input object serves as the engine's mouse and as all three inputs of the game, so a
    // single Apply feeds them together. The locals are destroyed in reverse order, so the game
    // goes before the engine, device and input it was given.
    ReplayInput input;
    NullDevice device;
    GameWindow window;
    Vimblo3D engine;
    engine.device = &device;
    engine.MouseDevice = &input;
    engine.ProgramFolder = folder.Path();
    Game game(engine, input, input, input, window);
    game.MapPath = path;
    // Start-up and passes share one try block, so a map refused while loading and one that fails
    // during play both count as refused.
    try {
        game.StartUp();
        // Includes a step of 0, where no time passes, and one of 600 ms, far longer than a usual
        // frame.
        const uint32_t steps[] = {16, 20, 0, 33, 600, 7, 41};
        const uint8_t keys[] = {0, 0x02, 0x82, 0x48, 0x90, 0x84, 0x0A};  // bits of kReplayKeys
        ReplayLine line;
        line.Tick = 1000;
        for (int p = 0; p < passes; ++p) {
            line.Tick += steps[p % 7];
            // Keys are held for five passes before they change: passes 0 to 4 use entry 0, passes
            // 5 to 9 entry 1, and after 35 passes the cycle starts again.
            line.Keys = keys[(p / 5) % 7];
            line.DX = (p % 11) - 5;
            line.DY = (p % 5) - 2;
            input.Apply(line);
            game.GameFrame();
        }
    } catch (const VimbloError& e) {
        return e.what();
    } catch (const std::exception& e) {
        // Any other exception fails the test at once. Its text is still returned, so the caller
        // counts the map as refused.
        ADD_FAILURE() << path << ": the game failed with no error of its own: " << e.what();
        return e.what();
    }
    return "";
}

// Values as a fuzzer would pick them: mostly small, sometimes huge, zero, or
// not a finite number.
float Value(std::mt19937& rng, float scale = 5) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One draw from 0 to 99 decides the class: 3 in 100 NaN, 2 infinite, 4 huge, 6 zero and 85
    // ordinary. For example, pick 5 gives -1e30 and pick 8 gives 3e38, close to the largest float.
    int pick = int(rng() % 100);
    if (pick < 3)
        return nan;
    if (pick < 5)
        return pick == 3 ? inf : -inf;
    if (pick < 9)
        return (pick % 2 ? -1 : 1) * (pick < 7 ? 1e30f : 3e38f);
    if (pick < 15)
        return 0;
    return std::uniform_real_distribution<float>(-scale, scale)(rng);
}

// Calls Value for one number in 40, and 15 in 100 of those come out special, so about one number
// in 267 is odd. A map holds dozens of numbers; a higher rate would get nearly all maps refused
// and leave few to play.
float SmallValue(std::mt19937& rng, float scale = 5) {
    return rng() % 40 == 0 ? Value(rng, scale)
                           : std::uniform_real_distribution<float>(-scale, scale)(rng);
}

EntityRecord RandomEntity(std::mt19937& rng) {
    // The actor kind is listed twice and so comes up in two draws of five.
    const uint8_t kinds[] = {kKindFree, kKindProjectile, kKindActor, kKindActor, 7};
    EntityRecord e;
    e.Kind = kinds[rng() % 5];
    CameraRecord& p = e.Placement;
    p.X = SmallValue(rng, 10);
    p.Y = SmallValue(rng, 10);
    p.Z = SmallValue(rng, 3);
    p.Yaw = SmallValue(rng, 360);
    p.Pitch = SmallValue(rng, 90);
    e.Shot.Speed = rng() % 3 == 0 ? SmallValue(rng, 50) : 0;
    e.Motion.FireDelay = SmallValue(rng, 1);
    // Braces evaluate their elements from left to right, so the three draws land in X, Y and Z in
    // that order whatever the compiler.
    e.Motion.Velocity = Vector3{SmallValue(rng), SmallValue(rng), SmallValue(rng)};
    return e;
}

// Builds a map that is mostly playable, with a modest chance of a bad texture name, a bad texture
// index or an odd number. It may have no quads and no stored entities at all.
CompiledMap RandomMap(std::mt19937& rng) {
    std::vector<CompiledBuffer> quads;
    int count = int(rng() % 6);
    for (int i = 0; i < count; ++i) {
        float x = SmallValue(rng, 10), y = SmallValue(rng, 10), z = SmallValue(rng, 4);
        // At least 1 for an ordinary draw, so that floors and walls have some area.
        float w = 1 + std::fabs(SmallValue(rng, 20));
        switch (rng() % 4) {
            case 0:
            case 1:
                quads.push_back(Floor(x - w, y - w, x + w, y + w, z));
                break;
            // An upright wall: all four corners share the same x.
            case 2:
                quads.push_back(Quad({x, y - w, z - w}, {x, y + w, z - w}, {x, y + w, z + w},
                                     {x, y - w, z + w}));
                break;
            default:  // corners anywhere, degenerate ones included
                quads.push_back(Quad({Value(rng), Value(rng), Value(rng)}, {x, y, z}, {x, y, z},
                                     {Value(rng), y, Value(rng)}));
        }
    }
    std::vector<EntityRecord> entities;
    int stored = int(rng() % 7);
    for (int i = 0; i < stored; ++i)
        entities.push_back(RandomEntity(rng));
    CompiledMap m = Map(quads, entities);
    const char* names[] = {"stone.bmp", "wood.bmp", "grass.bmp", "", "missing.bmp", "cut.tga"};
    // The highest texture index, which is what the header stores, so the loop below writes top + 1
    // names. Each has 9 chances in 12 of being one of the first three; the rest are empty, missing
    // or cut short.
    int top = int(rng() % 4);
    m.Header.TextureCount = int16_t(top);
    m.TextureNames.clear();
    for (int t = 0; t <= top; ++t)
        m.TextureNames.push_back(names[rng() % 12 < 9 ? rng() % 3 : 3 + rng() % 3]);
    for (size_t i = 1; i < m.Buffers.size(); ++i) {
        // Pick 0 gives -1 and pick 1 gives top + 1, the nearest values outside the range. Others
        // stay inside: with top 3, pick 7 gives 7 % 4 = 3. Entry 0 is left alone, as quads count
        // from 1.
        int pick = int(rng() % 20);
        m.Buffers[i].TextureIndex = int16_t(pick == 0   ? -1
                                            : pick == 1 ? top + 1
                                                        : pick % (top + 1));
    }
    return m;
}

// Bytes of `map` with one to three damages: a header count set near its
// limits, a byte flipped, a float of the entities made huge or not a number,
// the file cut short or lengthened.
std::vector<uint8_t> Mutate(std::mt19937& rng, const CompiledMap& map) {
    std::vector<uint8_t> b = SerializeCompiledMap(map);
    // The entity table begins after the header and all quad records, entry 0 included. It is
    // worked out from the undamaged map and does not follow later changes of length.
    const size_t entities = kMapHeaderSize + map.Buffers.size() * kCompiledBufferSize;
    int damages = 1 + int(rng() % 3);
    // A cut may leave no bytes at all, and the remainders by b.size() below would then divide by
    // zero.
    for (int d = 0; d < damages && !b.empty(); ++d) {
        switch (rng() % 5) {
            case 0: {
                const int16_t near[] = {-1, 0, 1, 2, 32767, -32768};
                // Picks one of three 16-bit header fields, at bytes 4, 6 and 8. Half the time the
                // field gets a limit value, otherwise its own value moved by -1, 0 or 1.
                size_t field = 4 + 2 * (rng() % 3);
                int16_t v =
                    rng() % 2 ? near[rng() % 6]
                              : int16_t(int16_t(b[field] | b[field + 1] << 8) + int(rng() % 3) - 1);
                b[field] = uint8_t(v);
                b[field + 1] = uint8_t(uint16_t(v) >> 8);
                break;
            }
            case 1:
                // The mask is between 1 and 255, never 0, so the byte really changes.
                b[rng() % b.size()] ^= uint8_t(1 + rng() % 255);
                break;
            case 2:
                // Needs room for entries 0 and 1. With 79-byte records that leaves at least (79 -
                // 5) / 4 = 18 places to choose from, so the remainder below has a divisor above
                // zero.
                if (b.size() >= entities + kEntityRecordSize * 2) {
                    // NaN, plus and minus infinity, and the largest finite float, as bit patterns.
                    const uint32_t bits[] = {0x7FC00000, 0x7F800000, 0xFF800000, 0x7F7FFFFF};
                    size_t at = entities + kEntityRecordSize + 1 +
                                4 * (rng() % ((b.size() - entities - kEntityRecordSize - 5) / 4));
                    uint32_t v = bits[rng() % 4];
                    for (int k = 0; k < 4; ++k)
                        b[at + size_t(k)] = uint8_t(v >> (8 * k));
                }
                break;
            case 3:
                // The new length is between 0 and one less than the old, so the file does get
                // shorter.
                b.resize(rng() % b.size());
                break;
            default:
                b.resize(b.size() + 1 + rng() % 8, uint8_t(rng()));
        }
    }
    return b;
}

struct Sample {
    std::string what;
    std::vector<uint8_t> bytes;
    // 300 for the small maps but 20 for the full tables, where one pass has over 32 000 entries to
    // go through.
    int passes;
};

TEST(ValidateAgreesWithTheGame, OnRandomMutatedAndFullTableMaps) {
    Folder folder;
    std::vector<Sample> samples;
    // A fixed seed makes a failure repeatable. The samples share one generator, so one more draw
    // anywhere changes the maps that follow.
    std::mt19937 rng(20261224);
    for (int i = 0; i < 120; ++i)
        samples.push_back(
            {"random map " + std::to_string(i), SerializeCompiledMap(RandomMap(rng)), 300});
    for (int i = 0; i < 80; ++i) {
        CompiledMap base = RandomMap(rng);
        samples.push_back({"mutated map " + std::to_string(i), Mutate(rng, base), 300});
    }
    // Entity tables at the 16-bit count, with no, one and two free entries.
    for (int stored : {32765, 32766, 32767}) {
        for (const std::vector<int>& freeEntries :
             {std::vector<int>{}, std::vector<int>{5}, std::vector<int>{5, 9}}) {
            std::vector<EntityRecord> entities(size_t(stored), Entity(7, 0, 0, 0));
            // Free entries are numbered from 1 as in the map, hence f - 1 for the vector. No
            // verdict is written down for these tables; the two sides only have to agree.
            for (int f : freeEntries)
                entities[size_t(f - 1)].Kind = kKindFree;
            samples.push_back({std::to_string(stored) + " entities, " +
                                   std::to_string(freeEntries.size()) + " free",
                               SerializeCompiledMap(Map({StartFloor()}, entities)), 20});
        }
    }

    // Every map through validate in one shell loop, one exit code a line.
    std::string loop;
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::string path = folder.Dir() / ("m" + std::to_string(i) + ".vcm");
        WriteFileAtomically(path, samples[i].bytes);
        // Only the exit code is printed, so line i of the output belongs to sample i.
        loop += Vimblo() + " validate " + Sh(path) + " --data " + Sh(folder.Dir() / "Data") +
                " >/dev/null; echo $?\n";
    }
    folder.Dir().Write("validate-all.sh", loop);
    Outcome all = Shell(folder.Dir(), "sh " + Sh(folder.Dir() / "validate-all.sh"));
    std::vector<std::string> codes = Lines(all.out);
    // Codes are matched to samples by position, so a missing line would shift the verdicts after
    // it.
    ASSERT_EQ(codes.size(), samples.size()) << all.err;

    int refused = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].what);
        const std::string path = folder.Dir() / ("m" + std::to_string(i) + ".vcm");
        std::string error = PlayGame(folder, path, samples[i].passes);
        const bool validateOk = codes[i] == "0";
        // A crash would give some other code, which must not pass as a refusal.
        ASSERT_TRUE(codes[i] == "0" || codes[i] == "1") << codes[i];
        if (validateOk != error.empty()) {
            // The loop threw validate's text away, so it is run again here to show both sides of
            // the disagreement.
            Outcome v = Shell(folder.Dir(), Vimblo() + " validate " + Sh(path) + " --data " +
                                                Sh(folder.Dir() / "Data"));
            ADD_FAILURE() << "validate says " << v.out << "the game says: " << error;
        }
        refused += error.empty() ? 0 : 1;
    }
    // Both verdicts are well represented.
    EXPECT_GT(refused, int(samples.size()) / 5);
    // With 209 samples, between 42 and 166 must be refused. Otherwise a validate that gives one
    // answer to everything could nearly pass.
    EXPECT_LT(refused, int(samples.size()) * 4 / 5);
}

// ---- compile ---------------------------------------------------------------------

TEST(CompileWarnsExactlyWhenValidateRefuses, OnRandomEditorMaps) {
    TempDir dir;
    // Slots 0 and 3 name bitmaps that load, slot 1 is empty and slot 2 names a missing file, which
    // is why the draw of TextureIndex below favours 0 and 3.
    WriteTextureLibrary(dir / "lib.cfg",
                        TextureLibrary{{"stone.bmp", "", "missing.bmp", "wood.bmp"}});
    std::mt19937 rng(1224);
    int warned = 0;
    const int cases = 60;
    for (int c = 0; c < cases; ++c) {
        SCOPED_TRACE(c);
        EditorMap level;
        level.Header.Ambient = 0x00FFFFFF;
        int buffers = 1 + int(rng() % 4);
        level.Header.BufferCount = int16_t(buffers);
        for (int i = 0; i < buffers; ++i) {
            BufferRecord& b = level.Buffers[size_t(i)];
            float z = SmallValue(rng, 3);
            b.Vertex = {Vector3{-9, -9, z}, Vector3{-9, 9, z}, Vector3{9, 9, z}, Vector3{9, -9, z}};
            b.InUse = kTrue;
            // Mostly the slots whose bitmaps load.
            b.TextureIndex = int16_t(rng() % 5 < 3 ? (rng() % 2) * 3 : rng() % 4);
        }
        int entities = int(rng() % 5);
        level.Header.EntityCount = int16_t(entities);
        for (int i = 0; i < entities; ++i)
            level.Entities[size_t(i)] = RandomEntity(rng);
        WriteEditorMap(dir / "in.vem", level);

        Outcome compile = Shell(dir, Vimblo() + " compile " + Sh(dir / "in.vem") + " " +
                                         Sh(dir / "out.vcm") + " --library " + Sh(dir / "lib.cfg"));
        // A map the game would refuse is still written and still exits with 0; only the warning on
        // stderr tells them apart.
        ASSERT_EQ(compile.exitCode, 0) << compile.err;
        ASSERT_EQ(Lines(compile.out).size(), 19u);
        const bool warning = compile.err.find("warning:") != std::string::npos;
        // Runs without --data, as the compile did, so both look for bitmaps in the same default
        // place.
        Outcome validate = Shell(dir, Vimblo() + " validate " + Sh(dir / "out.vcm"));
        EXPECT_EQ(warning, validate.exitCode == 1)
            << "compile: " << compile.err << "validate: " << validate.out;
        warned += warning ? 1 : 0;
    }
    EXPECT_GT(warned, cases / 5);
    // Of 60 levels, 13 to 47 must warn, so that both sides of the equivalence are exercised.
    EXPECT_LT(warned, cases * 4 / 5);
}

}  // namespace
}  // namespace vimblo

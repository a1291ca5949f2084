#include "tools/make-assets/Stress.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "records/Error.h"
#include "tools/make-assets/Bitmaps.h"
#include "tools/make-assets/LevelBuild.h"
#include "tools/make-assets/Random.h"

namespace vimblo {

namespace {

constexpr float kTile = 2.0f;
constexpr float kFloorZ = 2.0f, kRaisedZ = 1.0f, kWallTop = kFloorZ - 3.0f;

}  // namespace

CompiledMap StressMap(int quads) {
    if (quads < 1 || quads > 32767) {
        throw VimbloError("stress map size " + std::to_string(quads) + " outside 1..32767");
    }
    SeededRandom rng(0x5EED0000u + uint64_t(quads));
    // Each tile brings about 1.4 quads (its floor and two edges walled one
    // time in five), so a square of this width holds about the count.
    const int width = std::max(1, int(std::ceil(std::sqrt(quads / 1.4))));
    const int rows = (int(std::ceil(quads / 1.4)) + width - 1) / width;
    const float x0 = float(-width) * kTile / 2, y0 = float(-rows) * kTile / 2;

    std::vector<BufferRecord> buffers;
    buffers.reserve(size_t(quads));
    int16_t slot = kSlotStone;
    int run = 0;
    auto add = [&](BufferRecord b) {
        if (int(buffers.size()) >= quads)
            return;
        // Textures change in runs, as neighbouring quads of a real level share them.
        if (run-- <= 0) {
            slot = int16_t(rng.Below(kLevelSlotCount));
            run = 8 + rng.Below(24);
        }
        b.TextureIndex = slot;
        buffers.push_back(b);
    };
    for (int t = 0; int(buffers.size()) < quads; ++t) {
        const int i = t % width, j = t / width;
        const float x = x0 + float(i) * kTile, y = y0 + float(j) * kTile;
        add(FloorQuad(x, x + kTile, y, y + kTile, rng.Below(8) == 0 ? kRaisedZ : kFloorZ, 0));
        if (rng.Below(5) == 0)
            add(WallQuad(x, y, x + kTile, y, kWallTop, kFloorZ, 0));
        if (rng.Below(5) == 0)
            add(WallQuad(x, y, x, y + kTile, kWallTop, kFloorZ, 0));
    }

    TextureLibrary library;
    for (const char* name : kLevelTextureNames)
        library.Names.push_back(name);
    MapHeader header;
    header.Ambient = 0x00FFFFFF;
    const std::vector<EntityRecord> actors = {StoredActor(-3, -3, kFloorZ - 1.6f, 0),
                                              StoredActor(3, -3, kFloorZ - 1.6f, 0)};
    return CompileLevel(header, buffers, actors, library);
}

std::string StressScript(int lines) {
    if (lines < 0)
        throw VimbloError("a script cannot have " + std::to_string(lines) + " lines");
    SeededRandom rng(0x5C819700u);
    // Spells of one activity each: keys held and mouse motion per pass. Each
    // is followed by its reverse for as long (keys and motion undone), so the
    // player wanders about the middle of the field instead of leaving it.
    struct Spell {
        const char* Keys;
        const char* Reverse;
        int Dx, Dy;
    };
    const Spell spells[] = {
        {"W", "S", 0, 0},
        {"W", "S", 6, 0},
        {"W", "S", -6, 0},
        {"A", "D", 0, 0},
        {"W,D", "S,A", 0, 0},
        {"-", "-", 10, 1},
        {"W,Space", "S,Space", 0, 0},
        {"Shift", "Shift", 4, 0},
        {"W,Shift", "S,Shift", 3, -1},
        {"-", "-", 0, 0},
    };
    // Every spell comes once per round, in a seeded order, so even a short
    // script walks, turns, strafes, jumps and fires.
    constexpr int kSpells = int(std::size(spells));
    int order[kSpells];
    for (int i = 0; i < kSpells; ++i)
        order[i] = i;
    std::string out;
    uint32_t tick = 1000;  // the first pass finds far more than 500 ms and is skipped
    int next = kSpells, length = 0, played = 0;
    const Spell* spell = &spells[0];
    for (int n = 0; n < lines; ++n) {
        if (played == 2 * length) {
            if (next == kSpells) {
                for (int i = kSpells - 1; i > 0; --i)
                    std::swap(order[i], order[rng.Below(i + 1)]);
                next = 0;
            }
            spell = &spells[order[next++]];
            length = 10 + rng.Below(40);
            played = 0;
        }
        const bool back = played++ >= length;
        const int sign = back ? -1 : 1;
        out += std::to_string(tick) + " " + (back ? spell->Reverse : spell->Keys) + " " +
               std::to_string(sign * spell->Dx) + " " + std::to_string(sign * spell->Dy) + "\n";
        tick += 15 + uint32_t(rng.Below(3));
    }
    return out;
}

CompiledMap FastShotsMap() {
    SeededRandom rng(0xFA57);
    CompiledMap map;
    map.Header.Ambient = 0x00FFFFFF;
    map.Buffers.push_back(CompiledBuffer{});
    auto floor = [&](float half, float z) {
        CompiledBuffer q;
        q.Corner = {Vector3{-half, -half, z}, Vector3{half, -half, z}, Vector3{half, half, z},
                    Vector3{-half, half, z}};
        for (size_t k = 0; k < 4; ++k)
            q.Vertex[k].Pos = Vector3{-q.Corner[k].X, -q.Corner[k].Z, -q.Corner[k].Y};
        map.Buffers.push_back(q);
    };
    for (int i = 0; i < 50; ++i)
        floor(1e30f, float(3 + i));
    for (int i = 0; i < 50; ++i)
        floor(1e15f, float(3 + i));
    // The player's start (a free entry) and the enemy, then the shots.
    map.Entities.resize(3);
    map.Entities[2].Kind = kKindActor;
    map.Entities[2].Placement.X = 5;
    for (int i = 0; i < 10; ++i) {
        EntityRecord e;
        e.Kind = kKindProjectile;
        e.Shot.Speed = 1e30f;
        e.Placement.Yaw = float(rng.Range(0, 360));
        e.Placement.Pitch = i % 2 == 0 ? 0.0f : float(rng.Range(1, 60));
        map.Entities.push_back(e);
    }
    map.Header.BufferCount = int16_t(map.Buffers.size() - 1);
    map.Header.EntityCount = int16_t(map.Entities.size() - 1);
    map.TextureNames = {"stone.bmp"};
    return map;
}

}  // namespace vimblo

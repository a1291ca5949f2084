// Large generated maps and input scripts for benchmarks of the game's passes.
#pragma once

#include <string>

#include "records/MapFiles.h"

namespace vimblo {

// A seeded field of 2 x 2 floor tiles at z = 2 around the origin, about one
// tile edge in five walled (2 wide, 3 high), about one tile in eight raised
// to z = 1 as a step, textures in runs, and two stored actors: exactly
// `quads` quads (1..32767).
CompiledMap StressMap(int quads);

// The map of a pass whose cost once had no bound: 100 floors far larger
// than any level, which every query has to test (half of them with corners
// so far out that their normals overflow, half of them stacked 1 apart from
// 3 below the origin), the player's start and the enemy, and 10 stored
// projectiles of speed 1e30 at the origin, level or climbing in seeded
// directions.
CompiledMap FastShotsMap();

// `lines` passes for `vimblo replay`: "TICK KEYS DX DY", ticks about 16 ms
// apart, in spells of walking, turning, strafing, jumping and firing.
std::string StressScript(int lines);

}  // namespace vimblo

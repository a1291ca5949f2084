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

// `lines` passes for `vimblo replay`: "TICK KEYS DX DY", ticks about 16 ms
// apart, in spells of walking, turning, strafing, jumping and firing.
std::string StressScript(int lines);

}  // namespace vimblo

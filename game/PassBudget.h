// The bound on the work of a pass's projectile steps. Each step asks the
// collision queries about the quads near the projectile, so a map whose
// stored projectiles fly very fast over many quads could make one pass take
// seconds. A pass therefore makes at most PassStepBudget steps of all its
// projectiles together; a projectile that the budget stops stays where it
// is, and a stored one flies on in the next pass.
//
// The budget is reached only on maps that ProjectileBudgetNotice names: the
// most steps any pass of them can need (their stored projectiles and the
// shot the player fires) is known from the map's entities, so on every other
// map the passes are exactly what they would be without it. The game's
// loader and `vimblo validate` both tell the notice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/Records.h"

namespace vimblo {

// Steps of one projectile in one pass at most. An instant shot takes about
// 2000 (200 units, 0.1 near a surface); a stored speed far beyond anything the
// game makes goes this many steps a pass and on at the next (past 2^24 units
// a unit step would not even count its travel down).
constexpr uint64_t kMaxProjectileSteps = 65536;

// The quad tests a pass may spend on projectile steps; and the fewest steps
// the budget allows whatever the map, far beyond what play needs.
constexpr uint64_t kProjectilePassWork = uint64_t(1) << 22;
constexpr uint64_t kFewestPassSteps = 8192;

// The steps of all projectiles that one pass may make, on a map whose
// queries test at most `mostCandidates` quads each: a step makes at most
// three queries' worth of quad tests.
uint64_t PassStepBudget(size_t mostCandidates);

// The most steps one projectile can make in a pass: an instant shot
// (speed 0) its whole travel, a stored speed what the longest pass moves it.
uint64_t MostStepsOf(float speed);

// The most steps of one pass on a map whose entries 1..count are `entities`:
// every stored projectile's, and a shot the player fires.
uint64_t MostPassSteps(const std::vector<EntityRecord>& entities, int count);

// "FILE: ..." when a pass of the map may reach the budget, empty otherwise.
std::string ProjectileBudgetNotice(const std::vector<EntityRecord>& entities, int count,
                                   size_t mostCandidates, const std::string& file);

}  // namespace vimblo

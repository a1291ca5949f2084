#include "game/PassBudget.h"

#include <algorithm>
#include <cmath>

#include "game/modGame.h"
#include "game/modVimbloEntity.h"

namespace vimblo {

uint64_t PassStepBudget(size_t mostCandidates) {
    return std::max(kFewestPassSteps, kProjectilePassWork / (1 + 3 * uint64_t(mostCandidates)));
}

uint64_t MostStepsOf(float speed) {
    // The longest pass, and a little more for the rounding of the travel.
    const double longest = double(Game::kMaxElapsedMs) / 1000.0;
    const double travel =
        speed == 0 ? double(VimbloEntity::kInstantShotTravel) : double(speed) * longest * 1.001;
    if (!(travel > 0))
        return 0;
    // Steps of 0.1 near a surface; below 4096 a float counts each down by
    // more than 0.0999, beyond that by as little as nothing.
    if (travel > 4096)
        return kMaxProjectileSteps;
    return std::min<uint64_t>(kMaxProjectileSteps, uint64_t(std::ceil(travel * 10.1)) + 2);
}

uint64_t MostPassSteps(const std::vector<EntityRecord>& entities, int count) {
    uint64_t steps = MostStepsOf(0);  // the shot the player may fire
    for (int i = 1; i <= count && size_t(i) < entities.size(); ++i)
        if (entities[size_t(i)].Kind == kKindProjectile)
            steps += MostStepsOf(entities[size_t(i)].Shot.Speed);
    return steps;
}

std::string ProjectileBudgetNotice(const std::vector<EntityRecord>& entities, int count,
                                   size_t mostCandidates, const std::string& file) {
    const uint64_t budget = PassStepBudget(mostCandidates);
    const uint64_t most = MostPassSteps(entities, count);
    if (most <= budget)
        return "";
    return file + ": the projectiles may need up to " + std::to_string(most) +
           " steps in a pass, more than its budget of " + std::to_string(budget) +
           " (queries test up to " + std::to_string(mostCandidates) +
           " quads): a pass stops its projectiles there, and the rest of their travel in "
           "that pass is lost";
}

}  // namespace vimblo

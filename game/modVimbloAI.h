// The enemy's chase: of the 3 x 3 cells one unit apart around an actor, the
// unblocked one nearest to the player sets its heading and velocity.
#pragma once

#include <cstdint>

#include "records/Records.h"

namespace vimblo {

class Game;

class VimbloAI {
  public:
    explicit VimbloAI(Game& game) : game_(game) {}

    static constexpr float kProbeHeight = 2.0f;      // probe point above the actor
    static constexpr float kBlockedDistance = 1.5f;  // a surface this near blocks a cell
    static constexpr float kStartDistance = 100000.0f;
    static constexpr float kChaseSpeed = 1.0f;

    // Points actor `index` at the chosen cell and sets its horizontal velocity.
    void ChasePlayer(const int16_t& index);
    // (x offset, y offset, 0), each -1, 0 or 1; (0, 0, 0) when nothing is nearer.
    Vector3 FindChaseStep(const Vector3& from, const Vector3& target);
    // Compass heading in whole degrees from (x1, y1) towards (x2, y2): 0 towards
    // smaller y, 90 towards larger x; degrees per radian taken as exactly 57.
    static int16_t HeadingFromDeltas(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  private:
    Game& game_;
};

}  // namespace vimblo

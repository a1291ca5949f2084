// Frame pacing of the game window: waits between passes so that they start
// at most Rate times a second, sleeping (not spinning). A pass runs exactly as
// it always has; only the time between passes changes.
#pragma once

#include <cstdint>

namespace vimblo {

// A monotonic clock with microseconds and a sleep; tests give a fake one.
class PaceClock {
  public:
    virtual ~PaceClock() = default;
    virtual int64_t NowMicros() = 0;
    virtual void SleepMicros(int64_t micros) = 0;
};

// The system's steady clock and sleep.
class SystemPaceClock : public PaceClock {
  public:
    int64_t NowMicros() override;
    void SleepMicros(int64_t micros) override;
};

class FramePacer {
  public:
    // `rate` passes a second; 0 (or less) never waits.
    FramePacer(PaceClock& clock, double rate);

    // The first pass starts now: the steps count from here. Without it they
    // count from the end of the first pass.
    void Begin();
    // After a pass: sleeps until the next pass is due. Passes are due at
    // even steps from the first; a pass that ends late is followed at once,
    // and one more than a whole step late starts the steps afresh (no burst
    // of quick passes to catch up).
    void WaitForNextPass();

    int64_t StepMicros() const { return step_; }

  private:
    PaceClock& clock_;
    int64_t step_ = 0;
    int64_t due_ = 0;  // when the next pass is due
    bool started_ = false;
};

// The pacer's rate for the --fps setting (-1 the default, 0 uncapped, N at
// most N), whether the driver took vsync (asked for the default only), and
// the display's refresh rate (0 when unknown). With vsync the pacer sits a
// little above the refresh, a safety net for drivers that accept vsync but
// do not wait; without it the pacer holds the refresh, 60 when unknown.
double PaceRate(int fps, bool vsyncTaken, int refreshHz);

// The rate the default pace holds when the display's is unknown.
constexpr int kDefaultRefreshHz = 60;

}  // namespace vimblo

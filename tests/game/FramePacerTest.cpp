// The pace of the game window on a fake clock: when passes start, how long
// the pacer sleeps, and which rate each setting gives.
#include <gtest/gtest.h>

#include <vector>

#include "game/FramePacer.h"

namespace vimblo {
namespace {

// Time moves only when a pass runs or the pacer sleeps.
class FakeClock : public PaceClock {
  public:
    int64_t Now = 1'000'000;
    std::vector<int64_t> Sleeps;
    int64_t NowMicros() override { return Now; }
    void SleepMicros(int64_t micros) override {
        Sleeps.push_back(micros);
        Now += micros;
    }
};

// Runs passes of the given lengths, each followed by the pacer, and returns
// when each pass started, relative to the first.
std::vector<int64_t> PassStarts(FakeClock& clock, FramePacer& pacer,
                                const std::vector<int64_t>& passLengths) {
    std::vector<int64_t> starts;
    const int64_t origin = clock.Now;
    pacer.Begin();
    for (int64_t length : passLengths) {
        starts.push_back(clock.Now - origin);
        clock.Now += length;
        pacer.WaitForNextPass();
    }
    return starts;
}

TEST(FramePacer, PassesStartOnEvenStepsWithOneSleepBetween) {
    FakeClock clock;
    FramePacer pacer(clock, 60);
    EXPECT_EQ(pacer.StepMicros(), 16667);
    std::vector<int64_t> starts = PassStarts(clock, pacer, {2000, 3000, 2500, 16000, 100});
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 16667, 33334, 50001, 66668}));
    // One sleep per pass, never a wait in small slices.
    EXPECT_EQ(clock.Sleeps, (std::vector<int64_t>{14667, 13667, 14167, 667, 16567}));
}

TEST(FramePacer, ALatePassIsFollowedAtOnceAndTheStepsHold) {
    FakeClock clock;
    FramePacer pacer(clock, 50);  // 20 ms
    // The second pass takes 30 ms: the third starts at once (50 ms, on no
    // step), and the fourth is back on the steps at 60 ms.
    std::vector<int64_t> starts = PassStarts(clock, pacer, {5000, 30000, 1000, 1000});
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 20000, 50000, 60000}));
}

TEST(FramePacer, AStallStartsTheStepsAfreshWithoutABurst) {
    FakeClock clock;
    FramePacer pacer(clock, 100);  // 10 ms
    // A pass of 500 ms (a window dragged): the next pass starts at once and
    // the steps count from there, not forty quick passes to catch up.
    std::vector<int64_t> starts = PassStarts(clock, pacer, {1000, 500000, 1000, 1000});
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 10000, 510000, 520000}));
}

TEST(FramePacer, UncappedNeverWaits) {
    FakeClock clock;
    FramePacer pacer(clock, 0);
    PassStarts(clock, pacer, {1, 2, 3});
    EXPECT_TRUE(clock.Sleeps.empty());
}

TEST(FramePacer, RateOfEachSetting) {
    struct Case {
        int fps;
        bool vsync;
        int refresh;
        double rate;
    };
    const Case cases[] = {
        {-1, false, 0, 60},                        // no vsync, refresh unknown: 60 Hz
        {-1, false, 144, 144},                     // no vsync: the display's refresh
        {-1, true, 60, 63},                        // vsync paces; the pacer is only a safety net
        {-1, true, 0, 63},     {0, false, 60, 0},  // uncapped
        {30, false, 60, 30},   {240, false, 60, 240},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PaceRate(c.fps, c.vsync, c.refresh), c.rate)
            << c.fps << " " << c.vsync << " " << c.refresh;
    }
}

}  // namespace
}  // namespace vimblo

/*
 * Holds a pass rate by keeping a running due time: a wait moves it on by one step and sleeps off
 * what is left, so the time a pass took comes out of the sleep.
 */
#include "game/FramePacer.h"

#include <chrono>
#include <thread>

namespace vimblo {

int64_t SystemPaceClock::NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SystemPaceClock::SleepMicros(int64_t micros) {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

FramePacer::FramePacer(PaceClock& clock, double rate) : clock_(clock) {
    if (rate > 0)
        step_ = int64_t(1e6 / rate + 0.5);
}

void FramePacer::Begin() {
    started_ = true;
    due_ = clock_.NowMicros();
}

void FramePacer::WaitForNextPass() {
    if (step_ <= 0)
        return;
    int64_t now = clock_.NowMicros();
    if (!started_) {
        started_ = true;
        due_ = now;
    }
    // With a step of 16667 (rate 60), a pass that ends 20000 after the last due time is 3333 late:
    // it gets no sleep, and the due time stays on the even steps.
    due_ += step_;
    if (now - due_ >= step_) {
        // Far behind (a stall, a slow pass): the next pass now, steps from here.
        due_ = now;
        return;
    }
    if (due_ > now)
        clock_.SleepMicros(due_ - now);
}

double PaceRate(int fps, bool vsyncTaken, int refreshHz) {
    if (fps >= 0)
        return fps;
    int refresh = refreshHz > 0 ? refreshHz : kDefaultRefreshHz;
    return vsyncTaken ? refresh * 1.05 : refresh;
}

}  // namespace vimblo

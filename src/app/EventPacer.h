// When a long run on the user-interface thread lets pending window events run: the log run, the
// battles and the restyling walk ask at every step, and events run
// - always at the first step of a run,
// - at every step when the interval is 0 (or less),
// - otherwise when the interval has passed since events last ran; the clock is read at every
//   kClockStride-th step only, so a step that passes costs a counter and a mask.
// The pacer only decides; the caller runs the events and then tells it so (Ran).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace veldramor {

class EventPacer {
public:
    using Clock = std::chrono::steady_clock;
    // The time source: the steady clock unless a test drives one of its own.
    using Now = std::function<Clock::time_point()>;

    static constexpr int kDefaultIntervalMs = 10;
    static constexpr unsigned kClockStride = 32; // a power of two

    explicit EventPacer(int intervalMs = kDefaultIntervalMs, Now now = {});

    int Interval() const { return intervalMs_; }
    void SetInterval(int milliseconds);

    // A new run: its first step is due.
    void Restart() {
        first_ = true;
        counter_ = 0;
    }

    // One step of the run: whether events are due now.
    bool Step() {
        if (first_) {
            first_ = false;
            return true;
        }
        if (intervalMs_ <= 0) {
            return true;
        }
        if ((++counter_ & (kClockStride - 1)) != 0) {
            return false;
        }
        return now_() - last_ >= interval_;
    }

    // Events have just run, after a due step or in a wait of the caller's own: the interval
    // starts again from now.
    void Ran();

    // Step, and when due, run() and Ran. Returns whether the events ran.
    template <typename Run> bool Pace(Run&& run) {
        if (!Step()) {
            return false;
        }
        run();
        Ran();
        return true;
    }

private:
    Now now_;
    int intervalMs_ = kDefaultIntervalMs;
    Clock::duration interval_;
    uint32_t counter_ = 0;
    bool first_ = true;
    Clock::time_point last_;
};

} // namespace veldramor

#include "app/EventPacer.h"

#include <utility>

namespace veldramor {

EventPacer::EventPacer(int intervalMs, Now now) : now_(std::move(now)) {
    if (!now_) {
        now_ = [] { return Clock::now(); };
    }
    SetInterval(intervalMs);
    last_ = now_();
}

void EventPacer::SetInterval(int milliseconds) {
    intervalMs_ = milliseconds;
    interval_ = std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
}

void EventPacer::Ran() {
    // With no interval every step is due, and the clock is not needed.
    if (intervalMs_ > 0) {
        last_ = now_();
    }
}

} // namespace veldramor

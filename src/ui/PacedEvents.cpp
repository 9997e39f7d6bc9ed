/*
 * Keeps one replaceable clock for all paced events in a function-local static, and lets events run
 * through QCoreApplication::processEvents at an EventPacer's pace. It also builds hooks whose
 * pacer and progress state live in a shared State that every copy of the hooks holds.
 */
#include "PacedEvents.h"

#include <QCoreApplication>

#include <memory>
#include <utility>

namespace veldramor::ui {

namespace {

EventPacer::Now& ClockSlot() {
    static EventPacer::Now now;
    return now;
}

} // namespace

EventPacer::Now SetPacedEventClock(EventPacer::Now now) {
    return std::exchange(ClockSlot(), std::move(now));
}

EventPacer::Now PacedEventClock() {
    return ClockSlot();
}

// The clock in force when the PacedEvents is built is the one its pacer gets; setting another one
// later leaves this pacer alone.
PacedEvents::PacedEvents(int intervalMs) : pacer_(intervalMs, PacedEventClock()) {}

void PacedEvents::run(QEventLoop::ProcessEventsFlags flags) {
    QCoreApplication::processEvents(flags);
    pacer_.Ran();
}

bool PacedEvents::step() {
    if (!pacer_.Step())
        return false;
    run();
    return true;
}

std::function<void()> PacedEventYield() {
    return [events = std::make_shared<PacedEvents>()] { events->step(); };
}

PacedProgressHooks PacedEventProgress(std::function<void(int)> show) {
    struct State {
        PacedEvents events;
        EventPacer::Now now = PacedEventClock();
        std::function<void(int)> show;
        int told = -1;  // the latest value the run told
        int shown = -1; // the value last handed to show
        EventPacer::Clock::time_point shownAt;
    };
    auto state = std::make_shared<State>();
    state->show = std::move(show);
    if (!state->now)
        state->now = [] { return EventPacer::Clock::now(); };
    PacedProgressHooks hooks;
    hooks.progress = [state](int value) { state->told = value; };
    hooks.yield = [state] {
        if (!state->events.due())
            return;
        if (state->told != state->shown) {
            const EventPacer::Clock::time_point now = state->now();
            // The first value is shown at once. After that, a new value waits 40 ms from the last
            // one shown, and values told in between are skipped, so only the latest reaches show.
            if (state->shown < 0 ||
                now - state->shownAt >= std::chrono::milliseconds(kProgressIntervalMs)) {
                state->shown = state->told;
                state->shownAt = now;
                state->show(state->told);
            }
        }
        state->events.run();
    };
    return hooks;
}

} // namespace veldramor::ui

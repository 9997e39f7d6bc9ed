/*
 * Runs the Qt event loop from inside long work, but only as often as a pacer allows: each
 * TPacedEvents asks its EventPacer whether a step is due, processes pending events, then tells the
 * pacer it ran. New pacers take the clock set process-wide.
 */
#include "EventPacing.h"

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

TPacedEvents::TPacedEvents(int intervalMs) : pacer_(intervalMs, PacedEventClock()) {}

void TPacedEvents::Run(QEventLoop::ProcessEventsFlags flags) {
    QCoreApplication::processEvents(flags);
    pacer_.Ran();
}

bool TPacedEvents::Step() {
    if (!pacer_.Step())
        return false;
    Run();
    return true;
}

std::function<void()> PacedEventYield() {
    // The shared pointer lets copies of the returned function share one pacer and its timing.
    return [events = std::make_shared<TPacedEvents>()] { events->Step(); };
}

} // namespace veldramor::ui

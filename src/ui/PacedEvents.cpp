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

} // namespace veldramor::ui

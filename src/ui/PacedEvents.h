// Window events for long runs on the user-interface thread (the log run, the battles, the
// restyling walk), let run at an EventPacer's pace.
#pragma once

#include "app/EventPacer.h"

#include <QEventLoop>

#include <functional>

namespace veldramor::ui {

// The clock that paced events read: the steady clock unless set. Tests set a fake one to drive
// the pace without waiting; setting an empty one restores the steady clock. Returns the former.
EventPacer::Now SetPacedEventClock(EventPacer::Now now);
EventPacer::Now PacedEventClock();

class PacedEvents {
public:
    explicit PacedEvents(int intervalMs = EventPacer::kDefaultIntervalMs);

    int interval() const { return pacer_.Interval(); }
    void setInterval(int milliseconds) { pacer_.SetInterval(milliseconds); }
    // A new run: its first step lets events run.
    void restart() { pacer_.Restart(); }
    // One step of the run: whether events are due now (the caller then calls Run).
    bool due() { return pacer_.Step(); }
    // Lets pending events run now, and starts the interval again.
    void run(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // Events ran in a wait of the caller's own: the interval starts again.
    void ran() { pacer_.Ran(); }
    // Due, then Run. Returns whether events ran.
    bool step();

private:
    EventPacer pacer_;
};

// A yield hook for a run of the core (the log run): events through a pacer of its own, with the
// default interval.
std::function<void()> PacedEventYield();

// The yield and progress hooks of a run of the core whose progress a window shows (the log run
// with its progress bar): events through a pacer of their own, with the default interval, and the
// progress handed to show only when they run, the latest value told since, and no more often than
// every kProgressIntervalMs. A bar repaints at once when its value changes: shown at every change
// it would cost the run more than the events, and 25 new values a second look as smooth as more.
inline constexpr int kProgressIntervalMs = 40;
struct PacedProgressHooks {
    std::function<void()> yield;
    std::function<void(int)> progress;
};
PacedProgressHooks PacedEventProgress(std::function<void(int)> show);

} // namespace veldramor::ui

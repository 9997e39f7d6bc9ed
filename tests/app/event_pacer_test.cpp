#include "app/EventPacer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using veldramor::EventPacer;
using namespace std::chrono_literals;

namespace {

// A clock that the run moves on by a fixed cost per step, counting how often it is read.
struct FakeClock {
    EventPacer::Clock::time_point now{};
    int reads = 0;
    EventPacer::Now Source() {
        return [this] {
            ++reads;
            return now;
        };
    }
};

struct PacingCase {
    const char* name;
    int intervalMs;
    std::chrono::nanoseconds stepCost; // clock time that passes during one step
    int steps;
    int restartBefore; // step before which the run starts again, 0 for none
    int ranBefore;     // step before which events run in a wait of the caller's, 0 for none
    std::vector<int> due;
    int clockReads; // during the run, construction excluded
};

void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

class EventPacing : public testing::TestWithParam<PacingCase> {};

TEST_P(EventPacing, RunsEventsAtTheStepsDue) {
    const PacingCase& c = GetParam();
    FakeClock clock;
    EventPacer pacer(c.intervalMs, clock.Source());
    clock.reads = 0;
    std::vector<int> due;
    for (int step = 1; step <= c.steps; ++step) {
        if (step == c.restartBefore) {
            pacer.Restart();
        }
        if (step == c.ranBefore) {
            pacer.Ran();
        }
        pacer.Pace([&] { due.push_back(step); });
        clock.now += c.stepCost;
    }
    EXPECT_EQ(due, c.due);
    EXPECT_EQ(clock.reads, c.clockReads);
}

// Step k runs at clock time (k - 1) x stepCost; the clock is read by Ran after every due step
// and at every 32nd step after the first.
const PacingCase kCases[] = {
    {"FirstStepAlwaysDue", 10, 0ns, 100, 0, 0, {1}, 4},
    {"ZeroIntervalEveryStepWithoutClock", 0, 1ms, 5, 0, 0, {1, 2, 3, 4, 5}, 0},
    {"NegativeIntervalEveryStep", -5, 1ms, 3, 0, 0, {1, 2, 3}, 0},
    {"PassedIntervalSeenAtThe32ndStep", 10, 1ms, 100, 0, 0, {1, 33, 65, 97}, 7},
    {"IntervalNotPassedAtThe32ndStepWaitsFor32More", 10, 100us, 200, 0, 0, {1, 129}, 8},
    {"ExactlyTheIntervalIsDue", 10, 312500ns, 40, 0, 0, {1, 33}, 3},
    {"RestartMakesTheNextStepDue", 10, 0ns, 10, 6, 0, {1, 6}, 2},
    {"EventsRunInAWaitStartTheIntervalAgain", 10, 1ms, 70, 0, 30, {1, 65}, 5},
    {"LongestIntervalOnlyTheFirstStep", INT_MAX, 1000ms, 100, 0, 0, {1}, 4},
};

INSTANTIATE_TEST_SUITE_P(Cases, EventPacing, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PacingCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(EventPacer, IntervalChangesTakeEffectAtTheNextClockRead) {
    FakeClock clock;
    EventPacer pacer(1000, clock.Source());
    EXPECT_EQ(pacer.Interval(), 1000);
    std::vector<int> due;
    for (int step = 1; step <= 64; ++step) {
        if (step == 2) {
            pacer.SetInterval(5);
        }
        pacer.Pace([&] { due.push_back(step); });
        clock.now += 1ms;
    }
    EXPECT_EQ(pacer.Interval(), 5);
    EXPECT_EQ(due, (std::vector<int>{1, 33}));
}

TEST(EventPacer, SteadyClockByDefault) {
    EventPacer pacer;
    EXPECT_EQ(pacer.Interval(), EventPacer::kDefaultIntervalMs);
    EXPECT_TRUE(pacer.Step());
    // Within one clock stride nothing is due, whatever the time.
    for (unsigned i = 1; i < EventPacer::kClockStride; ++i) {
        EXPECT_FALSE(pacer.Step());
    }
}

} // namespace

// Battles without a display: battles and turns per second for free-for-all rosters of 10, 100
// and 1000 warriors and a group battle of 500 against 500. Yardsticks measured in the same run:
// one draw of the random generator, and one linear walk over the roster's armament rates (what a
// turn would cost if it walked the roster instead of bisecting). A turn that costs a fixed number
// of draws whatever the roster size shows in the first ratio staying flat.
//
// A free-for-all battle of 1000 takes hundreds of millions of turns (once few warriors are
// left, most turns pick a stopped attacker or target and pass), so that case runs one battle.
//
//   bench_battle [SECONDS_PER_CASE [CASE...]]   (default 1 second; cases 10 100 1000 500v500)
#include "BenchSupport.h"
#include "battle/BattleEngine.h"
#include "battle/Roster.h"
#include "warrior/Params.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace veldramor;

namespace {

using bench::Clock;
using bench::DrawNs;
using bench::NoHost;
using bench::Seconds;

struct Figures {
    double battles = 0, turns = 0, seconds = 0, lines = 0;
};

struct CountingDisplay final : QuietDisplay {
    uint64_t Lines = 0;
    void MessageAdded(std::string_view, int) override { ++Lines; }
};

Figures RunBattles(int n, bool group, double budget, int maxBattles) {
    MemberList members = bench::Members(n, 1234 + static_cast<uint64_t>(n));
    BattleGroups groups = bench::GeneratedGroups(members, n, group);
    CountingDisplay display;
    SeededRandom random(99);
    SteadyClock clock;
    NoHost host;
    BattleEngine engine(groups, display, random, clock, host);
    engine.Show();
    Figures f;
    const Clock::time_point start = Clock::now();
    do {
        engine.Start();
        f.battles += 1;
        f.turns += static_cast<double>(engine.Turns());
        f.seconds = Seconds(Clock::now() - start);
    } while (f.seconds < budget && f.battles < maxBattles);
    f.lines = static_cast<double>(display.Lines);
    return f;
}

// Nanoseconds for one walk accumulating n float rates in extended precision.
double WalkNs(int n) {
    std::vector<float> rates(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        rates[i] = static_cast<float>(i % 97) / 97.0f;
    }
    const int walks = std::max(1000, 20000000 / n);
    volatile float sink = 0;
    const Clock::time_point start = Clock::now();
    for (int w = 0; w < walks; ++w) {
        float sum = 0;
        for (float r : rates) {
            sum = static_cast<float>(static_cast<long double>(sum) + r);
        }
        sink = sink + sum;
    }
    return Seconds(Clock::now() - start) * 1e9 / walks;
}

} // namespace

int main(int argc, char** argv) {
    const double budget = argc > 1 ? std::atof(argv[1]) : 1.0;
    const double draw = DrawNs();
    std::printf("yardstick: one Random() draw %.2f ns\n\n", draw);
    std::printf("%-22s %10s %12s %14s %12s %10s %14s\n", "roster", "battles/s", "turns/battle",
                "turns/s", "ns/turn", "turn/draw", "turn/walk(n)");
    struct Case {
        const char* key;
        const char* name;
        int n;
        bool group;
        int maxBattles;
    };
    for (const Case& c : {Case{"10", "free-for-all 10", 10, false, 1 << 30},
                          Case{"100", "free-for-all 100", 100, false, 1 << 30},
                          Case{"1000", "free-for-all 1000", 1000, false, 1},
                          Case{"500v500", "group 500 vs 500", 1000, true, 1 << 30}}) {
        bool wanted = argc <= 2;
        for (int i = 2; i < argc; ++i) {
            wanted = wanted || std::string(argv[i]) == c.key;
        }
        if (!wanted) {
            continue;
        }
        const Figures f = RunBattles(c.n, c.group, budget, c.maxBattles);
        const double nsPerTurn = f.seconds * 1e9 / f.turns;
        std::printf("%-22s %10.3g %12.0f %14.0f %12.1f %10.1f %14.3f\n", c.name,
                    f.battles / f.seconds, f.turns / f.battles, f.turns / f.seconds, nsPerTurn,
                    nsPerTurn / draw, nsPerTurn / WalkNs(c.n));
    }
    return 0;
}

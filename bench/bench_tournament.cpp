// Tournaments: nanoseconds per turn of a battle whose display wants its message lines against one
// that does not (free-for-all rosters of 10 and 100, a group battle of 50 against 50), and the
// speed-up of a tournament on 2 threads over 1. Yardstick measured in the same run: one draw of
// the random generator. The goals: at most 50 ns per turn without lines on the roster of 10, and
// at least 1.8 times the battles per second on 2 threads (on a machine with 2 free cores).
//
//   bench_tournament [SECONDS_PER_CASE]   (default 1 second)
#include "BenchSupport.h"
#include "battle/BattleEngine.h"
#include "tournament/Tournament.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace veldramor;

namespace {

using bench::Clock;
using bench::DrawNs;
using bench::NoHost;
using bench::Seconds;

struct Display final : QuietDisplay {
    explicit Display(bool lines) : lines_(lines) {}
    bool WantsLines() const override { return lines_; }
    void MessageAdded(std::string_view line, int) override { Bytes += line.size(); }
    uint64_t Bytes = 0;

private:
    bool lines_;
};

struct Fixed final : IBattleClock {
    uint32_t TickCount() override { return 0; }
};

struct PerTurn {
    double Ns = 0;
    double TurnsPerBattle = 0;
};

// Nanoseconds per turn over battles seeded as a tournament seeds them, for about budget seconds.
// Whole battles are timed, so the start and the end of each (the tables reset, the sums and
// caches built) count with its turns.
PerTurn NsPerTurn(BattleGroups& groups, bool lines, double budget) {
    Display display(lines);
    SeededRandom random(0);
    Fixed clock;
    NoHost host;
    BattleEngine engine(groups, display, random, clock, host);
    engine.Show();
    double turns = 0;
    double seconds = 0;
    uint64_t k = 0;
    const Clock::time_point start = Clock::now();
    for (; seconds < budget; ++k) {
        random.Seed(BattleSeed(1, k));
        engine.Start();
        turns += static_cast<double>(engine.Turns());
        seconds = Seconds(Clock::now() - start);
    }
    return {seconds * 1e9 / turns, turns / static_cast<double>(k)};
}

// Seconds for a tournament of the battles on the threads.
double TournamentSeconds(const BattleGroups& groups, uint64_t battles, unsigned threads) {
    Tournament t(groups, {battles, 5, threads, kTournamentDefaultMaxTurns});
    const Clock::time_point start = Clock::now();
    t.Start();
    t.Wait();
    return Seconds(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv) {
    const double budget = argc > 1 ? std::atof(argv[1]) : 1.0;
    const double draw = DrawNs();
    std::printf("yardstick: one Random() draw %.2f ns\n\n", draw);
    std::printf("%-22s %14s %14s %10s %12s %16s\n", "roster", "lines ns/turn", "none ns/turn",
                "lines/none", "none/draw", "turns/battle");
    struct Case {
        const char* name;
        int n;
        bool group;
    };
    for (const Case& c : {Case{"free-for-all 10", 10, false}, Case{"free-for-all 100", 100, false},
                          Case{"group 50 vs 50", 100, true}}) {
        MemberList members = bench::Members(c.n, 1234 + static_cast<uint64_t>(c.n));
        BattleGroups groups = bench::GeneratedGroups(members, c.n, c.group);
        const PerTurn with = NsPerTurn(groups, true, budget);
        const PerTurn without = NsPerTurn(groups, false, budget);
        std::printf("%-22s %14.1f %14.1f %10.2f %12.1f %16.0f\n", c.name, with.Ns, without.Ns,
                    with.Ns / without.Ns, without.Ns / draw, without.TurnsPerBattle);
    }

    // Enough battles of the roster of 10 for about budget seconds on one thread.
    MemberList members = bench::Members(10, 1244);
    BattleGroups groups = bench::GeneratedGroups(members, 10, false);
    uint64_t battles = 64;
    while (TournamentSeconds(groups, battles, 1) < budget / 4) {
        battles *= 2;
    }
    battles *= 4;
    const double one = TournamentSeconds(groups, battles, 1);
    const double two = TournamentSeconds(groups, battles, 2);
    std::printf("\ntournament of %llu battles (free-for-all 10), %u cores: 1 thread %.3f s, "
                "2 threads %.3f s, speed-up %.2f\n",
                static_cast<unsigned long long>(battles), std::thread::hardware_concurrency(), one,
                two, one / two);
    return 0;
}

#include "mpi/RankTournament.h"

#include "mpi/Ranks.h"
#include "mpi/Wire.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ostream>
#include <thread>
#include <unistd.h>

namespace veldramor::mpi {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int /*signal*/) {
    interrupted = 1;
}

// SIGINT and SIGTERM (which mpirun sends the ranks on Ctrl+C) set a flag while it lives.
class InterruptFlag {
public:
    InterruptFlag() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~InterruptFlag() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;
    bool Raised() const { return interrupted != 0; }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// A 128-bit sum as four 32-bit limbs, each in a 64-bit slot: added over up to 2^32 ranks
// without a carry lost.
constexpr size_t kLimbs = 4;
void PutLimbs(WideSum v, std::vector<uint64_t>& out) {
    for (size_t i = 0; i < kLimbs; ++i) {
        out.push_back(static_cast<uint64_t>(v >> (32 * i)) & 0xFFFFFFFFu);
    }
}
WideSum TakeLimbs(const uint64_t*& in) {
    WideSum v = 0;
    for (size_t i = 0; i < kLimbs; ++i) {
        v += static_cast<WideSum>(*in++) << (32 * i);
    }
    return v;
}

// The dense sums of a tally, in a fixed order.
std::vector<uint64_t> Dense(const TournamentTally& t) {
    std::vector<uint64_t> v{t.Battles, t.Ties, t.Unended, t.GroupWins[1], t.GroupWins[2]};
    PutLimbs(t.Turns, v);
    for (const WarriorTally& w : t.Warriors) {
        v.push_back(w.Wins);
        PutLimbs(w.Energy, v);
        PutLimbs(w.Turns, v);
    }
    return v;
}

void FromDense(const std::vector<uint64_t>& v, TournamentTally& t) {
    const uint64_t* in = v.data();
    t.Battles = *in++;
    t.Ties = *in++;
    t.Unended = *in++;
    t.GroupWins[1] = *in++;
    t.GroupWins[2] = *in++;
    t.Turns = TakeLimbs(in);
    for (WarriorTally& w : t.Warriors) {
        w.Wins = *in++;
        w.Energy = TakeLimbs(in);
        w.Turns = TakeLimbs(in);
    }
}

// The placing counts, which only hold the placings met: (warrior, placing, count) records.
std::string Placings(const TournamentTally& t) {
    WireOut out;
    for (uint32_t w = 0; w < t.Warriors.size(); ++w) {
        for (const auto& [placing, count] : t.Warriors[w].Placings) {
            out.Put(w);
            out.Put(placing);
            out.Put(count);
        }
    }
    return std::move(out.Bytes());
}

void AddPlacings(std::string_view bytes, TournamentTally& t) {
    WireIn in(bytes);
    while (!in.AtEnd()) {
        const auto w = in.Get<uint32_t>();
        const auto placing = in.Get<int32_t>();
        const auto count = in.Get<uint64_t>();
        t.Warriors.at(w).Placings[placing] += count;
    }
}

} // namespace

cli::TournamentRun RunTournamentOnRanks(const BattleGroups& groups,
                                        const TournamentOptions& options, std::ostream& err) {
    const auto ranks = static_cast<uint64_t>(Ranks());
    const auto rank = static_cast<uint64_t>(Rank());
    // Battle k runs on rank k * ranks / battles: contiguous shares of (nearly) equal size.
    const auto shareStart = [&](uint64_t r) {
        return static_cast<uint64_t>(static_cast<WideSum>(options.Battles) * r / ranks);
    };
    TournamentOptions mine = options;
    mine.First = shareStart(rank);
    mine.Battles = shareStart(rank + 1) - mine.First;
    if (options.Threads == 0) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        mine.Threads = std::max(1u, cores / static_cast<unsigned>(RanksOnThisMachine()));
    }
    const InterruptFlag flag;
    Tournament tournament(groups, mine);
    tournament.Start();

    // Every rank tells, about every tenth of a second, its battles done, whether it has
    // finished and whether it was interrupted; they stop together once all have finished.
    const bool shown = rank == 0 && ::isatty(STDERR_FILENO) == 1;
    uint64_t shownDone = UINT64_MAX;
    bool cancelled = false;
    for (;;) {
        for (int i = 0; i < 20 && !tournament.Finished() && !flag.Raised(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        uint64_t local[3] = {tournament.Done(), tournament.Finished() ? 1u : 0u,
                             flag.Raised() ? 1u : 0u};
        uint64_t all[3] = {0, 0, 0};
        MPI_Request request = MPI_REQUEST_NULL;
        MPI_Iallreduce(local, all, 3, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD, &request);
        // Waits without spinning: the cores belong to the battles.
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        while (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        }
        if (all[2] > 0 && !cancelled) {
            cancelled = true;
            tournament.Cancel();
        }
        if (shown && all[0] != shownDone) {
            shownDone = all[0];
            err << "\r" << all[0] << "/" << options.Battles << std::flush;
        }
        if (all[1] == ranks) {
            break;
        }
    }
    tournament.Wait();
    if (shown) {
        err << "\r" << std::string(2 * std::to_string(options.Battles).size() + 1, ' ') << "\r"
            << std::flush;
    }
    cli::TournamentRun run;
    run.Interrupted = cancelled;
    if (cancelled) {
        return run;
    }
    run.Tally = tournament.Tally();
    std::vector<uint64_t> dense = Dense(run.Tally);
    SumToRoot(dense);
    const std::vector<std::string> placings = GatherToRoot(Placings(run.Tally));
    if (rank != 0) {
        throw cli::QuietEnd{cli::kExitOk};
    }
    FromDense(dense, run.Tally);
    for (WarriorTally& w : run.Tally.Warriors) {
        w.Placings.clear();
    }
    for (const std::string& bytes : placings) {
        AddPlacings(bytes, run.Tally);
    }
    run.Workers = "ranks " + std::to_string(ranks) + ", threads " +
                  std::to_string(tournament.Threads()) + " on rank 0";
    return run;
}

} // namespace veldramor::mpi

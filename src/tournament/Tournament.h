// Tournaments: many battles of one roster on worker threads, tallied into win rates with their
// uncertainty. Battle k draws from its own generator seeded from (seed, k), so the tally depends
// only on the seed and the number of battles, never on the threads or their timing.
#pragma once

#include "battle/Roster.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veldramor {

__extension__ typedef unsigned __int128 WideSum;

// How often each value occurred.
using PlacingCounts = std::map<int32_t, uint64_t>;

// The most battles one tournament runs.
inline constexpr uint64_t kTournamentMaxBattles = 1000000000;
// The default bound on the turns of one battle, as for a single battle without a window.
inline constexpr uint64_t kTournamentDefaultMaxTurns = 1000000000;
// A battle in which this many turns in a row change nobody's energy is stopped as unended
// (nobody can deal damage).
inline constexpr uint64_t kTournamentMaxQuietTurns = 100000000;

struct TournamentOptions {
    uint64_t Battles = 1000;
    uint64_t Seed = 0;
    unsigned Threads = 0; // 0: one per core
    uint64_t MaxTurns = kTournamentDefaultMaxTurns;
    // The number of the first battle: the battles run are First to First + Battles - 1, so that
    // a share of a larger tournament (on another process) draws what the whole would draw.
    uint64_t First = 0;
};

// The seed of battle k's generator.
uint64_t BattleSeed(uint64_t seed, uint64_t k);

// The threads a tournament uses: the requested number, or one per core for 0; never more than
// there are battles, at least one.
unsigned TournamentThreads(unsigned requested, uint64_t battles);

// Sums over the battles of a tournament; all whole numbers, so that the order in which the
// workers' sums are added does not change them.
struct WarriorTally {
    uint64_t Wins = 0;
    // Ended battles by the warrior's placing (1 = a win); a warrior that neither stopped nor won
    // (it started without energy) has no placing. Only the placings met are kept, so a large
    // roster costs memory by what its battles give, not by its size squared.
    PlacingCounts Placings;
    WideSum Energy = 0; // energy left at the end, in units of 2^-32
    WideSum Turns = 0;  // turns survived: up to its stop, or the whole battle
};

struct TournamentTally {
    uint64_t Battles = 0; // battles that ran to their end or to the bound
    uint64_t Ties = 0;    // ended with nobody marked "WIN"
    uint64_t Unended = 0; // stopped by the bound on turns (or on quiet turns)
    uint64_t GroupWins[3] = {0, 0, 0};
    WideSum Turns = 0;
    std::vector<WarriorTally> Warriors; // group A in list order, then group B (group mode)

    explicit TournamentTally(size_t warriors = 0);
    void Add(const TournamentTally& other);
};

// Runs the battles of one tournament. The groups must be prepared for a battle (BattlePrepare);
// they are copied, and their members must outlive the tournament.
class Tournament {
public:
    Tournament(const BattleGroups& groups, TournamentOptions options);
    // Cancels and joins the workers.
    ~Tournament();
    Tournament(const Tournament&) = delete;
    Tournament& operator=(const Tournament&) = delete;

    void Start();
    // Asks the workers to stop: each leaves its battle at the next turn; a battle cut short is
    // not counted. Returns at once.
    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    // Joins the workers.
    void Wait();
    bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }
    // Battles counted so far (from any thread).
    uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
    // Whether every worker has returned.
    bool Finished() const { return running_.load(std::memory_order_acquire) == 0; }
    unsigned Threads() const { return threads_; }
    const TournamentOptions& Options() const { return options_; }
    // The sums over the counted battles; call after Wait().
    const TournamentTally& Tally() const { return tally_; }

private:
    void Work();

    TournamentOptions options_;
    unsigned threads_;
    std::shared_ptr<const BattleGroups> groups_;
    std::atomic<uint64_t> next_{0};
    std::atomic<uint64_t> done_{0};
    alignas(64) std::atomic<bool> cancel_{false}; // read every turn: away from the counters
    alignas(64) std::atomic<unsigned> running_{0};
    std::mutex mutex_; // guards tally_ while the workers add to it
    TournamentTally tally_;
    std::vector<std::jthread> workers_;
};

// A deep copy of the groups' warriors (the members are shared, not copied).
BattleGroups CopyGroups(const BattleGroups& groups);

// A 95 % Wilson score interval of a proportion; [0, 1] when n is 0.
struct ConfidenceInterval {
    double Low = 0;
    double High = 1;
};
ConfidenceInterval WilsonInterval(uint64_t successes, uint64_t n);

// What the results table shows, one row per outcome.
struct OutcomeRow {
    enum class Kind { Warrior, Group, Tie, Unended };
    Kind What = Kind::Warrior;
    int Side = 1;                                // the warrior's group, or the group (1 = A, 2 = B)
    const veldramor::Warrior* Warrior = nullptr; // for Kind::Warrior (one of the tallied groups')
    uint64_t Count = 0;                          // wins, ties or unended battles
    double Rate = 0;                             // Count / battles (NaN when no battle was counted)
    ConfidenceInterval Interval;
    // For warriors; NaN when there is nothing to average.
    double MeanPlacing = 0;
    double MedianPlacing = 0;
    double MeanEnergy = 0; // energy level left (1 = the roster's top life force)
    double MeanTurns = 0;
};

// The rows of a tally: every warrior of group A in list order, then group B's; in group mode the
// two groups; then ties and unended battles.
std::vector<OutcomeRow> TournamentRows(const BattleGroups& groups, const TournamentTally& tally);

// The median of values given by how often each occurred; NaN when there is none.
double MedianOfCounts(const PlacingCounts& counts);

} // namespace veldramor

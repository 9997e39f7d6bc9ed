/*
 * Plays many seeded battles between copies of one set of warriors on worker threads and tallies
 * the outcomes. The constructor copies the groups once. Each worker that Start launches copies
 * them again, builds its own engine, display and host, and claims battle numbers in batches from
 * next_. A battle's random stream depends only on the tournament seed and First plus its number,
 * whichever thread plays it. Workers sum into private tallies that are merged into tally_ under
 * mutex_, and TournamentRows turns a tally into rows.
 */
#include "tournament/Tournament.h"

#include "battle/BattleEngine.h"
#include "battle/BattleRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veldramor {

namespace {

// Battles a worker takes at a time from the shared counter.
constexpr uint64_t kBatch = 8;
// The normal quantile that WilsonInterval uses for its 95% interval.
constexpr double kZ95 = 1.959963984540054;
// Energy levels are summed as whole multiples of 2^-32; a level beyond this many units is
// clamped (far above any level a battle reaches).
constexpr long double kEnergyUnit = 4294967296.0L;
// 9.0e18 units stays below the largest long long, so the llround of a clamped level cannot
// overflow.
constexpr long double kEnergyCap = 9.0e18L;

// Each step (adding, xor with a right shift, multiplying by an odd constant) can be undone, so
// distinct inputs always give distinct outputs.
uint64_t Mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN when nothing was counted; otherwise the sum is divided as a long double before narrowing.
double Ratio(WideSum sum, uint64_t n) {
    return n == 0 ? kNaN : static_cast<double>(static_cast<long double>(sum) / n);
}

// Hears only what the tally needs: no lines; the turn at which each warrior stopped, and every
// change of a warrior's cells as the sign of a turn in which something happened.
class TallyDisplay final : public QuietDisplay {
public:
    // The engine pointer is read through a reference because the engine is built after this
    // display; Work sets it before any battle.
    TallyDisplay(BattleGroups& groups, const BattleEngine*& engine)
        : groups_(groups), engine_(engine) {
        for (int side = 1; side <= 2; ++side) {
            stopTurn_[side].assign(groups.BattleList[side].size(), kNone);
        }
    }
    bool WantsLines() const override { return false; }
    // A warrior keeps the turn of its first change with a placing: placed at turn 40 and changed
    // again at 45, it stays 40. Going back to placing 0 clears it.
    void CellsChanged(int side, int index) override {
        ++Events;
        const Warrior& w = *groups_.BattleList[side][index];
        uint64_t& stop = stopTurn_[side][index];
        if (w.Placing > 0) {
            if (stop == kNone) {
                stop = engine_->Turns();
            }
        } else {
            stop = kNone;
        }
    }
    // Events is left to grow across battles; TallyHost::Reset relies on that.
    void Reset() {
        for (int side = 1; side <= 2; ++side) {
            std::fill(stopTurn_[side].begin(), stopTurn_[side].end(), kNone);
        }
    }
    // The turns the warrior took part in: up to its stop, or the whole battle.
    uint64_t TurnsSurvived(int side, int index, uint64_t turns) const {
        const uint64_t stop = stopTurn_[side][index];
        return stop == kNone ? turns : stop;
    }
    uint64_t Events = 0;

private:
    static constexpr uint64_t kNone = UINT64_MAX;
    BattleGroups& groups_;
    const BattleEngine*& engine_;
    std::vector<uint64_t> stopTurn_[3];
};

// No window: a cancelled tournament or a long quiet run acts as the Abort button.
class TallyHost final : public IBattleHost {
public:
    TallyHost(const std::atomic<bool>& cancel, const TallyDisplay& display)
        : cancel_(cancel), display_(display) {}
    // A set cancel flag aborts at once. Otherwise, calls in a row that see no new display event
    // are counted, and the kTournamentMaxQuietTurns-th such call sets Quiet and aborts, which Work
    // counts as unended.
    void ProcessEvents() override {
        if (cancel_.load(std::memory_order_relaxed)) {
            Engine->Abort();
            return;
        }
        if (display_.Events != events_) {
            events_ = display_.Events;
            quiet_ = 0;
        } else if (++quiet_ == kTournamentMaxQuietTurns) {
            Quiet = true;
            Engine->Abort();
        }
    }
    void SpeedPause() override {}
    // Takes the display's running event count as the starting point, so events of the previous
    // battle do not count as activity in the next.
    void Reset() {
        quiet_ = 0;
        events_ = display_.Events;
        Quiet = false;
    }
    BattleEngine* Engine = nullptr;
    bool Quiet = false;

private:
    const std::atomic<bool>& cancel_;
    const TallyDisplay& display_;
    uint64_t events_ = 0;
    uint64_t quiet_ = 0;
};

// Battle times are not tallied: a clock that never moves spares the system calls.
class StillClock final : public IBattleClock {
public:
    uint32_t TickCount() override { return 0; }
};

} // namespace

// The seed is mixed, the battle number is folded in, and the result is mixed again. Because Mix is
// one-to-one, two battle numbers under the same seed never get the same battle seed.
uint64_t BattleSeed(uint64_t seed, uint64_t k) {
    return Mix(Mix(seed) ^ k);
}

// 0 asks for one thread per hardware thread, and at least one, since hardware_concurrency may
// report 0. There are never more threads than battles, and still one for 0 battles. Example: 0
// requested on 8 hardware threads with 5 battles gives 5.
unsigned TournamentThreads(unsigned requested, uint64_t battles) {
    unsigned n = requested != 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
    if (battles < n) {
        n = static_cast<unsigned>(std::max<uint64_t>(battles, 1));
    }
    return n;
}

// Each warrior is copied into a new object, so battles on the copy leave the source warriors as
// they were.
BattleGroups CopyGroups(const BattleGroups& groups) {
    BattleGroups copy;
    copy.GroupMode = groups.GroupMode;
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : groups.BattleList[side]) {
            copy.BattleList[side].push_back(std::make_unique<Warrior>(*w));
        }
    }
    return copy;
}

TournamentTally::TournamentTally(size_t warriors) : Warriors(warriors) {}

// Counts are summed field by field and placings key by key; Warriors grows to the larger size so a
// longer tally is never cut.
void TournamentTally::Add(const TournamentTally& other) {
    Battles += other.Battles;
    Ties += other.Ties;
    Unended += other.Unended;
    for (int side = 1; side <= 2; ++side) {
        GroupWins[side] += other.GroupWins[side];
    }
    Turns += other.Turns;
    if (Warriors.size() < other.Warriors.size()) {
        Warriors.resize(other.Warriors.size());
    }
    for (size_t i = 0; i < other.Warriors.size(); ++i) {
        WarriorTally& mine = Warriors[i];
        const WarriorTally& theirs = other.Warriors[i];
        mine.Wins += theirs.Wins;
        for (const auto& [placing, count] : theirs.Placings) {
            mine.Placings[placing] += count;
        }
        mine.Energy += theirs.Energy;
        mine.Turns += theirs.Turns;
    }
}

Tournament::Tournament(const BattleGroups& groups, TournamentOptions options)
    : options_(options), threads_(TournamentThreads(options.Threads, options.Battles)),
      groups_(std::make_shared<const BattleGroups>(CopyGroups(groups))) {
    // There is one tally slot per warrior that gets a row: side 1, plus side 2 only in group mode,
    // in the same order that Work and TournamentRows walk.
    const size_t count =
        groups.BattleList[1].size() + (groups.GroupMode ? groups.BattleList[2].size() : 0);
    tally_ = TournamentTally(count);
}

Tournament::~Tournament() {
    Cancel();
    Wait();
}

void Tournament::Start() {
    if (!workers_.empty()) {
        return;
    }
    // Set before any worker runs, so running_ cannot read 0 before every worker has finished; each
    // worker subtracts one on leaving.
    running_.store(threads_, std::memory_order_release);
    workers_.reserve(threads_);
    for (unsigned t = 0; t < threads_; ++t) {
        workers_.emplace_back([this] { Work(); });
    }
}

void Tournament::Wait() {
    for (auto& w : workers_) {
        if (w.joinable()) {
            w.join();
        }
    }
}

void Tournament::Work() {
    BattleGroups groups = CopyGroups(*groups_);
    const int sides = groups.GroupMode ? 2 : 1;
    const size_t total = groups.BattleList[1].size() + groups.BattleList[2].size();
    const BattleEngine* engineRef = nullptr;
    TallyDisplay display(groups, engineRef);
    TallyHost host(cancel_, display);
    StillClock clock;
    SeededRandom random(0);
    BattleEngine engine(groups, display, random, clock, host);
    engineRef = &engine;
    host.Engine = &engine;
    engine.SetTurnLimit(options_.MaxTurns);
    engine.Show();

    TournamentTally mine(tally_.Warriors.size());
    bool stop = false;
    while (!stop) {
        // Example: with 20 battles the claims give 0, 8 and 16, and the last batch ends at 20. Any
        // later claim is 20 or more and ends the worker.
        const uint64_t first = next_.fetch_add(kBatch, std::memory_order_relaxed);
        if (first >= options_.Battles) {
            break;
        }
        const uint64_t last = std::min(options_.Battles, first + kBatch);
        for (uint64_t k = first; k < last; ++k) {
            if (cancel_.load(std::memory_order_relaxed)) {
                stop = true;
                break;
            }
            random.Seed(BattleSeed(options_.Seed, options_.First + k));
            display.Reset();
            host.Reset();
            engine.Start();
            // A cancel seen here may have aborted the battle, so the battle is dropped.
            if (cancel_.load(std::memory_order_relaxed)) {
                // Cut short by the cancellation: not counted.
                stop = true;
                break;
            }
            const uint64_t turns = engine.Turns();
            // The turn limit or the quiet check ended the battle without an outcome; its turns and
            // energy still count, its wins and placings do not.
            const bool unended = engine.TurnLimitReached() || host.Quiet;
            ++mine.Battles;
            mine.Turns += turns;
            bool anyWin = false;
            size_t slot = 0;
            for (int side = 1; side <= sides; ++side) {
                const WarriorList& list = groups.BattleList[side];
                for (size_t i = 0; i < list.size(); ++i, ++slot) {
                    const Warrior& w = *list[i];
                    WarriorTally& t = mine.Warriors[slot];
                    // Energy is summed as whole units of 2^-32 so the sum is exact; a level of 1.5
                    // adds 6442450944 units.
                    const long double units =
                        std::min(static_cast<long double>(w.EnergyLevel) * kEnergyUnit, kEnergyCap);
                    t.Energy += static_cast<uint64_t>(std::llround(units));
                    t.Turns += display.TurnsSurvived(side, static_cast<int>(i), turns);
                    if (unended) {
                        continue;
                    }
                    // Survivors are marked "WIN" at the end; stopped warriors hold their placing.
                    if (w.EnergyLevel > 0) {
                        anyWin = true;
                        ++t.Wins;
                        ++t.Placings[1];
                    } else if (w.Placing > 0 && static_cast<size_t>(w.Placing) <= total) {
                        ++t.Placings[w.Placing];
                    }
                }
            }
            // Unended takes precedence, and a finished battle with no survivor is a tie. In group
            // mode, side 1 wins while it has an active warrior, otherwise side 2 does.
            if (unended) {
                ++mine.Unended;
            } else if (!anyWin) {
                ++mine.Ties;
            } else if (groups.GroupMode) {
                ++mine.GroupWins[engine.ActiveCount(1) > 0 ? 1 : 2];
            }
            done_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        tally_.Add(mine);
    }
    // Subtracted after the merge, so a reader that loads 0 with acquire order sees every worker's
    // tally in tally_.
    running_.fetch_sub(1, std::memory_order_acq_rel);
}

// Wilson score interval for successes out of n; n = 0 gives a default interval. Example: 5 of 10
// gives p 0.5, centre 0.5 and a half width of about 0.263, so about 0.237 to 0.763.
ConfidenceInterval WilsonInterval(uint64_t successes, uint64_t n) {
    if (n == 0) {
        return {};
    }
    const double nn = static_cast<double>(n);
    const double p = static_cast<double>(successes) / nn;
    const double z2 = kZ95 * kZ95;
    const double denominator = 1.0 + z2 / nn;
    const double centre = (p + z2 / (2.0 * nn)) / denominator;
    const double half = kZ95 * std::sqrt(p * (1.0 - p) / nn + z2 / (4.0 * nn * nn)) / denominator;
    // The bounds at 0 and n successes are exactly 0 and 1; computed, they would be off by a
    // rounding error.
    return {successes == 0 ? 0.0 : std::max(0.0, centre - half),
            successes == n ? 1.0 : std::min(1.0, centre + half)};
}

// The counts must iterate in ascending value. Example: value 1 twice, 3 once and 4 once make n 4
// and positions 1 and 2. Value 1 covers position 1 and value 3 covers position 2, so the median is
// 2.0. For odd n both positions coincide.
double MedianOfCounts(const PlacingCounts& counts) {
    uint64_t n = 0;
    for (const auto& [value, count] : counts) {
        n += count;
    }
    if (n == 0) {
        return kNaN;
    }
    // The values at the middle positions (n - 1) / 2 and n / 2, counted from 0.
    const uint64_t lowPos = (n - 1) / 2;
    const uint64_t highPos = n / 2;
    double low = 0;
    double high = 0;
    uint64_t seen = 0;
    bool lowFound = false;
    for (const auto& [value, count] : counts) {
        seen += count;
        if (!lowFound && seen > lowPos) {
            low = value;
            lowFound = true;
        }
        if (seen > highPos) {
            high = value;
            break;
        }
    }
    return (low + high) / 2.0;
}

// Rows come in the slot order of Work: each warrior, then both group rows in group mode, then the
// tie and unended rows. Rates and intervals are over all counted battles, including unended ones.
std::vector<OutcomeRow> TournamentRows(const BattleGroups& groups, const TournamentTally& tally) {
    std::vector<OutcomeRow> rows;
    const uint64_t n = tally.Battles;
    auto outcome = [&](OutcomeRow::Kind kind, int side, uint64_t count) {
        OutcomeRow row;
        row.What = kind;
        row.Side = side;
        row.Count = count;
        row.Rate = n == 0 ? kNaN : static_cast<double>(count) / static_cast<double>(n);
        row.Interval = WilsonInterval(count, n);
        row.MeanPlacing = row.MedianPlacing = row.MeanEnergy = row.MeanTurns = kNaN;
        return row;
    };
    const int sides = groups.GroupMode ? 2 : 1;
    size_t slot = 0;
    for (int side = 1; side <= sides; ++side) {
        for (const auto& w : groups.BattleList[side]) {
            if (slot >= tally.Warriors.size()) {
                break;
            }
            const WarriorTally& t = tally.Warriors[slot++];
            OutcomeRow row = outcome(OutcomeRow::Kind::Warrior, side, t.Wins);
            row.Warrior = w.get();
            WideSum placingSum = 0;
            uint64_t placed = 0;
            for (const auto& [placing, count] : t.Placings) {
                placingSum += static_cast<WideSum>(count) * static_cast<uint32_t>(placing);
                placed += count;
            }
            row.MeanPlacing = Ratio(placingSum, placed);
            row.MedianPlacing = MedianOfCounts(t.Placings);
            // Units are turned back into energy by dividing by 2^32, then by the battles, so
            // unended battles are averaged in too.
            row.MeanEnergy =
                n == 0 ? kNaN
                       : static_cast<double>(static_cast<long double>(t.Energy) / kEnergyUnit / n);
            row.MeanTurns = Ratio(t.Turns, n);
            rows.push_back(row);
        }
    }
    if (groups.GroupMode) {
        for (int side = 1; side <= 2; ++side) {
            rows.push_back(outcome(OutcomeRow::Kind::Group, side, tally.GroupWins[side]));
        }
    }
    rows.push_back(outcome(OutcomeRow::Kind::Tie, 0, tally.Ties));
    rows.push_back(outcome(OutcomeRow::Kind::Unended, 0, tally.Unended));
    return rows;
}

} // namespace veldramor

// Tournaments: the same seed gives the same tally on any number of threads, battle k follows its
// own seed, lines cost nothing of the outcome, and the counts of ties and unended battles.
#include "BattleTestSupport.h"
#include "app/TournamentTable.h"
#include "tournament/Tournament.h"
#include "warrior/Params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace veldramor;
using vdtest::Roster;
using vdtest::WarriorDef;

namespace {

// Five warriors who comment on each other, so that targets follow the comment lists.
Roster FreeRoster() {
    // Every warrior is in group 1, so this roster is a free-for-all; the numbers go to WarriorDef
    // as they stand.
    Roster r({{1, "W1", 120, 80, 90, 200, 40},
              {1, "W2", 300, 150, 60, 50, 10},
              {1, "W3", 80, 40, 200, 300, 120},
              {1, "W4", 150, 220, 100, 20, 60},
              {1, "W5", 200, 60, 150, 100, 90}});
    // The comments form the cycle W1, W2, W3 and the pair W4, W5, with W4 also on W1, so every
    // warrior has at least one entry in its comment list.
    r.Comment("W1", "W2", 4, 400);
    r.Comment("W2", "W3", 2, 900);
    r.Comment("W3", "W1", 7, 300);
    r.Comment("W5", "W4", 1, 100);
    r.Comment("W4", "W5", 3, 500);
    r.Comment("W4", "W1", 3, 500);
    // SayRateCalc runs only after every comment is in, then BattlePrepare; each roster in these
    // tests is brought to this prepared state before any battle.
    for (auto& m : r.Members) {
        SayRateCalc(m->SayList);
    }
    BattlePrepare(r.Groups);
    return r;
}

// Group 1 holds A1 to A3 and group 2 holds B1 and B2 (the trailing true); the comments cross the
// groups (A1 on B1, B2 on A1) and stay inside them (A2 on A3, B1 on B2).
Roster GroupRoster() {
    Roster r({{1, "A1", 120, 80, 90, 200, 40},
              {1, "A2", 300, 150, 60, 50, 10},
              {1, "A3", 80, 40, 200, 300, 120},
              {2, "B1", 150, 220, 100, 20, 60},
              {2, "B2", 200, 60, 150, 100, 90}},
             true);
    r.Comment("A1", "B1", 4, 400);
    r.Comment("A2", "A3", 2, 900);
    r.Comment("B2", "A1", 7, 300);
    r.Comment("B1", "B2", 3, 500);
    for (auto& m : r.Members) {
        SayRateCalc(m->SayList);
    }
    BattlePrepare(r.Groups);
    return r;
}

// Start then Wait blocks until the workers end; the checks tie the count Done to the tally's
// Battles before the tally is returned.
TournamentTally RunTournament(const BattleGroups& groups, uint64_t battles, uint64_t seed,
                              unsigned threads, uint64_t maxTurns = kTournamentDefaultMaxTurns) {
    // The options go in the order battles, seed, threads, maxTurns; the share test adds a fifth,
    // the index of the first battle.
    Tournament t(groups, {battles, seed, threads, maxTurns});
    t.Start();
    t.Wait();
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(t.Done(), t.Tally().Battles);
    return t.Tally();
}

// Compares every counted field, warrior by warrior in roster order; Turns and Energy are compared
// with == inside EXPECT_TRUE.
void ExpectSameTally(const TournamentTally& a, const TournamentTally& b) {
    EXPECT_EQ(a.Battles, b.Battles);
    EXPECT_EQ(a.Ties, b.Ties);
    EXPECT_EQ(a.Unended, b.Unended);
    EXPECT_EQ(a.GroupWins[1], b.GroupWins[1]);
    EXPECT_EQ(a.GroupWins[2], b.GroupWins[2]);
    EXPECT_TRUE(a.Turns == b.Turns);
    ASSERT_EQ(a.Warriors.size(), b.Warriors.size());
    for (size_t i = 0; i < a.Warriors.size(); ++i) {
        EXPECT_EQ(a.Warriors[i].Wins, b.Warriors[i].Wins) << i;
        EXPECT_EQ(a.Warriors[i].Placings, b.Warriors[i].Placings) << i;
        EXPECT_TRUE(a.Warriors[i].Energy == b.Warriors[i].Energy) << i;
        EXPECT_TRUE(a.Warriors[i].Turns == b.Warriors[i].Turns) << i;
    }
}

// Counts the draws of a seeded generator.
class CountingRandom final : public IRandomSource {
public:
    // Wraps SeededRandom and counts each call of either method, so two battles on one seed can be
    // compared by how many draws they took.
    explicit CountingRandom(uint64_t seed) : random_(seed) {}
    double Random() override {
        ++Draws;
        return random_.Random();
    }
    int32_t RandomInt(int32_t n) override {
        ++Draws;
        return random_.RandomInt(n);
    }
    uint64_t Draws = 0;

private:
    SeededRandom random_;
};

// What one battle leaves: its turns, random draws and lines shown, and each warrior's judge cell
// and energy, side 1 first.
struct Outcome {
    uint64_t Turns = 0, Draws = 0, Lines = 0;
    std::vector<std::string> Judges;
    std::vector<float> Energies;
};

// Both host callbacks do nothing, so the battle runs straight through without pausing or
// processing events.
struct NoHost final : IBattleHost {
    void ProcessEvents() override {}
    void SpeedPause() override {}
};

// WantsLines answers what the constructor was given, and every delivered line is counted, so with
// Wants false the count shows whether the engine still sends lines.
struct LineCounter : QuietDisplay {
    explicit LineCounter(bool wants) : Wants(wants) {}
    bool WantsLines() const override { return Wants; }
    void MessageAdded(std::string_view, int) override { ++Lines; }
    bool Wants;
    uint64_t Lines = 0;
};

// Runs one battle on the given groups with a fresh display, counting random source, manual clock
// and host, calling Show then Start and reading the engine after Start returns.
Outcome Battle(BattleGroups& groups, uint64_t seed, bool lines) {
    LineCounter display(lines);
    CountingRandom random(seed);
    vdtest::ManualClock clock;
    NoHost host;
    BattleEngine engine(groups, display, random, clock, host);
    engine.Show();
    engine.Start();
    Outcome o;
    o.Turns = engine.Turns();
    o.Draws = random.Draws;
    o.Lines = display.Lines;
    // Warriors are read side 1 then side 2 in BattleList order; the replay test indexes tally
    // warriors by this order and takes the first A().size() as side 1.
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : groups.BattleList[side]) {
            o.Judges.push_back(w->JudgeCell);
            o.Energies.push_back(w->EnergyLevel);
        }
    }
    return o;
}

} // namespace

// For each roster and seed, the battle with lines must show some and the one without none, while
// turns, draws, judges and energies agree, so showing lines consumes no random draw.
TEST(Tournament, WithoutLinesTheBattleDrawsAndEndsTheSame) {
    for (bool group : {false, true}) {
        Roster r = group ? GroupRoster() : FreeRoster();
        for (uint64_t seed : {1u, 2u, 77u, 12345u}) {
            const Outcome with = Battle(r.Groups, seed, true);
            const Outcome without = Battle(r.Groups, seed, false);
            SCOPED_TRACE(testing::Message() << "group " << group << " seed " << seed);
            EXPECT_GT(with.Lines, 0u);
            EXPECT_EQ(without.Lines, 0u);
            EXPECT_EQ(with.Turns, without.Turns);
            EXPECT_EQ(with.Draws, without.Draws);
            EXPECT_EQ(with.Judges, without.Judges);
            EXPECT_EQ(with.Energies, without.Energies);
        }
    }
}

// One thread gives the reference tally for 300 battles on seed 42; 2, 3 and 8 threads must
// reproduce it exactly.
TEST(Tournament, TallyDependsOnlyOnSeedAndBattlesNotOnThreads) {
    for (bool group : {false, true}) {
        Roster r = group ? GroupRoster() : FreeRoster();
        SCOPED_TRACE(group ? "group" : "free-for-all");
        const TournamentTally one = RunTournament(r.Groups, 300, 42, 1);
        for (unsigned threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            ExpectSameTally(one, RunTournament(r.Groups, 300, 42, threads));
        }
        // Another seed gives other battles.
        const TournamentTally other = RunTournament(r.Groups, 300, 43, 2);
        EXPECT_FALSE(other.Turns == one.Turns);
    }
}

// The shares start at battles 0, 70 and 71 and run 70, 1 and 129 battles, covering battles 0 to
// 199 once each on one thread; summed with Add they must equal the whole run on two threads.
TEST(Tournament, SharesOfTheBattlesAddUpToTheWhole) {
    for (bool group : {false, true}) {
        Roster r = group ? GroupRoster() : FreeRoster();
        SCOPED_TRACE(group ? "group" : "free-for-all");
        const TournamentTally whole = RunTournament(r.Groups, 200, 9, 2);
        // A tally for the roster's number of warriors with every count at zero.
        TournamentTally sum(whole.Warriors.size());
        for (const auto& [first, count] :
             {std::pair<uint64_t, uint64_t>{0, 70}, {70, 1}, {71, 129}}) {
            Tournament share(r.Groups, {count, 9, 1, kTournamentDefaultMaxTurns, first});
            share.Start();
            share.Wait();
            sum.Add(share.Tally());
        }
        ExpectSameTally(whole, sum);
    }
}

TEST(Tournament, BattleKFollowsItsOwnSeed) {
    for (bool group : {false, true}) {
        Roster r = group ? GroupRoster() : FreeRoster();
        const uint64_t battles = 40;
        const TournamentTally tally = RunTournament(r.Groups, battles, 9, 3);
        // The same battles, one after another on this thread.
        BattleGroups copy = CopyGroups(r.Groups);
        std::vector<uint64_t> wins(tally.Warriors.size());
        uint64_t groupWins[3] = {0, 0, 0};
        uint64_t turns = 0;
        for (uint64_t k = 0; k < battles; ++k) {
            // BattleSeed(9, k) is the seed of battle k in a tournament seeded 9, so each replay
            // must match that battle.
            const Outcome o = Battle(copy, BattleSeed(9, k), false);
            turns += o.Turns;
            // a turns true when any winner has an index below A().size(), i.e. sits on side 1;
            // with GroupRoster that is indices 0 to 2, and the battle is then counted for group 1,
            // else for group 2.
            bool a = false;
            for (size_t i = 0; i < o.Judges.size(); ++i) {
                if (o.Judges[i] == "WIN") {
                    ++wins[i];
                    a = a || i < copy.A().size();
                }
            }
            ++groupWins[a ? 1 : 2];
        }
        for (size_t i = 0; i < wins.size(); ++i) {
            EXPECT_EQ(tally.Warriors[i].Wins, wins[i]) << i;
        }
        EXPECT_TRUE(tally.Turns == turns);
        // Every battle of these rosters on seed 9 ends with a winner; the win-by-win comparison
        // above rests on that.
        EXPECT_EQ(tally.Ties + tally.Unended, 0u);
        if (group) {
            EXPECT_EQ(tally.GroupWins[1], groupWins[1]);
            EXPECT_EQ(tally.GroupWins[2], groupWins[2]);
        }
    }
}

// For each placing p from 1 to n the counts over all warriors must sum to Battles, so every battle
// gives each placing exactly once, and placing 1 counts equal the wins.
TEST(Tournament, EveryEndedBattleGivesEveryPlacingOnce) {
    Roster r = FreeRoster();
    const TournamentTally tally = RunTournament(r.Groups, 200, 5, 2);
    const size_t n = tally.Warriors.size();
    uint64_t wins = 0;
    // A placing missing from the map counts as 0.
    auto count = [](const PlacingCounts& c, int32_t p) {
        const auto it = c.find(p);
        return it == c.end() ? uint64_t{0} : it->second;
    };
    for (int32_t p = 1; p <= static_cast<int32_t>(n); ++p) {
        uint64_t atP = 0;
        for (const auto& w : tally.Warriors) {
            atP += count(w.Placings, p);
        }
        EXPECT_EQ(atP, tally.Battles) << "placing " << p;
    }
    for (const auto& w : tally.Warriors) {
        wins += w.Wins;
        EXPECT_EQ(count(w.Placings, 1), w.Wins);
    }
    EXPECT_EQ(wins, tally.Battles);

    // TournamentRows gives one row per warrior, in tally order, then the tie row and the unended
    // row.
    const std::vector<OutcomeRow> rows = TournamentRows(r.Groups, tally);
    ASSERT_EQ(rows.size(), n + 2); // the warriors, ties, unended battles
    double placings = 0;
    for (size_t i = 0; i < n; ++i) {
        placings += rows[i].MeanPlacing;
        EXPECT_LE(rows[i].Interval.Low, rows[i].Rate);
        EXPECT_GE(rows[i].Interval.High, rows[i].Rate);
        EXPECT_GT(rows[i].MeanTurns, 0);
    }
    // Since each battle hands out placings 1 to n once, the warriors' mean placings sum to
    // n(n+1)/2: with n = 5, 15.
    EXPECT_NEAR(placings, static_cast<double>(n * (n + 1) / 2), 1e-9);
    EXPECT_EQ(rows[n].What, OutcomeRow::Kind::Tie);
    EXPECT_EQ(rows[n + 1].What, OutcomeRow::Kind::Unended);
}

TEST(Tournament, UnendedBattlesAreCountedNotWon) {
    struct Case {
        const char* name;
        std::vector<WarriorDef> warriors;
        bool group;
        uint64_t maxTurns;
    };
    // Each case runs 20 battles on seed 3 and two threads.
    const uint64_t n = 20;
    const std::vector<Case> cases = {
        // Nobody can deal damage: every battle runs to the bound.
        {"no damage", {{1, "W1", 100, 100, 0}, {1, "W2", 100, 100, 0}}, false, 5000},
        {"no damage, groups", {{1, "A1", 100, 100, 0}, {2, "B1", 100, 100, 0}}, true, 5000},
        // A bound too tight for any battle to end.
        {"tight bound", {{1, "W1", 100, 100, 10}, {1, "W2", 100, 100, 10}}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Roster r(c.warriors, c.group);
        BattlePrepare(r.Groups);
        // Every battle runs to the bound, so total turns and each warrior's turns are 20 ×
        // maxTurns: 100000 for the no-damage cases, 40 for the tight bound.
        const TournamentTally tally = RunTournament(r.Groups, n, 3, 2, c.maxTurns);
        EXPECT_EQ(tally.Battles, n);
        EXPECT_EQ(tally.Unended, n);
        EXPECT_EQ(tally.Ties, 0u);
        EXPECT_TRUE(tally.Turns == n * c.maxTurns);
        for (const auto& w : tally.Warriors) {
            EXPECT_EQ(w.Wins, 0u);
            EXPECT_TRUE(w.Turns == n * c.maxTurns);
        }
        EXPECT_EQ(tally.GroupWins[1] + tally.GroupWins[2], 0u);
        const auto rows = TournamentRows(r.Groups, tally);
        // The unended row is last with all 20 battles, rate 1.0; with no warrior ever placed, the
        // first row's mean placing is NaN.
        EXPECT_EQ(rows.back().What, OutcomeRow::Kind::Unended);
        EXPECT_EQ(rows.back().Count, n);
        EXPECT_DOUBLE_EQ(rows.back().Rate, 1.0);
        EXPECT_TRUE(std::isnan(rows.front().MeanPlacing));
    }
}

TEST(Tournament, CancelStopsTheWorkersAndCountsNoBattleCutShort) {
    // Battles that never end by themselves: only the cancellation stops the workers.
    Roster r({{1, "W1", 100, 100, 0}, {1, "W2", 100, 100, 0}});
    BattlePrepare(r.Groups);
    // Cancel is called right after Start; no battle may count as done, and the tally stays empty.
    Tournament t(r.Groups, {1000, 1, 2, kTournamentDefaultMaxTurns});
    t.Start();
    t.Cancel();
    t.Wait();
    EXPECT_TRUE(t.Finished());
    EXPECT_TRUE(t.Cancelled());
    EXPECT_EQ(t.Done(), 0u);
    EXPECT_EQ(t.Tally().Battles, 0u);
    // Destroying a running tournament cancels and joins it as well.
    auto running = std::make_unique<Tournament>(r.Groups, TournamentOptions{1000, 1, 2});
    running->Start();
    running.reset();
}

// The expected bounds are those of the Wilson score interval at z = 1.96, to four places: for 5 of
// 10 the centre is 0.5 and the half-width 0.2634; 0 of 0 gives the whole range 0 to 1.
TEST(Tournament, WilsonIntervals) {
    struct Case {
        uint64_t k, n;
        double low, high;
    } const cases[] = {
        {0, 10, 0.0, 0.2775},        {1, 10, 0.0179, 0.4042},   {5, 10, 0.2366, 0.7634},
        {10, 10, 0.7225, 1.0},       {50, 100, 0.4038, 0.5962}, {0, 0, 0.0, 1.0},
        {999, 1000, 0.9944, 0.9998},
    };
    for (const Case& c : cases) {
        const ConfidenceInterval i = WilsonInterval(c.k, c.n);
        EXPECT_NEAR(i.Low, c.low, 5e-5) << c.k << "/" << c.n;
        EXPECT_NEAR(i.High, c.high, 5e-5) << c.k << "/" << c.n;
    }
}

// Each map takes a placing to how often it occurred; the median takes the middle value, or the
// mean of the two middle ones: {1,1},{2,1} is 1 and 2, giving 1.5; {1,3},{3,1} is 1,1,1,3, giving
// 1.0; a zero count adds nothing, so {2,0},{7,1} gives 7.
TEST(Tournament, MedianOfCounts) {
    struct Case {
        PlacingCounts counts;
        double median;
    } const cases[] = {
        {{{1, 1}, {2, 1}}, 1.5}, {{{1, 3}, {3, 1}}, 1.0},         {{{3, 2}}, 3.0},
        {{{1, 1}, {4, 1}}, 2.5}, {{{1, 2}, {2, 1}, {3, 2}}, 2.0}, {{{2, 0}, {7, 1}}, 7.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MedianOfCounts(c.counts), c.median);
    }
    // An empty map or one holding only zero counts has no median and gives NaN.
    EXPECT_TRUE(std::isnan(MedianOfCounts({})));
    EXPECT_TRUE(std::isnan(MedianOfCounts({{1, 0}})));
}

// The tally is filled by hand: 8 battles, 2 ties, and warrior 0 winning 6 with placing 1 six times
// and 5 twice, so rate 6/8 = 75,00, mean placing (6 + 10)/8 = 2,00, median 1 and turns 100/8 =
// 12,5.
TEST(Tournament, TableCells) {
    Roster r = FreeRoster();
    TournamentTally tally(r.Groups.A().size());
    tally.Battles = 8;
    tally.Ties = 2;
    tally.Warriors[0].Wins = 6;
    tally.Warriors[0].Placings = {{1, 6}, {5, 2}};
    // 8 × 2^31, which the comment reads as 0.5 per battle; the cell shows that mean as 500,000.
    tally.Warriors[0].Energy = WideSum(8) << 31; // 0.5 in every battle
    tally.Warriors[0].Turns = 100;
    const auto rows = TournamentRows(r.Groups, tally);
    const auto first = TournamentRowCells(rows[0], ',');
    EXPECT_EQ(first[TourCol::Kind], "A");
    EXPECT_EQ(first[TourCol::ID], r.Groups.A()[0]->Member->ID);
    EXPECT_EQ(first[TourCol::Wins], "6");
    // The ',' passed above is the decimal separator; the calls without it use '.', as the tie
    // row's 2/8 = 25.00 shows.
    EXPECT_EQ(first[TourCol::Rate], "75,00");
    EXPECT_EQ(first[TourCol::MeanPlacing], "2,00");
    EXPECT_EQ(first[TourCol::MedianPlacing], "1,0");
    EXPECT_EQ(first[TourCol::MeanEnergy], "500,000");
    EXPECT_EQ(first[TourCol::MeanTurns], "12,5");
    // A warrior without a placing shows none; a tie row names no warrior.
    const auto second = TournamentRowCells(rows[1]);
    EXPECT_EQ(second[TourCol::MeanPlacing], "-");
    // Index A().size() is the tie row, since the warrior rows come first.
    const auto tie = TournamentRowCells(rows[r.Groups.A().size()]);
    EXPECT_EQ(tie[TourCol::Kind], "引き分け");
    EXPECT_EQ(tie[TourCol::ID], "");
    EXPECT_EQ(tie[TourCol::Rate], "25.00");
    // Nothing counted: rates and intervals are not numbers.
    const auto empty = TournamentRowCells(TournamentRows(r.Groups, TournamentTally(5))[0]);
    EXPECT_EQ(empty[TourCol::Rate], "-");
    EXPECT_EQ(empty[TourCol::Low], "-");
}

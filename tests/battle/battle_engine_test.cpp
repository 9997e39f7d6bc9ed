#include "BattleTestSupport.h"

#include "battle/BattleTexts.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace veldramor;
using vdtest::Battle;
using vdtest::Roster;
using vdtest::WarriorDef;

namespace {

// One scripted battle: the randoms are exactly the draws of the turns taken; `turns` > 0 stops it
// as Abort would during that turn, 0 lets it run to its end.
struct BattleCase {
    const char* Name;
    bool GroupMode;
    std::vector<WarriorDef> Warriors;
    std::vector<std::tuple<const char*, const char*, int>>
        Comments; // from, to, comments of 10 bytes
    std::vector<double> Randoms;
    int Turns;
    std::vector<std::string> Lines;
    std::vector<std::string> Judge; // 判定 of every warrior, group A then group B
    std::array<int, 2> Active;      // ActiveCount of both sides when the battle ended
    int Pauses;
};

std::ostream& operator<<(std::ostream& os, const BattleCase& c) {
    return os << c.Name;
}

class BattleTurns : public ::testing::TestWithParam<BattleCase> {};

TEST_P(BattleTurns, WritesTheLinesAndCellsOfTheScriptedTurns) {
    const BattleCase& c = GetParam();
    Roster roster(c.Warriors, c.GroupMode);
    for (const auto& [from, to, count] : c.Comments) {
        roster.Comment(from, to, count, 10 * count);
    }
    Battle battle(roster, c.Randoms);
    battle.Host.AbortAtTurn = c.Turns;
    battle.Engine.Start();

    EXPECT_EQ(battle.Display.Lines, c.Lines);
    EXPECT_EQ(battle.Random.Used(), battle.Random.Count()) << "draws not taken";
    std::vector<std::string> judge;
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : roster.Groups.BattleList[side]) {
            judge.push_back(w->JudgeCell);
        }
    }
    EXPECT_EQ(judge, c.Judge);
    EXPECT_EQ(battle.Engine.ActiveCount(1), c.Active[0]);
    EXPECT_EQ(battle.Engine.ActiveCount(2), c.Active[1]);
    EXPECT_EQ(battle.Host.Pauses, c.Pauses);
}

// Defaults: life force, armament and destructive power 100, no retaliation and no defence, so
// every rate is 1 or 0, the damage value of a warrior at full energy is 0.1 (shown 1000.000) and
// a hit that lands costs 0.15. With n warriors of equal armament, the draw (k + 0.5) / n picks
// the attacker k and, as RandomInt(n), the target k.
const WarriorDef W1{1, "W1"}, W2{1, "W2"}, W3{1, "W3"}, W4{1, "W4"}, W5{1, "W5"};
const WarriorDef W2Weak{1, "W2", 5};

const std::string kEnd = "戦闘終了";

INSTANTIATE_TEST_SUITE_P(
    FreeForAll, BattleTurns,
    ::testing::Values(
        BattleCase{"AttackLands",
                   false,
                   {W1, W2},
                   {},
                   {0.25, 0.75, 0.5, 0.5},
                   1,
                   {"【W1】 から 【W2】 への攻撃 [1000.000]",
                    "【W2】 被弾  Energy Level 低下:850.000", kEnd},
                   {"WIN", "WIN"},
                   {2, 0},
                   1},
        BattleCase{"FendedOffThenRetaliation",
                   false,
                   {W1, {1, "W2", 100, 100, 100, 100, 100}},
                   {},
                   {0.25, 0.75, 0.1, 0.2, 0.9},
                   1,
                   {"【W1】 から 【W2】 への攻撃 [1000.000]",
                    "【W2】 から 【W1】 への報復攻撃 [1000.000]",
                    "【W1】 被弾  Energy Level 低下:850.000", kEnd},
                   {"WIN", "WIN"},
                   {2, 0},
                   2},
        // The retaliation's damage comes from the target's energy before the hit (1000.000, not
        // 850.000).
        BattleCase{"RetaliationAfterHit",
                   false,
                   {W1, {1, "W2", 100, 100, 100, 100, 0}},
                   {},
                   {0.25, 0.75, 0.5, 0.2, 0.9},
                   1,
                   {"【W1】 から 【W2】 への攻撃 [1000.000]",
                    "【W2】 被弾  Energy Level 低下:850.000",
                    "【W2】 から 【W1】 への報復攻撃 [1000.000]",
                    "【W1】 被弾  Energy Level 低下:850.000", kEnd},
                   {"WIN", "WIN"},
                   {2, 0},
                   2},
        // A retaliation with a damage value of 0 lands as an amount of 0: "上昇".
        BattleCase{"RetaliationWithoutDamage",
                   false,
                   {W1, {1, "W2", 100, 100, 0, 100, 0}},
                   {},
                   {0.25, 0.75, 0.5, 0.2, 0.9},
                   1,
                   {"【W1】 から 【W2】 への攻撃 [1000.000]",
                    "【W2】 被弾  Energy Level 低下:850.000",
                    "【W2】 から 【W1】 への報復攻撃 [0.000]",
                    "【W1】 被弾  Energy Level 上昇:1000.000", kEnd},
                   {"WIN", "WIN"},
                   {2, 0},
                   2},
        BattleCase{"SelfDestruct",
                   false,
                   {W1, W2},
                   {},
                   {0.25, 0.25},
                   1,
                   {"【W1】自爆事故発生 [1000.000]", "【W1】   Energy Level 低下:900.000", kEnd},
                   {"WIN", "WIN"},
                   {2, 0},
                   1},
        // W1 commented on W2 alone: Coef1 = Coef2 = 1, so the damage doubles.
        BattleCase{"CommentTargetWithBonus",
                   false,
                   {W1, W2},
                   {{"W1", "W2", 1}},
                   {0.25, 0.5, 0.5, 0.5, 0.5},
                   1,
                   {"【W1】 から 【W2】 への攻撃 [2000.000]",
                    "【W2】 被弾  Energy Level 低下:700.000", kEnd},
                   {"WIN", "WIN"},
                   {2, 0},
                   1},
        // Shares 0.25 and 0.75: the draw 0.5 passes W2's running sum and stops at W3's.
        BattleCase{"CommentTargetsWalkTheRunningSum",
                   false,
                   {W1, W2, W3},
                   {{"W1", "W2", 1}, {"W1", "W3", 3}},
                   {0.1, 0.5, 0.5, 0.5, 0.5},
                   1,
                   {"【W1】 から 【W3】 への攻撃 [1750.000]",
                    "【W3】 被弾  Energy Level 低下:737.500", kEnd},
                   {"WIN", "WIN", "WIN"},
                   {3, 0},
                   1},
        BattleCase{"CommentTargetNotDrawn",
                   false,
                   {W1, W2},
                   {{"W1", "W2", 1}},
                   {0.25, 0.3, 0.25},
                   1,
                   {"【W1】自爆事故発生 [1000.000]", "【W1】   Energy Level 低下:900.000", kEnd},
                   {"WIN", "WIN"},
                   {2, 0},
                   1},
        BattleCase{"FirstOfFiveStops",
                   false,
                   {W1, W2Weak, W3, W4, W5},
                   {},
                   {0.1, 0.3, 0.5},
                   1,
                   {"【W1】 から 【W2】 への攻撃 [1000.000]",
                    "【W2】 被弾  Energy Level 低下:0.000", "【W2】 活動停止", kEnd},
                   {"WIN", "5", "WIN", "WIN", "WIN"},
                   {4, 0},
                   1},
        // The second turn's target has stopped: nothing happens and nothing pauses.
        BattleCase{"StoppedTargetPassesSilently",
                   false,
                   {W1, W2Weak, W3},
                   {},
                   {0.1, 0.5, 0.5, 0.9, 0.5},
                   2,
                   {"【W1】 から 【W2】 への攻撃 [1000.000]",
                    "【W2】 被弾  Energy Level 低下:0.000", "【W2】 活動停止", kEnd},
                   {"WIN", "3", "WIN"},
                   {2, 0},
                   1},
        BattleCase{"EndsWithOneLeft",
                   false,
                   {W1, W2Weak},
                   {},
                   {0.25, 0.75, 0.5},
                   0,
                   {"【W1】 から 【W2】 への攻撃 [1000.000]",
                    "【W2】 被弾  Energy Level 低下:0.000", "【W2】 活動停止", kEnd},
                   {"WIN", "2"},
                   {1, 0},
                   1}),
    [](const auto& p) { return std::string(p.param.Name); });

const WarriorDef A1{1, "a1"}, A2{1, "a2"}, A3{1, "a3"}, A4{1, "a4"}, B1{2, "b1"};
const WarriorDef A1Weak{1, "a1", 5}, A2Weak{1, "a2", 5}, A3Weak{1, "a3", 5};

INSTANTIATE_TEST_SUITE_P(
    Group, BattleTurns,
    ::testing::Values(
        // The loss falls on the attacker, not on the ally the line names.
        BattleCase{"FriendlyFire",
                   true,
                   {A1, A2, B1},
                   {},
                   {0.1, 0.5, 0.001},
                   1,
                   {"【a1】から【a2】への誤爆事故発生 [1000.000]",
                    "【a1】   Energy Level 低下:900.000", kEnd},
                   {"WIN", "WIN", "WIN"},
                   {2, 1},
                   1},
        BattleCase{"CommentTargetInTheOtherGroup",
                   true,
                   {A1, A2, B1},
                   {{"a1", "b1", 1}},
                   {0.1, 0.5, 0.5, 0.5, 0.5},
                   1,
                   {"【a1】 から 【b1】 への攻撃 [2000.000]",
                    "【b1】 被弾  Energy Level 低下:700.000", kEnd},
                   {"WIN", "WIN", "WIN"},
                   {2, 1},
                   1},
        BattleCase{"SelfPickWithoutAccidentDrawsOnce",
                   true,
                   {A1, A2, B1},
                   {},
                   {0.1, 0.1, 0.5},
                   1,
                   {kEnd},
                   {"WIN", "WIN", "WIN"},
                   {2, 1},
                   1},
        BattleCase{"AllyPickWithoutSupply",
                   true,
                   {A1, A2, B1},
                   {},
                   {0.1, 0.5, 0.5, 0.5},
                   1,
                   {kEnd},
                   {"WIN", "WIN", "WIN"},
                   {2, 1},
                   1},
        BattleCase{"SupplierAtFullEnergyGivesNothing",
                   true,
                   {A1, A2, B1},
                   {},
                   {0.1, 0.5, 0.5, 0.001},
                   1,
                   {kEnd},
                   {"WIN", "WIN", "WIN"},
                   {2, 1},
                   1},
        // b1 (destructive power 10) costs a1 0.015; a1's supply of up to 0.0985 is capped at that
        // shortfall and raises a2 above its full energy.
        BattleCase{"SupplyCappedByOwnShortfall",
                   true,
                   {A1, A2, {2, "b1", 100, 100, 10}},
                   {},
                   {0.9, 0.1, 0.5, 0.5, 0.1, 0.5, 0.5, 0.001},
                   2,
                   {"【b1】 から 【a1】 への攻撃 [100.000]",
                    "【a1】 被弾  Energy Level 低下:985.000",
                    "【a1】から【a2】へ補給作戦成功 [150.000]",
                    "【a2】   Energy Level 上昇:1015.000", kEnd},
                   {"WIN", "WIN", "WIN"},
                   {2, 1},
                   2},
        // Stops at 5, 4 and 3, then a supply restarts the one at 4: the one at 3 moves up to 4.
        BattleCase{
            "RestartRenumbersPlacings",
            true,
            {A1Weak, A2Weak, A3Weak, A4, B1},
            {},
            {0.9, 0.1, 0.5, 0.9, 0.3, 0.5, 0.9, 0.5, 0.5, 0.9, 0.7, 0.5, 0.5, 0.7, 0.3, 0.5, 0.001},
            5,
            {"【b1】 から 【a1】 への攻撃 [1000.000]", "【a1】 被弾  Energy Level 低下:0.000",
             "【a1】 活動停止", "【b1】 から 【a2】 への攻撃 [1000.000]",
             "【a2】 被弾  Energy Level 低下:0.000", "【a2】 活動停止",
             "【b1】 から 【a3】 への攻撃 [1000.000]", "【a3】 被弾  Energy Level 低下:0.000",
             "【a3】 活動停止", "【b1】 から 【a4】 への攻撃 [1000.000]",
             "【a4】 被弾  Energy Level 低下:850.000", "【a4】から【a2】へ補給作戦成功 [850.000]",
             "【a2】   Energy Level 上昇:85.000", "【a2】 活動再開", kEnd},
            {"5", "WIN", "4", "WIN", "WIN"},
            {2, 1},
            5},
        // A stopped attacker's accident writes nothing and does not stop it again.
        BattleCase{"StoppedAttackerAccident",
                   true,
                   {A1Weak, A2, B1},
                   {},
                   {0.9, 0.1, 0.5, 0.1, 0.1, 0.001},
                   2,
                   {"【b1】 から 【a1】 への攻撃 [1000.000]",
                    "【a1】 被弾  Energy Level 低下:0.000", "【a1】 活動停止", kEnd},
                   {"3", "WIN", "WIN"},
                   {1, 1},
                   2},
        BattleCase{"GroupBeaten",
                   true,
                   {A1Weak, B1},
                   {},
                   {0.9, 0.1, 0.5},
                   0,
                   {"【b1】 から 【a1】 への攻撃 [1000.000]",
                    "【a1】 被弾  Energy Level 低下:0.000", "【a1】 活動停止", kEnd},
                   {"2", "WIN"},
                   {0, 1},
                   1}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(BattleEngine, StopAndEndWriteTimesSinceTheStart) {
    Roster roster({W1, W2Weak, W3});
    Battle battle(roster, {0.1, 0.5, 0.5, 0.5, 0.5});
    battle.Host.AbortAtTurn = 2;
    battle.Engine.Start();
    // The clock runs 10 ms per turn from 1000: W2 stops in the first turn, the end comes after
    // the second.
    EXPECT_EQ(battle.Engine.StartTime(), 1000u);
    EXPECT_EQ(roster.Groups.A()[1]->TimeCell, "10");
    EXPECT_EQ(roster.Groups.A()[0]->TimeCell, "20");
    EXPECT_EQ(roster.Groups.A()[2]->TimeCell, "20");
    EXPECT_EQ(roster.Groups.A()[1]->EnergyCell, "0.000");
}

TEST(BattleEngine, PauseSpinsWithoutTurnsUntilContinue) {
    Roster roster({W1, W2});
    Battle battle(roster, {0.25, 0.25});
    battle.Host.OnEvents = [&](int n) {
        if (n == 1) {
            battle.Engine.Pause();
        } else if (n == 4) {
            battle.Engine.Continue();
            battle.Engine.Abort();
        }
    };
    battle.Engine.Start();
    EXPECT_EQ(battle.Engine.Turns(), 1u);
    EXPECT_EQ(battle.Random.Used(), 2u);
    using B = BattleButtons;
    EXPECT_EQ(battle.Display.Buttons, (std::vector<B>{B::Running, B::Paused, B::Running, B::Idle}));
}

TEST(BattleEngine, NewBattleResetsEnergyAndCells) {
    Roster roster({W1, W2Weak});
    Battle battle(roster, {0.25, 0.75, 0.5, 0.1, 0.1});
    battle.Engine.Start();
    ASSERT_EQ(roster.Groups.A()[1]->JudgeCell, "2");
    battle.Host.AbortAtTurn = battle.Host.Events + 1;
    battle.Engine.Start(); // W1 picks itself, then Abort
    EXPECT_EQ(roster.Groups.A()[1]->JudgeCell, "WIN");
    EXPECT_EQ(roster.Groups.A()[1]->EnergyCell, "50.000");
    EXPECT_EQ(battle.Display.Lines.front(), "【W1】自爆事故発生 [1000.000]");
}

TEST(BattleEngine, NobodyCanDealDamageRunsUntilAbort) {
    Roster roster({{1, "W1", 100, 100, 0}, {1, "W2", 100, 100, 0}});
    SeededRandom random(5);
    vdtest::ManualClock clock;
    vdtest::ScriptedHost host(clock);
    vdtest::RecordingDisplay display;
    BattleEngine engine(roster.Groups, display, random, clock, host);
    host.Engine = &engine;
    host.AbortAtTurn = 10000;
    BattlePrepare(roster.Groups);
    engine.Show();
    engine.Start();
    EXPECT_EQ(engine.Turns(), 10000u);
    EXPECT_EQ(display.Lines, (std::vector<std::string>{"戦闘終了"}));
    EXPECT_EQ(host.Pauses, 0);
    EXPECT_EQ(roster.Groups.A()[0]->JudgeCell, "WIN");
    EXPECT_EQ(roster.Groups.A()[1]->JudgeCell, "WIN");
}

// A bound on the turns stops a battle that would go on writing for a long time as Abort would;
// a battle that ends by itself within the bound is not marked as stopped.
TEST(BattleEngine, TurnLimitStopsLongBattles) {
    struct Case {
        const char* name;
        std::vector<WarriorDef> warriors;
        uint64_t limit;
        bool reached;
    };
    // W1 deals a hundred-thousandth of W2's damage and W2 never attacks: W1 hits W2 every turn
    // for a long time.
    const std::vector<WarriorDef> slow = {{1, "W1", 100, 100, 1}, {1, "W2", 100, 0, 100000}};
    const std::vector<WarriorDef> slowGroups = {{1, "W1", 100, 100, 1}, {2, "W2", 100, 0, 100000}};
    const Case cases[] = {
        {"free-for-all", slow, 50, true},
        {"group battle", slowGroups, 50, true},
        {"ends before the bound", {W1, {1, "W2", 1, 0, 0}}, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Roster roster(c.warriors);
        roster.Groups.GroupMode = c.warriors.back().Side == 2;
        Battle battle(roster, std::vector<double>(4 * c.limit, 0.9));
        BattleEngine& engine = battle.Engine;
        engine.SetTurnLimit(c.limit);
        engine.Start();
        EXPECT_EQ(engine.TurnLimitReached(), c.reached);
        EXPECT_EQ(engine.Turns() == c.limit, c.reached);
        EXPECT_LE(engine.Turns(), c.limit);
        EXPECT_EQ(battle.Display.Lines.back(), "戦闘終了");
        if (c.reached) {
            EXPECT_GT(battle.Display.Lines.size(), c.limit); // a message in every turn
            EXPECT_EQ(roster.Groups.A()[0]->JudgeCell, "WIN");
        }
    }
}

TEST(BattleEngine, ShowFillsFreshCellsAndRates) {
    Roster roster({W1, {1, "W2", 50, 0, 25, 0, 0}});
    Battle battle(roster, {});
    const Warrior& w2 = *roster.Groups.A()[1];
    EXPECT_EQ(w2.EnergyCell, "-");
    EXPECT_EQ(w2.JudgeCell, "-");
    EXPECT_EQ(w2.TimeCell, "-");
    EXPECT_FLOAT_EQ(w2.LifeForceRate, 0.5f);
    EXPECT_EQ(w2.ArmamentRate, 0.0f);
    EXPECT_FLOAT_EQ(w2.DestructivePowerRate, 0.25f);
    EXPECT_EQ(w2.RetaliationPowerRate, 0.0f); // maximum 0
    EXPECT_EQ(roster.Groups.A()[0]->ArmamentRate, 1.0f);
    EXPECT_EQ(battle.Display.Resorts, 1);
}

} // namespace

/*
 * Checks how warriors get into and out of the groups and how they are prepared: GroupAdd,
 * WarriorFind, GroupDel and GroupClear on a Roster's members, RosterReady per mode,
 * BattlePrepare's comment lists, RatesCalc's rates against the maxima, and the battle table's
 * cells and captions. Roster gives its members the IDs AAA00001, AAA00002 and so on in definition
 * order, which the cases rely on.
 */
#include "BattleTestSupport.h"

#include "SjisText.h"
#include "battle/BattleTexts.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace veldramor;
using vdtest::Roster;
using vdtest::WarriorDef;

namespace {

std::vector<std::string> Ids(const WarriorList& list) {
    std::vector<std::string> ids;
    for (const auto& w : list) {
        ids.push_back(w->Member->ID);
    }
    return ids;
}

// Five stat cells: the test reads the first back as life force, the second as armament and the
// fifth as defence.
WarriorRow Row(const std::string& id,
               std::array<std::string, 5> cells = {"10", "20", "30", "40", "50"}) {
    return {id, cells};
}

// Rows for members already in either group and rows with unknown IDs are skipped, and each group
// stays sorted by ID whatever the row order.
TEST(Roster, GroupAddSkipsUnknownAndTakenRowsAndKeepsIdOrder) {
    Roster roster({{1, "a"}, {1, "b"}, {1, "c"}, {1, "d"}, {1, "e"}, {1, "f"}});
    BattleGroups groups;
    GroupAdd(groups, 1, roster.Members, {Row("AAA00005"), Row("AAA00002")});
    GroupAdd(groups, 2, roster.Members, {Row("AAA00003")});
    GroupAdd(groups, 1, roster.Members,
             {Row("AAA00006"), Row("AAA00002"), Row("AAA00003"), Row("ZZZ00001"),
              Row("AAA00001", {"151", "7", "0", "12", "99"})});
    EXPECT_EQ(Ids(groups.A()),
              (std::vector<std::string>{"AAA00001", "AAA00002", "AAA00005", "AAA00006"}));
    EXPECT_EQ(Ids(groups.B()), (std::vector<std::string>{"AAA00003"}));
    const Warrior& w = *groups.A()[0];
    EXPECT_EQ(w.LifeForce, 151.0f);
    EXPECT_EQ(w.Armament, 7.0f);
    EXPECT_EQ(w.Defence, 99.0f);
    EXPECT_TRUE(w.SayList.empty());
    EXPECT_EQ(WarriorFind(groups.A(), "AAA00005"), 2);
    EXPECT_EQ(WarriorFind(groups.A(), "AAA00004"), -1);
    EXPECT_EQ(WarriorFind(groups.B(), "AAA00003"), 0);
    EXPECT_EQ(WarriorFind(WarriorList{}, "AAA00003"), -1);

    // A true flag removes the warrior at that position, so entries 0 and 2 go.
    GroupDel(groups.A(), {true, false, true, false});
    EXPECT_EQ(Ids(groups.A()), (std::vector<std::string>{"AAA00002", "AAA00006"}));
    GroupClear(groups.A());
    EXPECT_TRUE(groups.A().empty());
}

// Free-for-all needs two warriors in group A, whatever B holds, and group mode needs at least one
// on each side.
TEST(Roster, RosterReadyFollowsTheMode) {
    struct Case {
        bool group;
        int a, b;
        bool ready;
    };
    for (const Case& c :
         {Case{false, 1, 5, false}, Case{false, 2, 0, true}, Case{true, 3, 0, false},
          Case{true, 0, 2, false}, Case{true, 1, 1, true}}) {
        std::vector<WarriorDef> defs;
        for (int i = 0; i < c.a; ++i) {
            defs.push_back({1, "a"});
        }
        for (int i = 0; i < c.b; ++i) {
            defs.push_back({2, "b"});
        }
        Roster roster(defs, c.group);
        EXPECT_EQ(RosterReady(roster.Groups), c.ready) << c.group << c.a << c.b;
    }
}

TEST(Roster, SayListKeepsParticipantsAndRecomputesShares) {
    Roster roster({{1, "a"}, {1, "b"}, {2, "x"}, {1, "c"}}, false);
    // c is a member but not added to any group.
    roster.Groups.A().erase(roster.Groups.A().begin() + 2);
    roster.Comment("a", "b", 1, 100);
    roster.Comment("a", "c", 5, 500);
    roster.Comment("a", "x", 3, 300);

    // Free-for-all keeps only comments on warriors in group A, so of b, c and x only b stays, with
    // both shares 1.
    BattlePrepare(roster.Groups);
    const IndividualSayList& free = roster.Groups.A()[0]->SayList;
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free[0].Coef1, 1.0f);
    EXPECT_EQ(free[0].Coef2, 1.0f);
    EXPECT_TRUE(roster.Groups.B()[0]->SayList.empty());

    // Group mode keeps b and x: Coef1 of b is 1 / (1 + 3) = 0.25 and Coef2 of x is 300 / (100 +
    // 300) = 0.75. A second run starts again from the member's comments and gives the same list.
    roster.Groups.GroupMode = true;
    for (int twice = 0; twice < 2; ++twice) {
        BattlePrepare(roster.Groups);
        const IndividualSayList& group = roster.Groups.A()[0]->SayList;
        ASSERT_EQ(group.size(), 2u);
        EXPECT_EQ(group[0].ID, roster.Member("b").ID);
        EXPECT_FLOAT_EQ(group[0].Coef1, 0.25f);
        EXPECT_FLOAT_EQ(group[1].Coef2, 0.75f);
    }
    // The member's own list is untouched.
    EXPECT_EQ(roster.Member("a").SayList.size(), 3u);
}

// Each rate is the value over the largest of that stat among the warriors taking part: life force
// 100 against 200 gives 0.5, and armament 10 against 40 gives 0.25.
TEST(Roster, RatesAgainstTheMaximaOfBothGroups) {
    Roster roster({{1, "a", 200, 10, 0, 0, 3}, {2, "b", 100, 40, 0, 0, 0}}, true);
    RatesCalc(roster.Groups);
    const Warrior& a = *roster.Groups.A()[0];
    const Warrior& b = *roster.Groups.B()[0];
    EXPECT_EQ(a.LifeForceRate, 1.0f);
    EXPECT_EQ(b.LifeForceRate, 0.5f);
    EXPECT_EQ(a.ArmamentRate, 0.25f);
    EXPECT_EQ(b.ArmamentRate, 1.0f);
    EXPECT_EQ(a.DestructivePowerRate, 0.0f); // maximum 0: no division
    EXPECT_EQ(b.RetaliationPowerRate, 0.0f);
    EXPECT_EQ(a.DefenceRate, 1.0f);
    EXPECT_EQ(b.DefenceRate, 0.0f);

    // Free-for-all: group B takes no part in the maxima.
    roster.Groups.GroupMode = false;
    RatesCalc(roster.Groups);
    EXPECT_EQ(a.ArmamentRate, 1.0f);
}

// The cells read the same under "C" and under a locale that writes decimals with a comma.
TEST(Roster, TableCellsBeforeAndAtTheStart) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << "run scripts/deps.sh";
        // W3 sets each maximum, and 16777216 must appear as a whole number, not in exponent form.
        Roster roster({{1, "W1", 151, 0, 12, 9, 100},
                       {1, "W2", 302, 1, 1, 1, 1},
                       {1, "W3", 16777216, 1000000, 999999, 1, 1}});
        RatesCalc(roster.Groups);
        BattleTableFill(roster.Groups.A());
        EXPECT_EQ(BattleRowCells(*roster.Groups.A()[0]),
                  (std::array<std::string, 10>{"AAA00001", "W1", "-", "-", "-", "151", "0", "12",
                                               "9", "100"}));
        EXPECT_EQ(BattleRowCells(*roster.Groups.A()[2]),
                  (std::array<std::string, 10>{"AAA00003", "W3", "-", "-", "-", "16777216",
                                               "1000000", "999999", "1", "1"}));
        WarriorReset(roster.Groups.A());
        const Warrior& w = *roster.Groups.A()[1];
        EXPECT_EQ(w.EnergyLevel, w.LifeForceRate);
        // Energy cells show the level times 1000 to three decimals: 302 / 16777216 × 1000 is about
        // 0.018, written with a point under either locale.
        EXPECT_EQ(w.EnergyCell, "0.018");
        EXPECT_EQ(w.JudgeCell, "-");
    }
    std::setlocale(LC_ALL, before.c_str());
}

TEST(Roster, TableCaptions) {
    std::vector<std::string> captions;
    for (auto c : BattleTableCaptions()) {
        captions.emplace_back(c);
    }
    // Ten captions, matching the ten cells of each row.
    EXPECT_EQ(captions, (std::vector<std::string>{"ID", vdtest::Sjis("ハンドル"), "EnergyLevel",
                                                  vdtest::Sjis("判定"), vdtest::Sjis("活動時間"),
                                                  vdtest::Sjis("生命力"), vdtest::Sjis("武装"),
                                                  vdtest::Sjis("破壊力"), vdtest::Sjis("迎撃能力"),
                                                  vdtest::Sjis("防御性能")}));
}

} // namespace

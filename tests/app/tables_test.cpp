// The cells of the tables that the windows and the command-line companion share.
#include "app/Tables.h"
#include "battle/CellValue.h"
#include "import/ImportSink.h"

#include <gtest/gtest.h>

#include <memory>

using namespace veldramor;

// Each coefficient is shown times 10000 with two decimals in the chosen separator, so 0.25 with
// ',' gives "2500,00" and 0.123456 gives "1234.56"; CellValue must read each text back with the
// same separator.
TEST(Tables, CoefficientsWithEitherSeparatorReadBack) {
    struct Case {
        float coef;
        char separator;
        const char* text;
    };
    const Case cases[] = {{0.25f, '.', "2500.00"},
                          {0.25f, ',', "2500,00"},
                          {1.0f, ',', "10000,00"},
                          {0.0f, '.', "0.00"},
                          {0.123456f, '.', "1234.56"}};
    for (const Case& c : cases) {
        const std::string text = FormatCoef(c.coef, c.separator);
        EXPECT_EQ(text, c.text);
        // Two decimals lose at most 0.005 of the scaled value, and the float's own error needs a
        // little more room, hence 0.006.
        EXPECT_NEAR(static_cast<double>(CellValue(text, c.separator)),
                    static_cast<double>(c.coef) * 10000.0, 0.006);
    }
}

// One member's fields must show the same way in the statistics, warrior and coefficient tables, as
// whole numbers with no exponent form even at 1000000.
TEST(Tables, RowsOfMembersAndTargets) {
    MemberList members;
    auto m = std::make_unique<Member>();
    m->ID = "AAA00001";
    m->Handle = "taro";
    m->SayCount = 3;
    m->SayVolume = 1200;
    m->LifeForce = 16777216;
    m->Armament = 1000000.0f;
    m->DestructivePower = 999999.0f;
    m->RetaliationPower = 0.0f;
    m->Defence = 151.0f;
    // The first target is the member itself, so its handle is found; the second names an ID that
    // no member has.
    m->SayList = {IndividualSay{"AAA00001", 1, 10, 0.5f, 0.25f},
                  IndividualSay{"ZZZ00009", 1, 10, 0.5f, 0.75f}};
    members.push_back(std::move(m));
    const Member& member = *members[0];

    // The target count follows the two SayList entries, not SayCount.
    const auto stats = StatisticsRowCells(member);
    EXPECT_EQ(stats[StatCol::SayVolume], "1200");
    EXPECT_EQ(stats[StatCol::TargetCount], "2");
    EXPECT_EQ(WarriorRowCells(member),
              (std::array<std::string, WarriorCol::Count>{"AAA00001", "taro", "16777216", "1000000",
                                                          "999999", "0", "151"}));
    // WarriorRowOf keeps the ID apart and puts only the cells after the ID and handle in Cells, so
    // Cells[0] is the life force and Cells[4] the defence.
    const WarriorRow row = WarriorRowOf(WarriorRowCells(member));
    EXPECT_EQ(row.ID, "AAA00001");
    EXPECT_EQ(row.Cells[0], "16777216");
    EXPECT_EQ(row.Cells[4], "151");
    // A target that is no member shows "--" as its handle.
    EXPECT_EQ(CoefRowCells(member.SayList[0], members)[CoefCol::Handle], "taro");
    EXPECT_EQ(CoefRowCells(member.SayList[1], members),
              (std::array<std::string, CoefCol::Count>{"ZZZ00009", "--", "5000.00", "7500.00"}));
    EXPECT_EQ(StatisticsColumns()[StatCol::CommentedCount].Caption, "被コメント数");
    EXPECT_TRUE(WarriorColumns()[WarriorCol::Defence].Number());
    EXPECT_FALSE(CoefColumns()[CoefCol::Handle].Number());
}

// The value a cell sorts by, per kind: what a number cell shows, and 0 for anything else.
TEST(Tables, CellSortValueByKind) {
    // Each case gives a sort kind, the cell text, the decimal separator in use, and the exact
    // value expected.
    struct Case {
        SortKind kind;
        const char* cell;
        char separator;
        long double value;
    };
    // Whole numbers take surrounding spaces and a sign and fit a signed 64-bit range, one past the
    // largest giving 0; Decimal reads only '.', UserDecimal reads the given separator, and locale
    // text always sorts by 0.
    const Case cases[] = {
        {SortKind::WholeNumber, "42", '.', 42},
        {SortKind::WholeNumber, " -7 ", '.', -7},
        {SortKind::WholeNumber, "+3", '.', 3},
        {SortKind::WholeNumber, "9223372036854775807", '.', 9223372036854775807.0L},
        {SortKind::WholeNumber, "9223372036854775808", '.', 0}, // out of range
        {SortKind::WholeNumber, "12.5", '.', 0},
        {SortKind::WholeNumber, "", '.', 0},
        {SortKind::WholeNumber, "-", '.', 0},
        {SortKind::Decimal, "12.75", '.', 12.75L},
        {SortKind::Decimal, "12,75", '.', 0},
        {SortKind::Decimal, "WIN", '.', 0},
        {SortKind::UserDecimal, "12,75", ',', 12.75L},
        {SortKind::UserDecimal, "-0,5", ',', -0.5L},
        {SortKind::LocaleText, "12", '.', 0},
    };
    // The comparison is exact on long double, so each expected value must come out with no
    // rounding.
    for (const Case& c : cases)
        EXPECT_EQ(CellSortValue(c.kind, c.cell, c.separator), c.value)
            << static_cast<int>(c.kind) << " '" << c.cell << "'";
}

// Each row's Values hold the number its cell shows, and 0 for a text cell such as the handle.
TEST(Tables, RowsCarryTheValuesTheirCellsShow) {
    Member m;
    m.ID = "AAA00001";
    m.Handle = "taro";
    m.SayCount = 3;
    m.LifeForce = 16777216;
    m.Defence = 151.0f;
    const TableRow<StatCol::Count> stats = StatisticsRow(m);
    EXPECT_EQ(stats.Cells, StatisticsRowCells(m));
    EXPECT_EQ(stats.Values[StatCol::SayCount], 3);
    EXPECT_EQ(stats.Values[StatCol::Handle], 0);
    const TableRow<WarriorCol::Count> warrior = WarriorTableRow(m);
    EXPECT_EQ(warrior.Values[WarriorCol::LifeForce], 16777216);
    EXPECT_EQ(warrior.Values[WarriorCol::Defence], 151);

    const MemberList none;
    // With ',' as the separator, 0.25 shows as "2500,00" and sorts as 2500.
    const TableRow<CoefCol::Count> coef =
        CoefRow(IndividualSay{"ZZZ00009", 1, 10, 0.5f, 0.25f}, none, ',');
    EXPECT_EQ(coef.Cells[CoefCol::Coef2], "2500,00");
    EXPECT_EQ(coef.Values[CoefCol::Coef2], 2500);

    // The energy cell "875.500" sorts as 875.5, the judge cell "WIN" as 0, and a life force of 2.5
    // as 2, the value its cell shows.
    Warrior w;
    w.Member = &m;
    w.EnergyCell = "875.500";
    w.JudgeCell = "WIN";
    w.LifeForce = 2.5f; // shown rounded to the even neighbour
    const TableRow<BattleCol::Count> battle = BattleTableRow(w);
    EXPECT_EQ(battle.Cells, BattleRowCells(w));
    EXPECT_EQ(battle.Values[BattleCol::Energy], 875.5L);
    EXPECT_EQ(battle.Values[BattleCol::Judge], 0);
    EXPECT_EQ(battle.Values[BattleCol::LifeForce], 2);
}

// The battle tables' column captions are the roster's Japanese ones.
TEST(Tables, BattleColumnsAreTheRostersCaptions) {
    // Each caption must equal the roster's Shift JIS caption at the same index once converted to
    // UTF-8.
    for (int c = 0; c < BattleCol::Count; ++c)
        EXPECT_EQ(BattleColumns()[static_cast<size_t>(c)].Caption,
                  import::SjisToUtf8(BattleTableCaptions()[static_cast<size_t>(c)]))
            << c;
    // The handle column sorts as text, the time column as a number.
    EXPECT_FALSE(BattleColumns()[BattleCol::Handle].Number());
    EXPECT_TRUE(BattleColumns()[BattleCol::Time].Number());
}

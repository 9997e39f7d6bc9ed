// The cells of the tables that the windows and the command-line companion share.
#include "app/Tables.h"
#include "battle/CellValue.h"

#include <gtest/gtest.h>

#include <memory>

using namespace veldramor;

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
        EXPECT_NEAR(static_cast<double>(CellValue(text, c.separator)),
                    static_cast<double>(c.coef) * 10000.0, 0.006);
    }
}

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
    m->SayList = {IndividualSay{"AAA00001", 1, 10, 0.5f, 0.25f},
                  IndividualSay{"ZZZ00009", 1, 10, 0.5f, 0.75f}};
    members.push_back(std::move(m));
    const Member& member = *members[0];

    const auto stats = StatisticsRowCells(member);
    EXPECT_EQ(stats[StatCol::SayVolume], "1200");
    EXPECT_EQ(stats[StatCol::TargetCount], "2");
    EXPECT_EQ(WarriorRowCells(member),
              (std::array<std::string, WarriorCol::Count>{"AAA00001", "taro", "16777216", "1000000",
                                                          "999999", "0", "151"}));
    const WarriorRow row = WarriorRowOf(WarriorRowCells(member));
    EXPECT_EQ(row.ID, "AAA00001");
    EXPECT_EQ(row.Cells[0], "16777216");
    EXPECT_EQ(row.Cells[4], "151");
    // A target that is no member shows "--" as its handle.
    EXPECT_EQ(CoefRowCells(member.SayList[0], members)[CoefCol::Handle], "taro");
    EXPECT_EQ(CoefRowCells(member.SayList[1], members),
              (std::array<std::string, CoefCol::Count>{"ZZZ00009", "--", "5000.00", "7500.00"}));
    EXPECT_EQ(StatisticsColumns()[StatCol::CommentedCount].Caption, "被コメント数");
    EXPECT_TRUE(WarriorColumns()[WarriorCol::Defence].Number);
    EXPECT_FALSE(CoefColumns()[CoefCol::Handle].Number);
}

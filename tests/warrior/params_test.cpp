/*
 * Tests the warrior parameter stage. The first case runs a worked log through RunLog into members
 * and articles, then checks ComputeAverages and WarriorPrmCalc against exact expected values. The
 * other cases build members by hand with Make and skip the log. Further cases pin down
 * RoundHalfEven, the refusal of impossible counts, a defence that keeps growing past 32-bit
 * products, and the locale-independent text of FormatParameter and FixedDecimal.
 */
#include "SjisText.h"
#include "log/LogRun.h"
#include "log/PlainNumber.h"
#include "warrior/Params.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <utility>

using namespace veldramor;

namespace {

// Sets only the ID and the six counts. The parameter fields are left at their defaults for
// WarriorPrmCalc to fill.
std::unique_ptr<Member> Make(const char* id, int32_t p, int32_t v, int32_t r, int32_t rv, int32_t c,
                             int32_t cv) {
    auto m = std::make_unique<Member>();
    m->ID = id;
    m->SayCount = p;
    m->SayVolume = v;
    m->RootSayCount = r;
    m->RootSayVolume = rv;
    m->CommentedCount = c;
    m->CommentedVolume = cv;
    return m;
}

// Holds the five expected parameters in the order ExpectParameters compares them: life, armament,
// destructive power, retaliation power, defence.
struct Expected {
    int32_t life;
    float arm, des, ret, def;
};

void ExpectParameters(const Member& m, const Expected& e) {
    // Tags every failure with the member ID, so a mismatch among several members shows which one
    // failed.
    SCOPED_TRACE(m.ID);
    EXPECT_EQ(m.LifeForce, e.life);
    EXPECT_EQ(m.Armament, e.arm);
    EXPECT_EQ(m.DestructivePower, e.des);
    EXPECT_EQ(m.RetaliationPower, e.ret);
    EXPECT_EQ(m.Defence, e.def);
}

} // namespace

TEST(Parameters, WorkedExampleFromTheLog) {
    vdtest::TempDir dir;
    const std::string path = dir.File("forum.log");
    vdtest::WriteFile(path, vdtest::WorkedExampleLog());
    MemberList members;
    ArticleList articles;
    ASSERT_EQ(RunLog(path, members, articles, {}), LogRunResult::Completed);

    Averages a;
    ASSERT_TRUE(ComputeAverages(members, a));
    // Each float average is widened to double and compared exactly. Any change to the float
    // arithmetic or its order shows up here, even one too small for EXPECT_FLOAT_EQ to catch.
    EXPECT_EQ(static_cast<double>(a.P), 3.3333332538604736);
    EXPECT_EQ(static_cast<double>(a.V), 851.0);
    EXPECT_EQ(static_cast<double>(a.R), 1.6666666269302368);
    EXPECT_EQ(static_cast<double>(a.RV), 367.6666564941406);
    EXPECT_EQ(static_cast<double>(a.C), 2.6666667461395264);
    EXPECT_EQ(static_cast<double>(a.CV), 484.3333435058594);

    ASSERT_TRUE(WarriorPrmCalc(members));
    // The braces follow the Expected field order, so member 0 has life 218 and defence 115.
    ExpectParameters(*members[0], {218, 151, 278, 515, 115});
    ExpectParameters(*members[1], {121, 61, 60, 344, 146});
    ExpectParameters(*members[2], {205, 121, 264, 437, 42});

    const IndividualSayList& b = members[1]->SayList;
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].ID, "AAA00001");
    // Member 1 has two say-list entries, and the Coef1 and Coef2 values of each are checked. Each
    // Coef2 pair sums to 1.0, and each Coef1 is 0.5.
    EXPECT_FLOAT_EQ(b[0].Coef1, 0.5f);
    EXPECT_FLOAT_EQ(b[0].Coef2, 0.6f);
    EXPECT_FLOAT_EQ(b[1].Coef1, 0.5f);
    EXPECT_FLOAT_EQ(b[1].Coef2, 0.4f);
    EXPECT_EQ(members[0]->SayList[0].Coef1, 1.0f);
    EXPECT_EQ(members[2]->SayList[0].Coef2, 1.0f);
}

TEST(Parameters, SingleMemberAndNoComments) {
    MemberList members;
    members.push_back(Make("ABC00001", 1, 100, 1, 100, 0, 0));
    Averages a;
    ASSERT_TRUE(ComputeAverages(members, a));
    // With one member, each average comes out one above that member's count: SayCount 1 gives 2,
    // volume 100 gives 101, and commented volume 0 gives 1.
    EXPECT_EQ(a.P, 2.0f);
    EXPECT_EQ(a.V, 101.0f);
    EXPECT_EQ(a.CV, 1.0f);
    ASSERT_TRUE(WarriorPrmCalc(members));
    ExpectParameters(*members[0], {195, 101, 199, 501, 1});
}

TEST(Parameters, RoundingHalvesToEven) {
    // 150.5 rounds to the even 150, so adding 1 gives 151. 151.5 rounds up to the even 152, so
    // adding 1 gives 153.
    EXPECT_EQ(RoundHalfEven(150.5L) + 1, 151.0L);
    EXPECT_EQ(RoundHalfEven(151.5L) + 1, 153.0L);
    // Minus one half rounds to zero. The check passes whether the sign of the zero is kept or not,
    // because -0.0 equals 0.0.
    EXPECT_EQ(RoundHalfEven(-0.5L), 0.0L);
}

TEST(Parameters, LargeReceivedVolumeKeepsAPositiveDefence) {
    // 30,000,000 x 100 does not fit 32 bits; the defence must still grow with the volume.
    MemberList members;
    members.push_back(Make("ABC00001", 10, 1000, 5, 500, 100000, 30000000));
    members.push_back(Make("ABC00002", 10, 1000, 5, 500, 1, 100));
    ASSERT_TRUE(WarriorPrmCalc(members));
    EXPECT_GT(members[0]->Defence, 150.0f);
    EXPECT_EQ(members[0]->Defence, 201.0f); // 3e9 / 15000051 rounds to 200
}

TEST(Parameters, ImpossibleDataIsRefused) {
    const auto refuses = [](std::unique_ptr<Member> m) {
        MemberList members;
        members.push_back(std::move(m));
        return !WarriorPrmCalc(members);
    };
    EXPECT_TRUE(refuses(Make("ABC00001", 0, 100, 1, 100, 0, 0)));  // no posts
    EXPECT_TRUE(refuses(Make("ABC00001", -5, 100, 1, 100, 0, 0))); // negative posts
    EXPECT_TRUE(refuses(Make("ABC00001", 1, 100, -1, 100, 0, 0))); // an average of 0
    auto zeroTargets = Make("ABC00001", 1, 100, 1, 100, 0, 0);
    // A say-list entry whose counts are all zero must also make WarriorPrmCalc return false.
    zeroTargets->SayList.push_back({"ABC00002", 0, 0, 0, 0});
    EXPECT_TRUE(refuses(std::move(zeroTargets)));
}

// The cells are written the same under "C" and under a locale that writes decimals with a
// comma, and large values stay plain whole numbers.
TEST(Parameters, CellFormatUnderEveryLocale) {
    // Copies the current locale name, because the pointer setlocale returns can be overwritten by
    // the next call. The copy is restored after the loop.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        // Fails with a hint when the comma-decimal locale is not installed on the machine.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << "run scripts/deps.sh";
        const std::pair<float, const char*> cases[] = {
            {151.0f, "151"},       {1.5f, "1.5"},           {2.25f, "2.25"},          {0.0f, "0"},
            {999999.0f, "999999"}, {1000000.0f, "1000000"}, {16777216.0f, "16777216"}};
        for (const auto& [value, text] : cases) {
            EXPECT_EQ(FormatParameter(value), text);
        }
        // Rounds 1234.5678 to three places and must write a point, not a comma, even under the
        // German locale.
        EXPECT_EQ(FixedDecimal(1234.5678L, 3), "1234.568");
    }
    std::setlocale(LC_ALL, before.c_str());
}

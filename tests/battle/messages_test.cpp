#include "SjisText.h"
#include "battle/BattleRandom.h"
#include "battle/BattleTexts.h"
#include "battle/CellValue.h"
#include "battle/MessageKinds.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace veldramor;
using vdtest::Sjis;

namespace {

TEST(BattleTexts, AreTheShiftJisOfTheirText) {
    const std::pair<std::string_view, const char*> cases[] = {
        {texts::kAttackFmt, "【%s】 から 【%s】 への攻撃 [%.3f]"},
        {texts::kRetaliationFmt, "【%s】 から 【%s】 への報復攻撃 [%.3f]"},
        {texts::kEnergyFmt, "【%s】 %s  Energy Level %s:%.3f"},
        {texts::kStopFmt, "【%s】 活動停止"},
        {texts::kRestartFmt, "【%s】 活動再開"},
        {texts::kSelfDestructFmt, "【%s】自爆事故発生 [%.3f]"},
        {texts::kFriendlyFireFmt, "【%s】から【%s】への誤爆事故発生 [%.3f]"},
        {texts::kSupplyFmt, "【%s】から【%s】へ補給作戦成功 [%.3f]"},
        {texts::kBattleEnd, "戦闘終了"},
        {texts::kNoteHit, "被弾"},
        {texts::kFall, "低下"},
        {texts::kRise, "上昇"},
        {texts::kKeyAttack, "への攻撃"},
        {texts::kKeyRetaliation, "への報復攻撃"},
        {texts::kKeySelfDestruct, "自爆事故発生"},
        {texts::kKeyFriendlyFire, "への誤爆事故発生"},
        {texts::kKeySupply, "へ補給作戦成功"},
        {texts::kKeyEnergyFall, "Energy Level 低下"},
        {texts::kKeyEnergyRise, "Energy Level 上昇"},
        {texts::kKeyStop, "活動停止"},
        {texts::kKeyRestart, "活動再開"},
        {texts::kKeyBattleEnd, "戦闘終了"},
        {texts::kMsgFontName, "ＭＳ ゴシック"},
        {texts::kSelectWarriors, "戦士を選択して下さい。"},
    };
    for (const auto& [sjis, utf8] : cases) {
        EXPECT_EQ(sjis, Sjis(utf8)) << utf8;
    }
}

TEST(MessageKinds, KindOfFindsTheFirstKeyword) {
    const std::pair<const char*, int> cases[] = {
        {"【A】 から 【B】 への攻撃 [1.000]", 1},
        {"【A】 から 【B】 への報復攻撃 [1.000]", 2},
        {"【A】自爆事故発生 [1.000]", 3},
        {"【A】から【B】への誤爆事故発生 [1.000]", 4},
        {"【A】から【B】へ補給作戦成功 [1.000]", 5},
        {"【A】 被弾  Energy Level 低下:1.000", 6},
        {"【A】   Energy Level 上昇:1.000", 7},
        {"【A】 活動停止", 8},
        {"【A】 活動再開", 9},
        {"戦闘終了", 10},
        {"【への攻撃】 被弾  Energy Level 低下:1.000", 1}, // a handle holding an earlier keyword
        {"nothing", 0},
    };
    for (const auto& [utf8, kind] : cases) {
        EXPECT_EQ(KindOf(Sjis(utf8)), kind) << utf8;
    }
}

TEST(MessageKinds, Defaults) {
    const TMsgFonts f = MsgFontDefaults();
    const std::array<std::pair<int32_t, uint32_t>, 10> expected{{{12, 0x00FFFFFF},
                                                                 {12, 0x00FFFFFF},
                                                                 {16, 0x000000FF},
                                                                 {16, 0x000000FF},
                                                                 {12, 0x0000FF00},
                                                                 {12, 0x0000FFFF},
                                                                 {12, 0x0000FF00},
                                                                 {20, 0x000000FF},
                                                                 {20, 0x0000FF00},
                                                                 {24, 0x00808000}}};
    for (int kind = 1; kind <= kMsgKindCount; ++kind) {
        EXPECT_EQ(f[kind].FontSize, expected[kind - 1].first) << kind;
        EXPECT_EQ(f[kind].FontColor, expected[kind - 1].second) << kind;
        EXPECT_EQ(f[kind].FontName, Sjis("ＭＳ ゴシック"));
        EXPECT_EQ(f[kind].FontStyle, 0);
    }
}

TEST(CellValue, ReadsNumbersAndGivesZeroForTheRest) {
    const std::pair<const char*, long double> cases[] = {
        {"-", 0},         {"WIN", 0},     {"", 0},      {"abc", 0},   {"2500.00", 2500},
        {"850.000", 850}, {"-1.5", -1.5}, {"+2", 2},    {" 12 ", 12}, {"1e3", 1000},
        {"1e", 0},        {"12abc", 0},   {".5", 0.5L}, {"5.", 5},    {"1,5", 0},
        {"1e99999", 0},   {"inf", 0},     {"3", 3},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(CellValue(text), value) << text;
    }
    EXPECT_EQ(CellValue("1,5", ','), 1.5L);
    // Placings after "-" and "WIN"; differences too small for a float compare equal.
    EXPECT_EQ(CellCompare("WIN", "1"), -1);
    EXPECT_EQ(CellCompare("3", "-"), 1);
    EXPECT_EQ(CellCompare("WIN", "-"), 0);
    EXPECT_EQ(CellCompare("1e-50", "0"), 0);
    EXPECT_EQ(CellValue("1.5", ','), 0);
}

TEST(BattleRandom, UniformToIntFloorsAndCaps) {
    const std::tuple<double, int32_t, int32_t> cases[] = {
        {0.0, 5, 0}, {0.1999999, 5, 0}, {0.2, 5, 1},        {0.9999999999999999, 3, 2},
        {0.5, 1, 0}, {0.5, 0, 0},       {0.999, 1000, 998}, {0.9995, 1000, 999}};
    for (const auto& [u, n, expected] : cases) {
        EXPECT_EQ(UniformToInt(u, n), expected) << u << " " << n;
    }
}

TEST(BattleRandom, SeededIsRepeatableAndInRange) {
    TSeededRandom a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.Random();
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
        EXPECT_EQ(x, b.Random());
        differs = differs || x != c.Random();
    }
    EXPECT_TRUE(differs);
    // The first output of std::mt19937_64 seeded with 5489 is 14514284786278117030.
    TSeededRandom d(5489);
    EXPECT_EQ(d.Random(), static_cast<double>(14514284786278117030ull >> 11) * 0x1p-53);
}

TEST(BattleRandom, ReplayReadsLinesAndRunsOut) {
    std::istringstream good("0.25\r\n\n0\n0.9999999999999999\n");
    std::vector<double> numbers;
    std::string error;
    ASSERT_TRUE(ReadRandoms(good, numbers, error)) << error;
    TReplayRandom r(numbers);
    EXPECT_EQ(r.Random(), 0.25);
    EXPECT_EQ(r.RandomInt(7), 0);
    EXPECT_EQ(r.RandomInt(7), 6);
    EXPECT_THROW(r.Random(), TRandomsExhausted);

    for (const char* bad : {"1\n", "-0.5\n", "0.5x\n", "abc\n", "nan\n", "0.1\n2e0\n"}) {
        std::istringstream in(bad);
        std::vector<double> n;
        EXPECT_FALSE(ReadRandoms(in, n, error)) << bad;
    }
}

} // namespace

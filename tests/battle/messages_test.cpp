/*
 * Checks the battle's text and number helpers against fixed cases: the Shift JIS format constants
 * and both language tables, KindOf's keyword classification and RestyleReaches, and CellValue and
 * CellCompare on judgement texts. For the random layer it ties SeededRandom to std::mt19937_64
 * output by output, DrawToInt's integer path to UniformToInt of DrawToUnit, and ReplayRandom to
 * the numbers read by ReadRandoms. Each table case carries its input in the failure message.
 */
#include "SjisText.h"
#include "battle/BattleRandom.h"
#include "battle/BattleTexts.h"
#include "battle/CellValue.h"
#include "battle/MessageKinds.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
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
        {texts::kSelectWarriors, "戦士を選択して下さい。"},
        {kEnglishMessages.Attack, "【%s】 attacks 【%s】 [%.3f]"},
        {kEnglishMessages.Retaliation, "【%s】 retaliates against 【%s】 [%.3f]"},
        {kEnglishMessages.Energy, "【%s】%s energy level %s to %.3f"},
        {kEnglishMessages.Stop, "【%s】 is out of action"},
        {kEnglishMessages.Restart, "【%s】 is back in action"},
        {kEnglishMessages.SelfDestruct, "【%s】 self-destructs by accident [%.3f]"},
        {kEnglishMessages.FriendlyFire, "【%s】 accidentally hits ally 【%s】 [%.3f]"},
        {kEnglishMessages.Supply, "【%s】 resupplies 【%s】 [%.3f]"},
    };
    // Each constant must equal, byte for byte, the Shift JIS conversion of the UTF-8 text.
    for (const auto& [sjis, utf8] : cases) {
        EXPECT_EQ(sjis, Sjis(utf8)) << utf8;
    }
}

// Kinds run from 1 to 10 in the order of the keywords, and 0 means no keyword is present.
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
    // In the handle case the attack keyword comes before the energy keyword, and kind 1 wins over
    // 6.
    for (const auto& [utf8, kind] : cases) {
        EXPECT_EQ(KindOf(Sjis(utf8)), kind) << utf8;
    }
}

// Each language's table holds its own texts, with the placeholders in the same order.
TEST(BattleTexts, BothLanguagesTakeTheSameArguments) {
    // MessagesIn returns the tables themselves, compared by address, and the Japanese table uses
    // the texts constants.
    EXPECT_EQ(&MessagesIn(MessageLanguage::Japanese), &kJapaneseMessages);
    EXPECT_EQ(&MessagesIn(MessageLanguage::English), &kEnglishMessages);
    EXPECT_EQ(kJapaneseMessages.Attack, texts::kAttackFmt);
    EXPECT_EQ(kJapaneseMessages.BattleEnd, texts::kBattleEnd);
    // Collects the character after each '%': "%s %s %.3f" gives "ss.", so the order and count of
    // placeholders are compared.
    auto placeholders = [](std::string_view format) {
        std::string order;
        for (size_t at = format.find('%'); at != std::string_view::npos;
             at = format.find('%', at + 1)) {
            order += format[at + 1];
        }
        return order;
    };
    auto formats = [](const MessageTexts& t) {
        return std::vector<std::string_view>{t.Attack,       t.Retaliation, t.Energy,
                                             t.Stop,         t.Restart,     t.SelfDestruct,
                                             t.FriendlyFire, t.Supply,      t.BattleEnd};
    };
    const auto ja = formats(kJapaneseMessages);
    const auto en = formats(kEnglishMessages);
    for (size_t i = 0; i < ja.size(); ++i) {
        EXPECT_EQ(placeholders(en[i]), placeholders(ja[i])) << i;
    }
}

// Restyling kind n reaches a Japanese line that holds n's keyword anywhere, an English line only
// when n is its own kind.
TEST(MessageKinds, RestyleReachesTheLinesOfBothLanguages) {
    // The kinds whose restyling reaches the line, as bits.
    const std::tuple<MessageLanguage, const char*, int, unsigned> cases[] = {
        {MessageLanguage::Japanese, "【A】 から 【B】 への攻撃 [1.000]", 1, 1u << 1},
        {MessageLanguage::Japanese, "【A】 から 【B】 への報復攻撃 [1.000]", 2, 1u << 2},
        {MessageLanguage::Japanese, "【A】 被弾  Energy Level 低下:1.000", 6, 1u << 6},
        {MessageLanguage::Japanese, "【への攻撃】 被弾  Energy Level 低下:1.000", 1,
         1u << 1 | 1u << 6},
        {MessageLanguage::Japanese, "【活動再開】 活動停止", 8, 1u << 8 | 1u << 9},
        {MessageLanguage::Japanese, "nothing", 0, 0},
        {MessageLanguage::English, "【A】 attacks 【B】 [1.000]", 1, 1u << 1},
        {MessageLanguage::English, "【への攻撃】 is out of action", 8, 1u << 8},
        {MessageLanguage::English, "【A】 energy level falls to 1.000", 6, 1u << 6},
        {MessageLanguage::English, "Battle over", 10, 1u << 10},
        {MessageLanguage::English, "anything", 0, 0},
    };
    // Bit k of the mask says whether restyling kind k reaches the line, so 1u << 1 | 1u << 6 means
    // kinds 1 and 6. Every other kind the loop tries, 0 included, must not reach it.
    for (const auto& [language, utf8, lineKind, kinds] : cases) {
        for (int kind = 0; kind <= kMsgKindCount + 1; ++kind) {
            EXPECT_EQ(RestyleReaches(language, Sjis(utf8), lineKind, kind),
                      (kinds >> kind & 1u) != 0)
                << utf8 << " " << kind;
        }
    }
}

// The whole text, apart from surrounding spaces, must be one number to get a value. Anything else
// reads 0, including overflow such as "1e99999" and "inf".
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
    // The second argument is the decimal separator: with ',' the text "1,5" reads 1.5 and "1.5"
    // reads 0.
    EXPECT_EQ(CellValue("1,5", ','), 1.5L);
    // Placings after "-" and "WIN"; differences too small for a float compare equal.
    EXPECT_EQ(CellCompare("WIN", "1"), -1);
    EXPECT_EQ(CellCompare("3", "-"), 1);
    EXPECT_EQ(CellCompare("WIN", "-"), 0);
    EXPECT_EQ(CellCompare("1e-50", "0"), 0);
    EXPECT_EQ(CellValue("1.5", ','), 0);
}

// Floors u × n and keeps the result below n, giving 0 for n of 0 or 1: 0.2 × 5 gives 1, and
// 0.1999999 × 5 gives 0.
TEST(BattleRandom, UniformToIntFloorsAndCaps) {
    const std::tuple<double, int32_t, int32_t> cases[] = {
        {0.0, 5, 0}, {0.1999999, 5, 0}, {0.2, 5, 1},        {0.9999999999999999, 3, 2},
        {0.5, 1, 0}, {0.5, 0, 0},       {0.999, 1000, 998}, {0.9995, 1000, 999}};
    for (const auto& [u, n, expected] : cases) {
        EXPECT_EQ(UniformToInt(u, n), expected) << u << " " << n;
    }
}

// 1000 draws stay in [0, 1), repeat for an equal seed and differ somewhere for seed 43.
TEST(BattleRandom, SeededIsRepeatableAndInRange) {
    SeededRandom a(42), b(42), c(43);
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
    SeededRandom d(5489);
    // Random keeps the top 53 bits of an output and scales them by 2^-53.
    EXPECT_EQ(d.Random(), static_cast<double>(14514284786278117030ull >> 11) * 0x1p-53);
}

// The generator keeps its own block of outputs; they must be std::mt19937_64's, across refills of
// the block and after a new seed in the middle of one, and the draws must take one output each.
TEST(BattleRandom, SeededGivesTheNumbersOfTheStandardGenerator) {
    // The seeds include both ends of the range. std::mt19937_64 refills 312 outputs at a time, and
    // 1000 = 3 × 312 + 64, so the reseed falls in the middle of a block and the 700 outputs after
    // it cross a refill.
    for (const uint64_t seed :
         {uint64_t{0}, uint64_t{1}, uint64_t{5489}, uint64_t{0x0123456789ABCDEF}, UINT64_MAX}) {
        SCOPED_TRACE(seed);
        SeededRandom mine(seed);
        std::mt19937_64 standard(seed);
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(mine.Next(), standard()) << i;
        }
        mine.Seed(seed ^ 77);
        standard.seed(seed ^ 77);
        for (int i = 0; i < 700; ++i) {
            ASSERT_EQ(mine.Next(), standard()) << i;
        }
        // Random and RandomInt must each take exactly one output, checked with n small, near 2048
        // and near INT32_MAX.
        SeededRandom draws(seed);
        standard.seed(seed);
        for (int i = 0; i < 700; ++i) {
            ASSERT_EQ(draws.Random(), static_cast<double>(standard() >> 11) * 0x1p-53) << i;
            const int32_t n = i % 3 == 0 ? 1 + i : i % 3 == 1 ? 2048 + i : INT32_MAX - i;
            const double u = static_cast<double>(standard() >> 11) * 0x1p-53;
            ASSERT_EQ(draws.RandomInt(n), UniformToInt(u, n)) << i;
        }
    }
}

// The draw of an index in integer arithmetic against the floor in extended precision: every n of
// the integer path and some beyond it, with draws at both ends and on both sides of the steps
// k x 2^53 / n where the index changes.
TEST(BattleRandom, DrawToIntIsUniformToIntOfTheDraw) {
    constexpr uint64_t kOne = uint64_t{1} << 53;
    // (m, n, index): the first would be 2 if u x 3 were rounded to a double before the floor.
    const std::tuple<uint64_t, int32_t, int32_t> table[] = {
        {(2 * kOne - 1) / 3, 3, 1}, {(2 * kOne - 1) / 3 + 1, 3, 2},
        {kOne - 1, 2048, 2047},     {kOne / 2048 - 1, 2048, 0},
        {kOne / 2048, 2048, 1},     {kOne - 1, 1, 0},
        {kOne - 1, 0, 0},           {kOne - 1, -5, 0},
        {0, INT32_MAX, 0}};
    for (const auto& [m, n, index] : table) {
        EXPECT_EQ(DrawToInt(m, n), index) << m << " " << n;
        EXPECT_EQ(UniformToInt(DrawToUnit(m), n), index) << m << " " << n;
    }
    auto check = [](uint64_t m, int32_t n) {
        ASSERT_EQ(DrawToInt(m, n), UniformToInt(DrawToUnit(m), n)) << m << " " << n;
    };
    std::vector<int32_t> ns;
    for (int32_t n = -2; n <= 2100; ++n) {
        ns.push_back(n);
    }
    for (const int32_t n : {4096, 65535, 1000003, INT32_MAX}) {
        ns.push_back(n);
    }
    std::mt19937_64 g(3);
    for (const int32_t n : ns) {
        for (const uint64_t m : {uint64_t{0}, uint64_t{1}, kOne / 2, kOne - 2, kOne - 1}) {
            check(m, n);
        }
        if (n < 2) {
            continue;
        }
        // floor(k x 2^53 / n) without overflow: 2^53 = q x n + r.
        const uint64_t q = kOne / static_cast<uint64_t>(n);
        const uint64_t r = kOne % static_cast<uint64_t>(n);
        // 1 + g() % (n − 1) adds a random k from 1 to n − 1.
        for (const uint64_t k :
             {uint64_t{1}, static_cast<uint64_t>(n / 2), static_cast<uint64_t>(n - 1),
              1 + g() % static_cast<uint64_t>(n - 1)}) {
            const uint64_t step = k * q + k * r / static_cast<uint64_t>(n);
            // The index steps up between step and step + 1, or at step itself when n divides k ×
            // 2^53, so these four draws cover both sides of the change.
            for (const uint64_t m : {step - 1, step, step + 1, step + 2}) {
                check(m, n);
            }
        }
    }
}

TEST(BattleRandom, ReplayReadsLinesAndRunsOut) {
    // CRLF endings are accepted and a blank line is skipped, leaving three numbers. RandomInt(7)
    // on 0 gives 0, and on 0.9999999999999999 it gives 6.
    std::istringstream good("0.25\r\n\n0\n0.9999999999999999\n");
    std::vector<double> numbers;
    std::string error;
    ASSERT_TRUE(ReadRandoms(good, numbers, error)) << error;
    ReplayRandom r(numbers);
    EXPECT_EQ(r.Random(), 0.25);
    EXPECT_EQ(r.RandomInt(7), 0);
    EXPECT_EQ(r.RandomInt(7), 6);
    // A fourth draw finds the numbers used up.
    EXPECT_THROW(r.Random(), RandomsExhausted);

    // Each of these texts must fail: 1 is not below 1, and negatives, trailing text, non-numbers
    // and nan are refused. One bad line such as "2e0" fails the whole read.
    for (const char* bad : {"1\n", "-0.5\n", "0.5x\n", "abc\n", "nan\n", "0.1\n2e0\n"}) {
        std::istringstream in(bad);
        std::vector<double> n;
        EXPECT_FALSE(ReadRandoms(in, n, error)) << bad;
    }
}

} // namespace

// Battles told in English: the same events from the same draws, written from the English message
// table, each line with the kind of its event.
#include "BattleTestSupport.h"
#include "SjisText.h"

#include "battle/MessageKinds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

using namespace veldramor;
using vdtest::Battle;
using vdtest::RandomRoster;
using vdtest::Roster;
using vdtest::WarriorDef;

namespace {

struct EnglishCase {
    const char* Name;
    bool GroupMode;
    std::vector<WarriorDef> Warriors;
    std::vector<double> Randoms;
    int Turns; // the turn during which Abort is pressed
    std::vector<std::string> Lines;
    std::vector<int> Kinds;
    std::vector<std::string> Judge; // 判定 of every warrior, group A then group B
};

std::ostream& operator<<(std::ostream& os, const EnglishCase& c) {
    return os << c.Name;
}

// Joins the judge, energy and time cells of each warrior, side 1 then side 2, so two battles can
// be compared on the whole table. The time cells agree only if both battles took the same number
// of turns, since each ManualClock starts at 1000 and ScriptedHost adds 10 per turn.
std::vector<std::string> Judges(const BattleGroups& groups) {
    std::vector<std::string> cells;
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : groups.BattleList[side]) {
            cells.push_back(w->JudgeCell + " " + w->EnergyCell + " " + w->TimeCell);
        }
    }
    return cells;
}

class EnglishTurns : public ::testing::TestWithParam<EnglishCase> {};

// The scripted turns of the engine's own tests, in English and in Japanese.
TEST_P(EnglishTurns, WriteTheEventsInEnglishWithTheirKinds) {
    const EnglishCase& c = GetParam();
    // Each case runs twice, on fresh rosters, because a battle rewrites its warriors' cells; the
    // English run is checked line for line, the Japanese run only for the kinds and the table
    // cells.
    Roster english(c.Warriors, c.GroupMode);
    Battle en(english, c.Randoms);
    en.Host.AbortAtTurn = c.Turns;
    // Battle's constructor has already called Show, so the language is set here, before Start; the
    // last test shows the language takes effect when a battle starts.
    en.Engine.SetLanguage(MessageLanguage::English);
    en.Engine.Start();
    EXPECT_EQ(en.Display.Lines, c.Lines);
    EXPECT_EQ(en.Display.Kinds, c.Kinds);
    // Every scripted draw must be consumed, so the English battle draws exactly what the Japanese
    // one does.
    EXPECT_EQ(en.Random.Used(), en.Random.Count());
    std::vector<std::string> judge;
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : english.Groups.BattleList[side]) {
            judge.push_back(w->JudgeCell);
        }
    }
    EXPECT_EQ(judge, c.Judge);

    Roster japanese(c.Warriors, c.GroupMode);
    Battle ja(japanese, c.Randoms);
    ja.Host.AbortAtTurn = c.Turns;
    ja.Engine.Start();
    // Kinds follow the event, not the language, so the Japanese run must give the same sequence.
    EXPECT_EQ(ja.Display.Kinds, c.Kinds);
    EXPECT_EQ(Judges(japanese.Groups), Judges(english.Groups));
}

const WarriorDef W1{1, "W1"}, W2{1, "W2"};
const WarriorDef A1{1, "a1"}, A2{1, "a2"}, A4{1, "a4"}, B1{2, "b1"};
// The Weak warriors have life force 5, which is enough for a single hit to stop them; the others
// keep the defaults of 100.
const WarriorDef A1Weak{1, "a1", 5}, A2Weak{1, "a2", 5}, A3Weak{1, "a3", 5};

// The draws and turns match the same-named cases of the engine's own test, so these lines are the
// English forms of the Japanese lines listed there.
INSTANTIATE_TEST_SUITE_P(
    Battles, EnglishTurns,
    ::testing::Values(
        EnglishCase{"SelfDestruct",
                    false,
                    {W1, W2},
                    {0.25, 0.25},
                    1,
                    {"【W1】 self-destructs by accident [1000.000]",
                     "【W1】 energy level falls to 900.000", "Battle over"},
                    {3, 6, 10},
                    {"WIN", "WIN"}},
        EnglishCase{"RetaliationAfterHit",
                    false,
                    {W1, {1, "W2", 100, 100, 100, 100, 0}},
                    {0.25, 0.75, 0.5, 0.2, 0.9},
                    1,
                    {"【W1】 attacks 【W2】 [1000.000]",
                     "【W2】 is hit, energy level falls to 850.000",
                     "【W2】 retaliates against 【W1】 [1000.000]",
                     "【W1】 is hit, energy level falls to 850.000", "Battle over"},
                    {1, 6, 2, 6, 10},
                    {"WIN", "WIN"}},
        EnglishCase{"FriendlyFire",
                    true,
                    {A1, A2, B1},
                    {0.1, 0.5, 0.001},
                    1,
                    {"【a1】 accidentally hits ally 【a2】 [1000.000]",
                     "【a1】 energy level falls to 900.000", "Battle over"},
                    {4, 6, 10},
                    {"WIN", "WIN", "WIN"}},
        EnglishCase{
            "StopsSupplyAndRestart",
            true,
            {A1Weak, A2Weak, A3Weak, A4, B1},
            {0.9, 0.1, 0.5, 0.9, 0.3, 0.5, 0.9, 0.5, 0.5, 0.9, 0.7, 0.5, 0.5, 0.7, 0.3, 0.5, 0.001},
            5,
            {"【b1】 attacks 【a1】 [1000.000]", "【a1】 is hit, energy level falls to 0.000",
             "【a1】 is out of action", "【b1】 attacks 【a2】 [1000.000]",
             "【a2】 is hit, energy level falls to 0.000", "【a2】 is out of action",
             "【b1】 attacks 【a3】 [1000.000]", "【a3】 is hit, energy level falls to 0.000",
             "【a3】 is out of action", "【b1】 attacks 【a4】 [1000.000]",
             "【a4】 is hit, energy level falls to 850.000", "【a4】 resupplies 【a2】 [850.000]",
             "【a2】 energy level rises to 85.000", "【a2】 is back in action", "Battle over"},
            {1, 6, 8, 1, 6, 8, 1, 6, 8, 1, 6, 5, 7, 9, 10},
            {"5", "WIN", "4", "WIN", "WIN"}}),
    [](const auto& p) { return std::string(p.param.Name); });

// A line without the handles it names in brackets ("【handle】"), UTF-8.
std::string WithoutHandles(std::string line, const std::vector<std::string>& handles) {
    // Removes every bracketed occurrence of each handle, searching again from the start after each
    // erase. For example, "【W1】 attacks 【W2】 [1000.000]" with handles W1 and W2 becomes " attacks
    // [1000.000]".
    for (const std::string& h : handles) {
        const std::string named = "【" + h + "】";
        for (size_t at; (at = line.find(named)) != std::string::npos;) {
            line.erase(at, named.size());
        }
    }
    return line;
}

// The numbers of a line, in order.
std::vector<std::string> Numbers(const std::string& text) {
    std::vector<std::string> numbers;
    // A number starts at a digit and runs over digits and dots, so " [1000.000]" gives "1000.000".
    // When nothing follows the number, end is npos, substr takes the rest of the text and the loop
    // stops.
    for (size_t i = 0; i < text.size();) {
        const size_t start = text.find_first_of("0123456789", i);
        if (start == std::string::npos) {
            break;
        }
        const size_t end = text.find_first_not_of("0123456789.", start);
        numbers.push_back(text.substr(start, end - start));
        i = end == std::string::npos ? text.size() : end;
    }
    return numbers;
}

// Members are initialized in declaration order; Host needs Clock and Engine needs all four members
// before it, so Engine must stay last. The constructor runs a whole battle.
struct LanguageRun {
    vdtest::RecordingDisplay Display;
    vdtest::ManualClock Clock;
    vdtest::ScriptedHost Host{Clock};
    SeededRandom Random;
    BattleEngine Engine;
    LanguageRun(BattleGroups& groups, uint64_t seed, int maxTurns, MessageLanguage language)
        : Random(seed), Engine(groups, Display, Random, Clock, Host) {
        Host.Engine = &Engine;
        // Random rosters can contain warriors that never deal damage, so the abort turn is the
        // only bound on such a battle.
        Host.AbortAtTurn = maxTurns;
        BattlePrepare(groups);
        Engine.SetLanguage(language);
        Engine.Show();
        Engine.Start();
    }
};

// Random rosters with Japanese handles, both kinds of battle: the English battle has as many lines
// as the Japanese one, of the same kinds in the same order and with the same numbers, leaves the
// same tables and takes the same draws; outside the handles its lines are plain ASCII.
TEST(EnglishBattle, IsTheJapaneseBattleLineForLine) {
    std::mt19937_64 g(30);
    // Index 0 is kept so the check at the end can prove that no line had kind 0.
    std::vector<int> kindsSeen(kMsgKindCount + 1, 0);
    const std::string prefix = vdtest::Sjis("戦士");
    for (int round = 0; round < 160; ++round) {
        SCOPED_TRACE(round);
        const bool groupMode = round % 2 == 1;
        const int maxTurns = groupMode ? 30000 : 5000;
        // RandomRoster advances g, so a copy taken before the first roster makes the second roster
        // from identical draws; g then moves on for the next round.
        std::mt19937_64 rosterDraws = g;
        Roster japanese = RandomRoster(g, groupMode, prefix);
        Roster english = RandomRoster(rosterDraws, groupMode, prefix);
        // Both engines get the same seed, so they see the same draws for as long as they draw
        // alike.
        const auto seed = static_cast<uint64_t>(round);
        LanguageRun ja(japanese.Groups, seed, maxTurns, MessageLanguage::Japanese);
        LanguageRun en(english.Groups, seed, maxTurns, MessageLanguage::English);
        EXPECT_EQ(en.Engine.Language(), MessageLanguage::English);

        // An assertion rather than an expectation, because the loop below indexes both line
        // vectors by the same i.
        ASSERT_EQ(en.Display.Lines.size(), ja.Display.Lines.size());
        ASSERT_EQ(en.Display.Kinds, ja.Display.Kinds);
        ASSERT_EQ(Judges(english.Groups), Judges(japanese.Groups));
        ASSERT_EQ(en.Engine.ActiveCount(1), ja.Engine.ActiveCount(1));
        ASSERT_EQ(en.Engine.ActiveCount(2), ja.Engine.ActiveCount(2));
        // Compares the next value of each generator: equal seeds give equal values only if both
        // battles took the same number of draws.
        ASSERT_EQ(en.Random.Next(), ja.Random.Next()) << "the draws differ";

        // Handles are stored as Shift-JIS but the display records UTF-8, so they are converted
        // before being searched for in the lines.
        std::vector<std::string> handles;
        for (const auto& m : english.Members) {
            handles.push_back(vdtest::Utf8(m->Handle));
        }
        for (size_t i = 0; i < en.Display.Lines.size(); ++i) {
            const std::string bare = WithoutHandles(en.Display.Lines[i], handles);
            ASSERT_FALSE(bare.empty()) << en.Display.Lines[i];
            for (const char c : bare) {
                ASSERT_LT(static_cast<unsigned char>(c), 0x80) << en.Display.Lines[i];
            }
            // Handles are removed first because each handle ends with its warrior's number, which
            // would otherwise appear among the compared numbers.
            ASSERT_EQ(Numbers(bare), Numbers(WithoutHandles(ja.Display.Lines[i], handles)))
                << en.Display.Lines[i] << " / " << ja.Display.Lines[i];
            ++kindsSeen[static_cast<size_t>(en.Display.Kinds[i])];
        }
    }
    // Across all 160 rounds, each kind from 1 to kMsgKindCount must have appeared, so the
    // comparison above covered every kind of event.
    EXPECT_EQ(kindsSeen[0], 0);
    for (int kind = 1; kind <= kMsgKindCount; ++kind) {
        EXPECT_GT(kindsSeen[static_cast<size_t>(kind)], 0) << "no line of kind " << kind;
    }
}

// A handle that holds a keyword: a Japanese line takes the first kind whose keyword it holds, as
// the Japanese log always did; an English line keeps the kind of its event.
TEST(EnglishBattle, KindsDoNotDependOnTheWordsOfTheHandles) {
    std::mt19937_64 g(31);
    int changedJapanese = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool groupMode = round % 2 == 1;
        const int maxTurns = groupMode ? 30000 : 5000;
        // Three rosters come from the same draws and differ only in the handle prefix; the keyword
        // prefix is the text that marks a Japanese attack line.
        std::mt19937_64 draws1 = g, draws2 = g;
        Roster plain = RandomRoster(g, groupMode, vdtest::Sjis("戦士"));
        Roster keywordJa = RandomRoster(draws1, groupMode, vdtest::Sjis("への攻撃"));
        Roster keywordEn = RandomRoster(draws2, groupMode, vdtest::Sjis("への攻撃"));
        const auto seed = static_cast<uint64_t>(round);
        LanguageRun reference(plain.Groups, seed, maxTurns, MessageLanguage::Japanese);
        LanguageRun ja(keywordJa.Groups, seed, maxTurns, MessageLanguage::Japanese);
        LanguageRun en(keywordEn.Groups, seed, maxTurns, MessageLanguage::English);

        EXPECT_EQ(en.Display.Kinds, reference.Display.Kinds);
        ASSERT_EQ(ja.Display.Kinds.size(), reference.Display.Kinds.size());
        for (size_t i = 0; i < ja.Display.Kinds.size(); ++i) {
            // KindOf is given the line in Shift-JIS, the encoding the engine writes.
            const std::string line = vdtest::Sjis(ja.Display.Lines[i]);
            ASSERT_EQ(ja.Display.Kinds[i], KindOf(line));
            // The restyling of the event's own kind still reaches the line.
            ASSERT_TRUE(RestyleReaches(MessageLanguage::Japanese, line, ja.Display.Kinds[i],
                                       reference.Display.Kinds[i]));
            // The final check requires at least one line whose kind a handle changed, so the test
            // really exercises that case.
            changedJapanese += ja.Display.Kinds[i] != reference.Display.Kinds[i];
        }
    }
    EXPECT_GT(changedJapanese, 0);
}

// The language is read at the start of each battle.
TEST(EnglishBattle, LanguageAppliesFromTheNextBattle) {
    Roster roster({W1, W2});
    // Two draws for each battle: each draw of 0.25 makes W1 pick itself, which is a self-destruct.
    Battle battle(roster, {0.25, 0.25, 0.25, 0.25});
    battle.Host.AbortAtTurn = 1;
    battle.Engine.Start();
    EXPECT_EQ(battle.Display.Lines.back(), "戦闘終了");
    battle.Engine.SetLanguage(MessageLanguage::English);
    // Host.Events is not reset between battles; the first battle used event 1, so the second
    // battle's first turn is event 2. MessagesCleared at the new battle leaves only the English
    // lines.
    battle.Host.AbortAtTurn = 2;
    battle.Engine.Start();
    EXPECT_EQ(battle.Display.Lines,
              (std::vector<std::string>{"【W1】 self-destructs by accident [1000.000]",
                                        "【W1】 energy level falls to 900.000", "Battle over"}));
}

} // namespace

/*
 * Tests the battle export helpers. EnergyDisplay captures two interleaved streams from a real
 * BattleEngine run, the energy-level message lines and the EnergyChanged reports, and records the
 * reports into an EnergyTimeline. The first test checks the starting points, the turn order and
 * the pairing of each report with its line, and that the last TimelineRows row per warrior matches
 * its EnergyCell. The second test feeds a timeline by hand to show which points TimelineRows
 * drops. The last test checks BattleLogHtml's CSS classes, colours and decorations, and its
 * escaping of text and face names.
 */
#include "app/BattleExport.h"
#include "battle/BattleTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace veldramor;

namespace {

// Lines and energy levels as the engine reports them, in one stream.
struct EnergyDisplay final : QuietDisplay {
    std::vector<std::string> Events;
    EnergyTimeline Timeline;
    // Only message lines containing "Energy Level" are kept, reduced to the text after their last
    // ':' and prefixed "line ".
    void MessageAdded(std::string_view line, int) override {
        const std::string text = vdtest::Utf8(line);
        if (text.find("Energy Level") != std::string::npos) {
            Events.push_back("line " + text.substr(text.rfind(':') + 1));
        }
    }
    void EnergyChanged(int side, int index, uint64_t turn, float level) override {
        Timeline.Record(side, index, turn, level);
        // Each report is logged as "level " plus the formatted level, so it can be compared with
        // the text of the matching line.
        Events.push_back("level " + FormatEnergy(level));
    }
};

} // namespace

// Every energy line of a battle is preceded by the report of the level it shows, taken in the
// turn the engine was in; the battle's start reports every warrior's starting level at turn 0.
TEST(EnergyTimeline, EveryEnergyChangeIsReportedWithItsTurn) {
    // The same checks run once as a group battle and once with every warrior on side 1.
    for (const bool groupMode : {false, true}) {
        SCOPED_TRACE(groupMode ? "group battle" : "free-for-all");
        vdtest::Roster roster({{1, "W1", 100, 100, 100, 50, 10},
                               {1, "W2", 80, 120, 90, 60, 20},
                               {2, "W3", 120, 90, 110, 40, 5},
                               {2, "W4", 90, 100, 100, 70, 30}},
                              groupMode);
        // In free-for-all, side 2's warriors move to side 1, leaving side 2 empty, so its loops
        // below run zero times.
        if (!groupMode) {
            for (auto& w : roster.Groups.BattleList[2]) {
                roster.Groups.BattleList[1].push_back(std::move(w));
            }
            roster.Groups.BattleList[2].clear();
        }
        BattlePrepare(roster.Groups);
        EnergyDisplay display;
        vdtest::ManualClock clock;
        vdtest::ScriptedHost host(clock);
        SeededRandom random(3);
        BattleEngine engine(roster.Groups, display, random, clock, host);
        host.Engine = &engine;
        engine.Show();
        engine.Start();

        const auto& points = display.Timeline.Points();
        // More than the four starting points, so at least one change happened during the battle.
        ASSERT_GT(points.size(), 4u);
        // Counts the starting points, one per warrior in side, then index, order; with four
        // warriors it ends at 4.
        size_t at = 0;
        for (int side = 1; side <= 2; ++side) {
            for (size_t i = 0; i < roster.Groups.BattleList[side].size(); ++i, ++at) {
                EXPECT_EQ(points[at].Turn, 0u);
                EXPECT_EQ(points[at].Side, side);
                EXPECT_EQ(points[at].Index, static_cast<int>(i));
                // The starting report equals the warrior's LifeForceRate exactly, not only
                // approximately.
                EXPECT_EQ(points[at].Level, roster.Groups.BattleList[side][i]->LifeForceRate);
            }
        }
        for (size_t i = 1; i < points.size(); ++i) {
            EXPECT_LE(points[i - 1].Turn, points[i].Turn);
        }
        EXPECT_GE(points.back().Turn, 1u);
        EXPECT_LE(points.back().Turn, engine.Turns());
        // After the starting levels: level, then the line that shows it, for every change.
        const std::vector<std::string> events(display.Events.begin() + static_cast<long>(at),
                                              display.Events.end());
        ASSERT_EQ(events.size() % 2, 0u);
        for (size_t i = 0; i < events.size(); i += 2) {
            // substr(6) strips "level " and substr(5) strips "line ", so the reported level's text
            // must equal the text after the line's colon.
            EXPECT_EQ(events[i].substr(6), events[i + 1].substr(5)) << i;
        }
        // The last row of every warrior holds what its EnergyLevel cell shows.
        std::map<std::string, std::string> last;
        // Rows come in timeline order, so each later row for an ID overwrites the earlier one in
        // the map, leaving the last.
        for (const auto& row : TimelineRows(display.Timeline, roster.Groups)) {
            last[row[TimelineCol::ID]] = row[TimelineCol::Energy];
        }
        for (int side = 1; side <= 2; ++side) {
            for (const auto& w : roster.Groups.BattleList[side]) {
                EXPECT_EQ(last[w->Member->ID], w->EnergyCell);
            }
        }
    }
}

TEST(EnergyTimeline, RowsNameTheWarriorsAndSkipPointsOfNoWarrior) {
    vdtest::Roster roster({{1, "W1"}, {1, "W2"}});
    EnergyTimeline timeline;
    // Record takes side, index, turn and level; index 1 is the second warrior, whose ID is
    // AAA00002.
    timeline.Record(1, 1, 0, 0.5f);
    timeline.Record(1, 2, 3, 0.25f); // no third warrior
    timeline.Record(2, 0, 3, 0.25f); // no group B
    timeline.Record(1, 0, 7, 0.0f);
    using Row = std::array<std::string, TimelineCol::Count>;
    // Only the two points of existing warriors remain, as turn, ID and energy; levels 0.5 and 0
    // show as "500.000" and "0.000".
    EXPECT_EQ(TimelineRows(timeline, roster.Groups),
              (std::vector<Row>{{"0", "AAA00002", "500.000"}, {"7", "AAA00001", "0.000"}}));
}

TEST(BattleLogHtml, StylesEveryLineAndEscapesText) {
    // The colour 0x000000FF is read as 0x00BBGGRR, giving red #ff0000; style bits 1|4|8 give bold
    // with underline and line-through.
    MessageFontStyle bold{"ＭＳ 明朝", 20, 0x000000FF, 1 | 4 | 8};
    const std::vector<HtmlStyle> styles = {HtmlStyleOf(DefaultMessageFonts()[9]),
                                           HtmlStyleOf(bold),
                                           {"Evil'</style><script>", 9, 0x123456, 2}};
    const std::vector<HtmlLine> lines = {
        {"【<a&b>】 \"x\"  Energy", 1}, {"戦闘終了", 0}, {"\x01tab\there", 2}, {"", -1}};
    const std::string html = BattleLogHtml(lines, styles, 0x0000FF, "Battle <Field>");
    const std::vector<std::string> fragments = {
        "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Battle &lt;Field&gt;</title>",
        "body { margin: 0; padding: 4px; background-color: #0000ff; }",
        ".s0 { font-family: 'ＭＳ ゴシック', monospace; font-size: 24pt; color: #008080; "
        "font-weight: normal; font-style: normal; }",
        ".s1 { font-family: 'ＭＳ 明朝', serif; font-size: 20pt; color: #ff0000; font-weight: "
        "bold; font-style: normal; text-decoration: underline line-through; }",
        ".s2 { font-family: 'Evil\\27 \\3c /style\\3e \\3c script\\3e ', sans-serif; font-size: "
        "9pt; color: #123456; font-weight: normal; font-style: italic; }",
        "<p class=\"s1\">【&lt;a&amp;b&gt;】 &quot;x&quot;  Energy</p>\n"
        "<p class=\"s0\">戦闘終了</p>\n"
        "<p class=\"s2\">\xEF\xBF\xBDtab\there</p>\n"
        "<p><br></p>\n</body>\n</html>\n",
    };
    for (const std::string& f : fragments) {
        EXPECT_NE(html.find(f), std::string::npos) << f << "\n---\n" << html;
    }
    // Neither the title nor the face name may leave a literal script tag in the output.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // For the system colour value 0x80000005, the result is the fallback given as the second
    // argument.
    EXPECT_EQ(WinColorRgb(static_cast<int32_t>(0x80000005u), 0xABCDEF), 0xABCDEFu);
}

/*
 * Drives the battle command in process through CmdBattle and checks its exit codes, message lines,
 * result tables, output formats and export files. Battles are made repeatable by a seed, or by a
 * file of numbers from the seeded generator given to --randoms. Messages cuts the output at the
 * first table caption so runs can be compared line by line. Untimed blanks the one table column
 * that holds measured time. Each test gets a new folder holding the worked-example log.
 */
#include "CliCommon.h"
#include "SjisText.h"
#include "TextLines.h"
#include "battle/BattleRandom.h"
#include "io/FileSave.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace veldramor::cli;

namespace {

// Exit code and caught output and error text of one battle run.
struct CliRun {
    int rc;
    std::string out, err;
};

// Calls the handler with string streams, so a test sees exactly what would go to standard output
// and standard error.
CliRun Battle(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int rc = CmdBattle(args, out, err);
    return {rc, out.str(), err.str()};
}

using vdtest::Lines;

// The message lines: everything before the first table.
std::vector<std::string> Messages(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    // If no table caption is found, find returns end and erase removes nothing, so a run cut short
    // before the tables keeps all its lines.
    const auto table = std::find(lines.begin(), lines.end(), "=== A");
    lines.erase(table, lines.end());
    return lines;
}

class BattleCli : public ::testing::Test {
protected:
    void SetUp() override { vdtest::WriteFile(log_, vdtest::WorkedExampleLog()); }
    // A file of n numbers from the seeded generator.
    std::string Randoms(size_t n, const std::string& name) {
        // The fixed seed 11 makes a shorter file a prefix of a longer one, which the replay test
        // relies on.
        veldramor::SeededRandom r(11);
        std::string text;
        char buf[64];
        for (size_t i = 0; i < n; ++i) {
            // %.17g prints enough digits to read each double back exactly.
            std::snprintf(buf, sizeof buf, "%.17g\n", r.Random());
            text += buf;
        }
        const std::string path = dir_.File(name);
        vdtest::WriteFile(path, text);
        return path;
    }
    vdtest::TempDir dir_;
    std::string log_ = dir_.File("forum.log");
};

TEST_F(BattleCli, UsageErrors) {
    // Each case must exit with 2 and print the usage text. 18446744073709551616 is 2^64, one more
    // than the largest unsigned 64-bit value. 1e6 is a whole number, yet a turn bound written with
    // an exponent is refused, as are 0 and negative bounds.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {log_},
        {log_, "--a"},
        {"--a", "AAA00001,BBB00002"},
        {log_, log_, "--a", "AAA00001,BBB00002"},
        {log_, "--a", "AAA00001,BBB00002", "--bogus"},
        {log_, "--a", "AAA00001", "--a", "BBB00002"},
        {log_, "--a", "AAA00001,BBB00002", "--seed", "1", "--randoms", "r"},
        {log_, "--a", "AAA00001,BBB00002", "--seed", "-1"},
        {log_, "--a", "AAA00001,BBB00002", "--seed", "18446744073709551616"},
        {log_, "--a", "AAA00001,BBB00002", "--max-turns", "0"},
        {log_, "--a", "AAA00001,BBB00002", "--max-turns", "-5"},
        {log_, "--a", "AAA00001,BBB00002", "--max-turns", "1e6"},
        {log_, "--a", "AAA00001,BBB00002", "--max-turns"},
    };
    for (const auto& args : cases) {
        const CliRun r = Battle(args);
        EXPECT_EQ(r.rc, 2) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}

// Issue 32, item 8: a roster that cannot be is a usage error naming the problem, found before the
// input is read (the input here does not exist).
TEST_F(BattleCli, RosterErrorsAreUsageErrors) {
    // This log does not exist. Each case still ending in a usage error shows the roster is checked
    // before any reading, since a missing log alone gives exit code 1 in the Errors test.
    const std::string none = dir_.File("none.log");
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{none, "--a", "AAA00001,AAA00001"}, "ID AAA00001 appears twice in --a"},
        {{none, "--a", "AAA00001,BBB00002,AAA00001"}, "ID AAA00001 appears twice in --a"},
        {{none, "--a", "AAA00001", "--b", "BBB00002,BBB00002"}, "ID BBB00002 appears twice in --b"},
        {{none, "--a", "AAA00001"}, "a free-for-all needs at least two warriors"},
        {{none, "--a", "AAA00001,,BBB00002"},
         "--a AAA00001,,BBB00002 has an empty ID (two commas in a row)"},
        {{none, "--a", "AAA00001,BBB00002,"}, "has an empty ID (a comma at the end)"},
        {{none, "--a", ",AAA00001,BBB00002"}, "has an empty ID (a comma at the start)"},
        {{none, "--a", ","}, "has an empty ID"},
        {{none, "--a", ""}, "--a names no warrior"},
        {{none, "--a", "AAA00001,BBB00002", "--b", ""}, "--b names no warrior"},
        {{none, "--a", "AAA00001", "--b", "CCC00003,"}, "--b CCC00003, has an empty ID"},
    };
    // Each message must start with the command's prefix, name the problem, include the usage text
    // and contain none of the Japanese selection wording.
    for (const auto& [args, message] : cases) {
        const CliRun r = Battle(args);
        EXPECT_EQ(r.rc, kExitUsage) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err.rfind("veldramor-cli battle: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(r.err.find("戦士を選択"), std::string::npos);
    }
    // A group battle of one against one is a roster.
    EXPECT_EQ(Battle({log_, "--a", "AAA00001", "--b", "BBB00002", "--seed", "1"}).rc, kExitOk);
}

// These problems are found only after the command line is accepted, and each gives exit code 1
// with nothing printed. In bad.txt, 0.5 is accepted and 1.5 on the second line is refused, so the
// error names that line.
TEST_F(BattleCli, Errors) {
    const std::string bad = dir_.File("bad.txt");
    vdtest::WriteFile(bad, "0.5\n1.5\n");
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{log_, "--a", "AAA00001,ZZZ99999"}, "unknown member ID ZZZ99999"},
        {{log_, "--a", "AAA00001", "--b", "BBB00002,AAA00001"}, "AAA00001 is in both groups"},
        {{log_, "--a", "AAA00001,BBB00002", "--randoms", bad}, "line 2"},
        {{log_, "--a", "AAA00001,BBB00002", "--randoms", dir_.File("none")}, "cannot read"},
        {{dir_.File("none.log"), "--a", "AAA00001,BBB00002"}, ""},
    };
    for (const auto& [args, message] : cases) {
        const CliRun r = Battle(args);
        EXPECT_EQ(r.rc, 1) << ::testing::PrintToString(args);
        // An empty message is found at position zero in any text, so the missing-log case checks
        // only its exit code and the empty output.
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(BattleCli, ReplayRunsOutWithExitCode3AfterThePrintedLines) {
    // A replay of 100000 numbers must last the whole battle and end with the closing line.
    const CliRun full = Battle(
        {log_, "--a", "AAA00001,BBB00002,CCC00003", "--randoms", Randoms(100000, "all.txt")});
    ASSERT_EQ(full.rc, 0) << full.err;
    const std::vector<std::string> lines = Messages(full.out);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "戦闘終了");

    // Twelve numbers run out partway. Both files start with the same numbers, so the cut run
    // prints lines the full run also printed, then exits with 3.
    const CliRun cut =
        Battle({log_, "--a", "AAA00001,BBB00002,CCC00003", "--randoms", Randoms(12, "few.txt")});
    EXPECT_EQ(cut.rc, 3);
    const std::vector<std::string> part = Lines(cut.out);
    ASSERT_LT(part.size(), lines.size());
    // Every line the cut run printed, tables included, must match the full run's line at the same
    // position.
    EXPECT_TRUE(std::equal(part.begin(), part.end(), lines.begin()));
    EXPECT_NE(cut.err.find("ran out"), std::string::npos);
}

// A battle that reaches the bound on its turns stops as Abort would: its lines so far, the end
// line and the tables, a message on stderr and exit code 4; within the bound nothing changes.
TEST_F(BattleCli, TurnBoundStopsWithExitCode4) {
    // Seed 7 gives a battle longer than two turns. A bound of 2 stops it with kExitTurnLimit, yet
    // it still prints the closing line and tables with a WIN cell.
    const std::vector<std::string> args = {log_, "--a", "AAA00001,BBB00002,CCC00003", "--seed",
                                           "7"};
    const CliRun full = Battle(args);
    ASSERT_EQ(full.rc, 0) << full.err;
    EXPECT_TRUE(full.err.empty());

    std::vector<std::string> bounded = args;
    bounded.insert(bounded.end(), {"--max-turns", "2"});
    const CliRun cut = Battle(bounded);
    EXPECT_EQ(cut.rc, kExitTurnLimit);
    EXPECT_NE(cut.err.find("stopped after 2 turns"), std::string::npos) << cut.err;
    const std::vector<std::string> lines = Messages(cut.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "戦闘終了");
    EXPECT_LT(lines.size(), Messages(full.out).size());
    EXPECT_NE(cut.out.find("=== A"), std::string::npos);
    EXPECT_NE(cut.out.find("\tWIN\t"), std::string::npos);

    // A bound far above this battle's length must leave the message lines as in the unbounded run.
    bounded.back() = "1000000";
    const CliRun within = Battle(bounded);
    EXPECT_EQ(within.rc, 0);
    EXPECT_EQ(Messages(within.out), Messages(full.out));
}

// Two runs with seed 42 must print the same lines. The --sjis run, converted back to UTF-8, must
// print them too, so the encoding changes only the bytes.
TEST_F(BattleCli, SameSeedSameLinesAndTablesInBothEncodings) {
    const std::vector<std::string> args = {log_,     "--a", "AAA00001,CCC00003", "--b", "BBB00002",
                                           "--seed", "42"};
    const CliRun a = Battle(args);
    const CliRun b = Battle(args);
    ASSERT_EQ(a.rc, 0) << a.err;
    EXPECT_EQ(Messages(a.out), Messages(b.out));
    EXPECT_EQ(Messages(a.out).back(), "戦闘終了");

    std::vector<std::string> sjisArgs = args;
    sjisArgs.push_back("--sjis");
    const CliRun s = Battle(sjisArgs);
    ASSERT_EQ(s.rc, 0) << s.err;
    EXPECT_EQ(Messages(SjisToUtf8(s.out)), Messages(a.out));

    // The tables: group A in ID order, then group B, each under the captions.
    const std::vector<std::string> lines = Lines(a.out);
    const auto at = std::find(lines.begin(), lines.end(), "=== A");
    // Seven lines from caption A to the end: caption, header and two rows for A, then caption,
    // header and one row for B.
    ASSERT_EQ(lines.end() - at, 7);
    const std::string header =
        "ID\tハンドル\tEnergyLevel\t判定\t活動時間\t生命力\t武装\t破壊力\t迎撃能力\t防御性能";
    EXPECT_EQ(at[1], header);
    // The first nine characters are the eight-character ID and its tab, so each row is matched by
    // ID without its changing figures.
    EXPECT_EQ(at[2].substr(0, 9), "AAA00001\t");
    EXPECT_EQ(at[3].substr(0, 9), "CCC00003\t");
    EXPECT_EQ(at[4], "=== B");
    EXPECT_EQ(at[5], header);
    EXPECT_EQ(at[6].substr(0, 9), "BBB00002\t");
}

// The text with the 活動時間 cells of the tables (real milliseconds) emptied.
std::string Untimed(const std::string& text, char separator) {
    std::string out;
    for (const std::string& line : Lines(text)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1) {
            fields.push_back(line.substr(start, at - start));
        }
        fields.push_back(line.substr(start));
        if (fields.size() == 10) {
            fields[4].clear();
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            out += (i > 0 ? std::string(1, separator) : std::string()) + fields[i];
        }
        out += '\n';
    }
    return out;
}

// The same battle in the three formats: TSV unchanged, CSV the same records, JSON one document
// with the messages and the tables (read back in json_output_test.cpp).
TEST_F(BattleCli, FormatsWriteTheSameBattle) {
    const std::vector<std::string> args = {log_,     "--a", "AAA00001,CCC00003", "--b", "BBB00002",
                                           "--seed", "42"};
    const CliRun plain = Battle(args);
    ASSERT_EQ(plain.rc, 0) << plain.err;
    // Runs the same battle with a --format value added to the reference arguments.
    auto with = [&](const char* format) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--format", format});
        return Battle(a);
    };
    EXPECT_EQ(Untimed(with("tsv").out, '\t'), Untimed(plain.out, '\t'));

    const CliRun csv = with("csv");
    ASSERT_EQ(csv.rc, 0) << csv.err;
    // The expected CSV is the plain TSV with tabs turned into commas. CRs are removed from the CSV
    // before comparing, and the count check then requires as many CRs as line feeds.
    std::string expected = Untimed(plain.out, '\t');
    std::replace(expected.begin(), expected.end(), '\t', ',');
    std::string got = Untimed(csv.out, ',');
    got.erase(std::remove(got.begin(), got.end(), '\r'), got.end());
    EXPECT_EQ(got, expected); // no cell of this battle needs quotes
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\r'),
              std::count(csv.out.begin(), csv.out.end(), '\n'));

    const CliRun json = with("json");
    ASSERT_EQ(json.rc, 0) << json.err;
    const std::vector<std::string> messages = Messages(plain.out);
    // The JSON is checked in fragments. The first message opens the messages array, and the
    // closing line ends it, followed by a null stopped_by and group_a starting with AAA00001.
    // group_b starts with BBB00002.
    EXPECT_NE(json.out.find("  \"messages\": [\n    \"" + messages.front() + "\",\n"),
              std::string::npos);
    EXPECT_NE(json.out.find("\n    \"戦闘終了\"\n  ],\n  \"stopped_by\": null,\n"
                            "  \"group_a\": [\n    {\"id\": \"AAA00001\", "),
              std::string::npos);
    EXPECT_NE(json.out.find("\n  ],\n  \"group_b\": [\n    {\"id\": \"BBB00002\", "),
              std::string::npos);
    // These eight characters close the last row object, the group_b array and the document.
    EXPECT_EQ(json.out.substr(json.out.size() - 8), "}\n  ]\n}\n");

    // Format names are case-sensitive and an empty one is refused. JSON together with --sjis is a
    // usage error as well.
    for (const char* bad : {"xml", "TSV", ""}) {
        EXPECT_EQ(with(bad).rc, kExitUsage) << bad;
    }
    std::vector<std::string> sjisJson = args;
    sjisJson.insert(sjisJson.end(), {"--format", "json", "--sjis"});
    EXPECT_EQ(Battle(sjisJson).rc, kExitUsage);
}

// --timeline and --html: every energy level set, and the message lines as a page; the lines of
// the page and the energies of the timeline are those the battle printed.
TEST_F(BattleCli, TimelineAndHtmlFiles) {
    const std::string csv = dir_.File("timeline.csv");
    const std::string html = dir_.File("log.html");
    // A seeded free-for-all of three warriors writes a timeline CSV and an HTML page of the same
    // battle.
    const CliRun r = Battle({log_, "--a", "AAA00001,BBB00002,CCC00003", "--seed", "7", "--timeline",
                             csv, "--html", html});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::vector<std::string> messages = Messages(r.out);

    const std::vector<std::string> rows = Lines(vdtest::ReadFile(csv));
    ASSERT_GE(rows.size(), 4u);
    // Lines splits on line feeds only, so each CSV row keeps its CR. The header is followed by one
    // turn-0 row per warrior.
    EXPECT_EQ(rows[0], "ターン,ID,EnergyLevel\r");
    EXPECT_EQ(rows[1].rfind("0,AAA00001,", 0), 0u);
    EXPECT_EQ(rows[2].rfind("0,BBB00002,", 0), 0u);
    EXPECT_EQ(rows[3].rfind("0,CCC00003,", 0), 0u);
    // One row after the start for every energy line, with the level that line shows.
    std::vector<std::string> levels;
    // The level is the text after the last colon of each message showing Energy Level. Each later
    // timeline row must end in that text, in the same order.
    for (const std::string& m : messages) {
        if (m.find("Energy Level") != std::string::npos) {
            levels.push_back(m.substr(m.rfind(':') + 1));
        }
    }
    // The four leading rows are the header and the three starting levels.
    ASSERT_EQ(rows.size(), 4 + levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        const std::string& row = rows[4 + i];
        EXPECT_EQ(row.substr(row.rfind(',') + 1), levels[i] + "\r") << row;
    }

    const std::string page = vdtest::ReadFile(html);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"ja\">", 0), 0u);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("background-color: #000000"), std::string::npos);
    // The closing line must be the last paragraph, directly before the end of the page.
    EXPECT_NE(page.find("<p class=\"s9\">戦闘終了</p>\n</body>\n</html>\n"), std::string::npos);
    size_t paragraphs = 0;
    // Each occurrence of "<p " counts as one paragraph, and there must be one per message line.
    for (size_t at = page.find("<p "); at != std::string::npos; at = page.find("<p ", at + 1)) {
        ++paragraphs;
    }
    EXPECT_EQ(paragraphs, messages.size());
}

// A file that cannot be written: one message, exit code 1, the battle printed all the same and
// the file that was there before left as it was. A replay that runs out before the first line
// still writes both files.
TEST_F(BattleCli, ExportFailuresAndABattleWithoutLines) {
    const std::string html = dir_.File("kept.html");
    vdtest::WriteFile(html, "before");
    // A check that always refuses makes the HTML export fail without touching the file system. The
    // returned previous check is restored right after, so later tests are unaffected.
    const auto previous = veldramor::SetWriteAccessCheck([](const std::string&) { return false; });
    const CliRun denied = Battle({log_, "--a", "AAA00001,BBB00002", "--seed", "7", "--html", html});
    veldramor::SetWriteAccessCheck(previous);
    EXPECT_EQ(denied.rc, kExitError);
    EXPECT_NE(denied.err.find("cannot write " + html), std::string::npos) << denied.err;
    // The battle output is complete, tables included, even though the export failed.
    EXPECT_NE(denied.out.find("=== A"), std::string::npos);
    EXPECT_EQ(vdtest::ReadFile(html), "before");

    // A timeline in a folder that does not exist fails the same way.
    const CliRun missing = Battle({log_, "--a", "AAA00001,BBB00002", "--seed", "7", "--timeline",
                                   dir_.File("no/such/folder.csv")});
    EXPECT_EQ(missing.rc, kExitError);
    EXPECT_NE(missing.err.find("cannot write"), std::string::npos);

    const std::string none = dir_.File("none.txt");
    vdtest::WriteFile(none, "");
    const std::string csv = dir_.File("start.csv");
    // An empty randoms file runs out before the first message. The JSON then has no messages, null
    // groups, a stopped_by naming the cause, and a null seed because --randoms replaces it.
    const CliRun empty = Battle({log_, "--a", "AAA00001,BBB00002", "--randoms", none, "--timeline",
                                 csv, "--html", html, "--format", "json"});
    EXPECT_EQ(empty.rc, kExitRandomsExhausted);
    EXPECT_EQ(empty.out, "{\n"
                         "  \"schema_version\": 1,\n"
                         "  \"command\": \"battle\",\n"
                         "  \"group_battle\": false,\n"
                         "  \"seed\": null,\n"
                         "  \"messages\": [],\n"
                         "  \"stopped_by\": \"randoms_exhausted\",\n"
                         "  \"group_a\": null,\n"
                         "  \"group_b\": null\n"
                         "}\n");
    // The timeline holds its header and the two turn-0 rows. The overwritten page holds no
    // paragraph.
    EXPECT_EQ(Lines(vdtest::ReadFile(csv)).size(), 3u);
    EXPECT_EQ(vdtest::ReadFile(html).find("<p"), std::string::npos);
}

} // namespace

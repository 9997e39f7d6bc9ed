// The language of the battle commands' output. Without --lang it stays the Japanese output the
// files under expected/ keep, written by the program before English lines existed (each file is
// the output of its case below on examples/sample.log; a new sample needs them written again).
// With --lang en the same battle is told in English, under the English windows' captions.
#include "CliCommon.h"
#include "CliTestSupport.h"
#include "SjisText.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace veldramor::cli;

namespace {

// The input every battle and tournament case runs on; the files under expected/ hold the output of
// this log alone.
const std::string kSample = std::string(VD_SOURCE_DIR) + "/examples/sample.log";
const std::string kExpected = std::string(VD_SOURCE_DIR) + "/tests/cli/expected/";

// Reads a whole file as raw bytes, so CRLF line ends and Shift-JIS text are compared unchanged. If
// the file cannot be opened, the test is marked failed and an empty string is returned.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The output with the 活動時間 cells of the battle tables (real milliseconds) blanked: the fifth
// field of every row after a "=== A" or "=== B" line and its captions.
std::string WithoutTimes(const std::string& text, char separator) {
    // Walks the text line by line and keeps each newline, so the result is the input byte for byte
    // except for the blanked cells. Every line after the first "=== " line counts as a table row,
    // except the caption line right after each "=== " line.
    std::string out;
    bool inTable = false;
    bool captions = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The end index moves past the '\n', so the substr includes it and the concatenation in
        // out rebuilds the text exactly.
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        start = end;
        // rfind with position 0 only matches at the start, so this is a starts-with test for the
        // table header lines.
        if (line.rfind("=== ", 0) == 0) {
            inTable = true;
            captions = true;
        } else if (captions) {
            captions = false;
        } else if (inTable) {
            size_t field = 0;
            // Moves field to just past the fourth separator, which is the start of the fifth
            // field. For "a\tb\tc\td\te\tf" the loop ends with field 8, fieldEnd is 9, and "e"
            // becomes "*". A line with fewer than four separators is left as it is.
            for (int i = 0; i < 4 && field != std::string::npos; ++i) {
                field = line.find(separator, field);
                field = field == std::string::npos ? field : field + 1;
            }
            if (field != std::string::npos) {
                const size_t fieldEnd = line.find(separator, field);
                // A fifth field with no separator after it, being the last of its line, is not
                // blanked.
                if (fieldEnd != std::string::npos) {
                    line.replace(field, fieldEnd - field, "*");
                }
            }
        }
        out += line;
    }
    return out;
}

// One Japanese run: the command and its arguments, the file under expected/ that its output must
// match, and the separator WithoutTimes splits rows on.
struct JapaneseCase {
    const char* Name;
    vdtest::Command Command;
    std::vector<std::string> Args;
    const char* Expected; // file under expected/
    char Separator;
};

TEST(JapaneseOutput, IsByteForByteTheOutputOfBefore) {
    const JapaneseCase cases[] = {
        {"free-for-all",
         CmdBattle,
         {kSample, "--a", "LYV73895,XUW59155,FJC33905", "--seed", "7"},
         "battle-free-for-all.tsv",
         '\t'},
        {"group battle, CSV in Shift-JIS",
         CmdBattle,
         {kSample, "--a", "LYV73895,XUW59155,BQW41705,CUH35004", "--b",
          "FJC33905,CHM41287,CMW13764,DJA37412", "--seed", "143", "--format", "csv", "--sjis"},
         "battle-group.sjis.csv",
         ','},
        {"tournament",
         CmdTournament,
         {kSample, "--a", "LYV73895,XUW59155,BQW41705", "--b", "FJC33905,CHM41287", "--battles",
          "40", "--seed", "7"},
         "tournament-group.tsv",
         '\t'},
    };
    // SCOPED_TRACE labels any failure with the case name, so a mismatch shows which of the three
    // runs produced it.
    for (const JapaneseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const vdtest::Result r = vdtest::Call(c.Command, c.Args);
        ASSERT_EQ(r.rc, kExitOk) << r.err;
        const std::string expected = ReadAll(kExpected + c.Expected);
        // ReadAll returns an empty string for a missing file, so this stops the case with a clear
        // failure before the comparison.
        ASSERT_FALSE(expected.empty());
        // The time cells are blanked on both sides because they are real milliseconds. The
        // Shift-JIS case is compared in its raw bytes; a comma byte cannot be a Shift-JIS trail
        // byte, so splitting on ',' stays aligned.
        EXPECT_EQ(WithoutTimes(r.out, c.Separator), WithoutTimes(expected, c.Separator));
    }
}

TEST(JapaneseOutput, HtmlLogIsByteForByteTheLogOfBefore) {
    vdtest::TempDir dir;
    const std::string html = dir.File("log.html");
    const vdtest::Result r = vdtest::Call(
        CmdBattle, {kSample, "--a", "LYV73895,XUW59155,FJC33905", "--seed", "7", "--html", html});
    ASSERT_EQ(r.rc, kExitOk) << r.err;
    // The HTML log is compared whole, with no cells blanked.
    EXPECT_EQ(ReadAll(html), ReadAll(kExpected + "battle-free-for-all.html"));
}

// --- English -------------------------------------------------------------------------------

const std::vector<std::string> kFreeForAll = {kSample, "--a", "LYV73895,XUW59155,FJC33905",
                                              "--seed", "7"};
const std::vector<std::string> kGroupBattle = {kSample,
                                               "--a",
                                               "LYV73895,XUW59155,BQW41705,CUH35004",
                                               "--b",
                                               "FJC33905,CHM41287,CMW13764,DJA37412",
                                               "--seed",
                                               "143"};

// Takes args by value so a braced list can be extended in place, and returns the copy with more
// appended.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Splits on every separator without any CSV quote handling, so n separators give n + 1 fields; an
// empty line gives one empty field.
std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1) {
        fields.push_back(line.substr(start, at - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// A battle's output in parts: the message lines, then each table's captions and rows.
struct BattleOutput {
    // Lines before the first "=== " line, with a quoted CSV record reduced to its text.
    std::vector<std::string> Messages;
    // Only the caption line of the last table survives, since each table overwrites it.
    std::vector<std::string> Captions;
    // Each "=== " header is stored as a one-field row, so the table boundaries are compared along
    // with the data rows.
    std::vector<std::vector<std::string>> Rows;
};

BattleOutput Parse(const std::string& utf8, char separator) {
    BattleOutput parsed;
    bool table = false, captions = false;
    for (std::string line : vdtest::Lines(utf8)) {
        // The '\r' of CRLF line ends is dropped, so the fields and messages compare the same in
        // CSV and TSV.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("=== ", 0) == 0) {
            table = captions = true;
            parsed.Rows.push_back({line});
        } else if (captions) {
            parsed.Captions = Fields(line, separator);
            captions = false;
        } else if (table) {
            std::vector<std::string> row = Fields(line, separator);
            // at throws std::out_of_range on a row with fewer than five fields, which fails the
            // test instead of reading out of bounds.
            row.at(4) = "*"; // 活動時間: real milliseconds
            parsed.Rows.push_back(row);
        } else if (separator == ',' && line.size() >= 2 && line.front() == '"') {
            // A CSV record of one quoted field.
            std::string field;
            // Drops the outer quotes and turns each doubled quote into one. For "a""b" (with its
            // outer quotes), i = 2 adds one '"' and skips index 3, which gives a"b.
            for (size_t i = 1; i + 1 < line.size(); ++i) {
                field += line[i];
                i += line[i] == '"' ? 1 : 0;
            }
            parsed.Messages.push_back(field);
        } else {
            // Only reached before the first table, because every later line is taken as a caption
            // or a row.
            parsed.Messages.push_back(line);
        }
    }
    return parsed;
}

// A line without the handles it names ("【handle】").
std::string WithoutHandles(std::string line) {
    // Erases from 【 through 】 inclusive; the size of "】" is its byte length in UTF-8. The search
    // restarts at the front after each erase, and an unmatched 【 stops the loop with the rest of
    // the line kept.
    for (size_t open; (open = line.find("【")) != std::string::npos;) {
        const size_t close = line.find("】", open);
        if (close == std::string::npos) {
            break;
        }
        line.erase(open, close + std::string("】").size() - open);
    }
    return line;
}

// The numbers of a text, in order.
std::vector<std::string> Numbers(const std::string& text) {
    std::vector<std::string> numbers;
    for (size_t at = 0; (at = text.find_first_of("0123456789", at)) != std::string::npos;) {
        // A run is digits followed by digits or dots, so "HP 12.5 to 3." gives "12.5" and "3.";
        // when no other character follows, npos is clamped to the text size.
        const size_t end = std::min(text.find_first_not_of("0123456789.", at), text.size());
        numbers.push_back(text.substr(at, end - at));
        at = end;
    }
    return numbers;
}

bool Ascii(const std::string& text) {
    // The cast matters where char is signed: bytes of 0x80 and above would then be negative and
    // pass a plain < 0x80 test.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Ten captions in table order; the fifth is the time column that Parse blanks.
const std::vector<std::string> kEnglishCaptions = {
    "ID",       "Handle",   "EnergyLevel",       "Result",      "Active time",
    "Vitality", "Armament", "Destructive power", "Retaliation", "Defence"};

// The same battle in both languages: as many message lines, the same numbers in them, the same
// rows; the English lines hold nothing but ASCII besides the handles.
TEST(EnglishOutput, BattleIsTheJapaneseBattleInEnglish) {
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        char Separator;
    } cases[] = {
        {"free-for-all", kFreeForAll, '\t'},
        {"group battle, CSV in Shift-JIS", With(kGroupBattle, {"--format", "csv", "--sjis"}), ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const vdtest::Result ja = vdtest::Call(CmdBattle, c.Args);
        const vdtest::Result en = vdtest::Call(CmdBattle, With(c.Args, {"--lang", "en"}));
        ASSERT_EQ(ja.rc, kExitOk) << ja.err;
        ASSERT_EQ(en.rc, kExitOk) << en.err;
        // The comma-separated case is the only one written in Shift-JIS, so the separator chooses
        // whether the output is converted.
        const bool sjis = c.Separator == ',';
        // Converted to UTF-8 before parsing, so the 【】 search and the ASCII check see UTF-8 text.
        const BattleOutput j = Parse(sjis ? vdtest::Utf8(ja.out) : ja.out, c.Separator);
        const BattleOutput e = Parse(sjis ? vdtest::Utf8(en.out) : en.out, c.Separator);
        // Requires a real run of messages, so the per-line comparisons below cannot pass on an
        // empty battle.
        ASSERT_GT(j.Messages.size(), 20u);
        ASSERT_EQ(e.Messages.size(), j.Messages.size());
        // The data rows, with times blanked, must not depend on the language.
        EXPECT_EQ(e.Rows, j.Rows);
        EXPECT_EQ(e.Captions, kEnglishCaptions);
        EXPECT_EQ(e.Messages.back(), "Battle over");
        // Message lines are paired by index: the English line i must carry the same numbers as the
        // Japanese line i once handles are removed.
        for (size_t i = 0; i < e.Messages.size(); ++i) {
            const std::string bare = WithoutHandles(e.Messages[i]);
            EXPECT_TRUE(Ascii(bare)) << e.Messages[i];
            EXPECT_EQ(Numbers(bare), Numbers(WithoutHandles(j.Messages[i])))
                << e.Messages[i] << " / " << j.Messages[i];
        }
    }
}

// The HTML log and the timeline of an English battle: the lines as printed, each in the style of
// the kind of the Japanese line in its place; the page says it is English; the timeline keeps its
// rows under English captions.
TEST(EnglishOutput, ExportsWriteTheEnglishLines) {
    vdtest::TempDir dir;
    // Runs the group battle with both exports written to files named by tag, and returns stdout,
    // the HTML and the timeline. Stdout stays tab-separated because no --format is added.
    const auto run = [&](const std::string& tag, const std::vector<std::string>& more) {
        const std::string html = dir.File(tag + ".html"), timeline = dir.File(tag + ".csv");
        const vdtest::Result r = vdtest::Call(
            CmdBattle, With(kGroupBattle, With({"--html", html, "--timeline", timeline}, more)));
        EXPECT_EQ(r.rc, kExitOk) << r.err;
        return std::tuple{r.out, ReadAll(html), ReadAll(timeline)};
    };
    const auto [jaOut, jaHtml, jaTimeline] = run("ja", {});
    const auto [enOut, enHtml, enTimeline] = run("en", {"--lang", "en"});

    // <p class="sN">TEXT</p>, in order.
    const auto paragraphs = [](const std::string& html) {
        std::vector<std::pair<std::string, std::string>> found;
        for (size_t at = 0; (at = html.find("<p class=\"", at)) != std::string::npos;) {
            const size_t classEnd = html.find('"', at + 10);
            const size_t textEnd = html.find("</p>", classEnd);
            found.emplace_back(html.substr(at + 10, classEnd - at - 10),
                               html.substr(classEnd + 2, textEnd - classEnd - 2));
            at = textEnd;
        }
        return found;
    };
    const auto ja = paragraphs(jaHtml), en = paragraphs(enHtml);
    const std::vector<std::string> printed = Parse(enOut, '\t').Messages;
    ASSERT_EQ(en.size(), ja.size());
    ASSERT_EQ(en.size(), printed.size());
    for (size_t i = 0; i < en.size(); ++i) {
        // The class of each English paragraph must match the Japanese one in the same place, and
        // its text must match the line printed on stdout.
        EXPECT_EQ(en[i].first, ja[i].first) << en[i].second;
        EXPECT_EQ(en[i].second, printed[i]);
    }
    EXPECT_NE(enHtml.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(jaHtml.find("<html lang=\"ja\">"), std::string::npos);

    // The header line, with its newline, is CRLF-ended and captioned in English; everything from
    // the first '\n' on must equal the Japanese timeline.
    EXPECT_EQ(enTimeline.substr(0, enTimeline.find('\n') + 1), "Turn,ID,EnergyLevel\r\n");
    EXPECT_EQ(enTimeline.substr(enTimeline.find('\n')), jaTimeline.substr(jaTimeline.find('\n')));
}

TEST(EnglishOutput, TournamentCaptionsAndKindsInEnglish) {
    const std::vector<std::string> args = {kSample,
                                           "--a",
                                           "LYV73895,XUW59155,BQW41705",
                                           "--b",
                                           "FJC33905,CHM41287",
                                           "--battles",
                                           "40",
                                           "--seed",
                                           "7"};
    const vdtest::Result ja = vdtest::Call(CmdTournament, args);
    const vdtest::Result en = vdtest::Call(CmdTournament, With(args, {"--lang", "en"}));
    ASSERT_EQ(en.rc, kExitOk) << en.err;
    const std::vector<std::string> jaLines = vdtest::Lines(ja.out), enLines = vdtest::Lines(en.out);
    ASSERT_EQ(enLines.size(), jaLines.size());
    EXPECT_EQ(enLines[0], "Kind\tID\tHandle\tWIN\tWin %\tLow %\tHigh %\tMean place\tMedian "
                          "place\tMean energy left\tMean turns survived");
    // The kinds of the nine rows in order: three A warriors, two B warriors, then the group, tie
    // and unended rows.
    const std::vector<std::string> kinds = {"A",       "A",       "A",   "B",      "B",
                                            "Group A", "Group B", "Tie", "Unended"};
    for (size_t i = 1; i < enLines.size(); ++i) {
        std::vector<std::string> e = Fields(enLines[i], '\t'), j = Fields(jaLines[i], '\t');
        EXPECT_EQ(e[0], kinds[i - 1]);
        // The kind cell is cleared on both sides, so the rest of the row must be identical.
        e[0] = j[0] = "";
        EXPECT_EQ(e, j);
    }
}

// An unknown value, a capitalised code, an empty value, a missing value, or the option given twice
// each end in a usage error, with nothing on stdout and the usage text on stderr.
TEST(EnglishOutput, LangTakesJaOrEn) {
    for (const vdtest::Command command : {CmdBattle, CmdTournament}) {
        for (const std::vector<std::string>& lang :
             std::vector<std::vector<std::string>>{{"--lang", "fr"},
                                                   {"--lang", "EN"},
                                                   {"--lang", ""},
                                                   {"--lang"},
                                                   {"--lang", "en", "--lang", "ja"}}) {
            const vdtest::Result r = vdtest::Call(
                command, With({kSample, "--a", "LYV73895,XUW59155", "--battles", "2"}, lang));
            EXPECT_EQ(r.rc, kExitUsage) << ::testing::PrintToString(lang);
            EXPECT_TRUE(r.out.empty());
            EXPECT_NE(r.err.find("usage:"), std::string::npos);
        }
    }
    // Japanese by name is the output without the option.
    const vdtest::Result named = vdtest::Call(CmdBattle, With(kFreeForAll, {"--lang", "ja"}));
    EXPECT_EQ(WithoutTimes(named.out, '\t'),
              WithoutTimes(ReadAll(kExpected + "battle-free-for-all.tsv"), '\t'));
}

// The window's English translation (translations/veldramor_en.ts) of a text of a context, or the
// text itself when it has none.
std::string WindowEnglish(const std::string& context, const std::string& source) {
    // Static, so the translation file is read once per process and reused by every later call.
    static const std::string ts =
        ReadAll(std::string(VD_SOURCE_DIR) + "/translations/veldramor_en.ts");
    const size_t begin = ts.find("<name>" + context + "</name>");
    if (begin == std::string::npos) {
        return source;
    }
    const size_t end = ts.find("</context>", begin);
    const size_t at = ts.find("<source>" + source + "</source>", begin);
    // A match past end belongs to a later context, so it does not count as a translation for this
    // one.
    if (at == std::string::npos || at > end) {
        return source;
    }
    const size_t open = ts.find("<translation>", at);
    const size_t close = ts.find("</translation>", open);
    // 13 is the length of "<translation>". Texts are matched literally as they appear in the file.
    return ts.substr(open + 13, close - open - 13);
}

// The command line names the columns and rows as the English windows do.
TEST(EnglishOutput, CaptionsAreTheWindowsEnglishNames) {
    const BattleOutput ja = Parse(vdtest::Call(CmdBattle, kFreeForAll).out, '\t');
    const BattleOutput en =
        Parse(vdtest::Call(CmdBattle, With(kFreeForAll, {"--lang", "en"})).out, '\t');
    ASSERT_EQ(en.Captions.size(), ja.Captions.size());
    for (size_t i = 0; i < ja.Captions.size(); ++i) {
        EXPECT_EQ(en.Captions[i], WindowEnglish("TableCaptions", ja.Captions[i]));
    }

    const std::vector<std::string> args = {kSample,     "--a", "LYV73895", "--b", "FJC33905",
                                           "--battles", "4",   "--seed",   "1"};
    const std::vector<std::string> jaLines = vdtest::Lines(vdtest::Call(CmdTournament, args).out);
    const std::vector<std::string> enLines =
        vdtest::Lines(vdtest::Call(CmdTournament, With(args, {"--lang", "en"})).out);
    ASSERT_EQ(enLines.size(), jaLines.size());
    for (size_t i = 0; i < jaLines.size(); ++i) {
        const std::vector<std::string> j = Fields(jaLines[i], '\t'), e = Fields(enLines[i], '\t');
        // Every cell of the caption line is checked, but only the kind cell of each later row.
        const size_t cells = i == 0 ? j.size() : 1; // the captions, then each row's kind
        for (size_t c = 0; c < cells; ++c) {
            EXPECT_EQ(e[c], WindowEnglish("veldramor::ui::TournamentDialog", j[c]));
        }
    }
}

} // namespace

// The chat apps' text exports (WhatsApp, LINE) and the reply rule that makes comments of messages
// without reply links: line styles, multi-line texts, system lines, the order of day and month,
// and each rule's cases; each reader against a plain counting of generated files.
#include "ImportGen.h"
#include "ImportedLists.h"
#include "SjisText.h"
#include "import/Import.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace veldramor;

namespace {

// What an import gave: per identity "messages/bytes", and the comments as "author>target"
// (a comment without a target as "author>").
struct Read {
    // Starts as Failed, so a Read that was never filled in cannot pass the Completed assertions.
    LogRunResult result = LogRunResult::Failed;
    std::string error;
    // Keyed by the name in the file; the value is "count/bytes", such as "1/5" for one message
    // "hello".
    std::map<std::string, std::string> said;
    // A multiset, so the same pair "Bob>Ann" made twice is counted twice and a chain such as
    // Bob>Ann, Ann>Bob keeps both entries.
    std::multiset<std::string> comments;
    ImportReport report;
    // Totals over all members, compared in the generated-file test with the plain counting's sums.
    uint64_t messages = 0;
    uint64_t bytes = 0;
};

// Runs the import aside, then turns member IDs back into the names the file used through
// run.sources, so expectations can be written with names.
Read ImportFiles(const std::vector<std::string>& paths, std::optional<InputFormat> format,
                 const ImportOptions& options = {}) {
    vdtest::ImportedLists run = vdtest::ImportAside(paths, format, options);
    // Aggregate order: result, error, said, comments, report; messages and bytes stay zero until
    // the loop below adds them up.
    Read r{run.result, run.error, {}, {}, std::move(run.report)};
    for (const auto& m : run.members) {
        r.said[run.sources[m->ID]] =
            std::to_string(m->SayCount) + "/" + std::to_string(m->SayVolume);
        r.messages += static_cast<uint64_t>(m->SayCount);
        r.bytes += static_cast<uint64_t>(m->SayVolume);
    }
    for (const Article& a : run.articles) {
        // Only articles with a CommentTo above zero are comments; roots add nothing here. The
        // target is named through the author of the article it points to.
        if (a.CommentTo > 0) {
            r.comments.insert(run.sources[std::string(a.ID.View())] + ">" +
                              run.sources[FindArticleAuthor(run.articles, a.CommentTo)]);
        }
    }
    return r;
}

// A null format leaves detection to the importer; the line-style tests check separately that
// DetectInputFormatOf agrees with the format they expect.
Read ImportText(std::string_view content, std::optional<InputFormat> format = std::nullopt,
                const ImportOptions& options = {}) {
    // The directory must outlive the import; the Read returned holds only strings and counts.
    vdtest::TempDir dir;
    const std::string path = dir.File("chat.txt");
    vdtest::WriteFile(path, content);
    return ImportFiles({path}, format, options);
}

// Callers pass only texts that ParseReplyRule accepts; the ParseAndFormat test lists which ones
// do.
ImportOptions WithRule(std::string_view rule) {
    ImportOptions options;
    options.ReplyRule = ParseReplyRule(rule);
    return options;
}

const std::string kNarrow = "\xE2\x80\xAF"; // U+202F before AM/PM
// In the iOS media case this mark also stands inside the text, so its three bytes count: 3 + 13
// bytes of "image omitted" gives 16. The mark that opens the line is not counted.
const std::string kLrm = "\xE2\x80\x8E";    // U+200E

// said maps each name to "count/bytes"; system and notALine default to zero, so a case that omits
// them expects no such lines.
struct LinesCase {
    const char* name;
    std::string content;
    std::map<std::string, std::string> said;
    uint64_t system = 0;
    uint64_t notALine = 0;
};

// Each case is told by its content and gives its messages, system lines and other lines.
template <size_t N> void ExpectLines(const LinesCase (&cases)[N], InputFormat format) {
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Detection is checked on the same content that is then imported undetected, so a case
        // also proves the format is recognised without being named.
        EXPECT_EQ(DetectInputFormatOf(c.content), format);
        const Read r = ImportText(c.content);
        ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
        EXPECT_EQ(r.said, c.said);
        EXPECT_EQ(r.report.Count(ImportIssue::SystemMessage), c.system);
        EXPECT_EQ(r.report.Count(ImportIssue::NotAPost), c.notALine);
    }
}

} // namespace

// The line styles of both platforms, with the marks and spaces real exports write; texts over
// several lines; system lines; names as written.
TEST(ImportWhatsApp, LineStylesAndTexts) {
    // Worked bytes: "<Media omitted>" is 15; "one\ntwo\n\nthree" is 3+1+3+1+1+5 = 14, with the \r
    // dropped; only the first ": " ends the name, so "x: y" is 4. "more of it" continues a system
    // line and adds nothing to Kei. Direction marks around the phone number are left out of the
    // name. 31/02 at 25:00 is no real time, but the line still counts as a message.
    const LinesCase cases[] = {
        {"Android",
         "31/01/2024, 10:00 - Kei: hello\n31/01/2024, 10:01 - Ann: <Media omitted>\n",
         {{"Kei", "1/5"}, {"Ann", "1/15"}}},
        {"Android, 12-hour clock",
         "1/31/24, 9:05" + kNarrow + "AM - Kei: hi\n1/31/24, 12:00 PM - Ann: yes\n",
         {{"Kei", "1/2"}, {"Ann", "1/3"}}},
        {"Android, dots", "31.01.24, 10:00 - Kei: hello\n", {{"Kei", "1/5"}}},
        {"iOS", "[31/01/2024, 10:00:00] Kei: hello\n", {{"Kei", "1/5"}}},
        {"iOS, 12-hour clock, media",
         kLrm + "[1/31/24, 10:00:00" + kNarrow + "AM] Kei: " + kLrm + "image omitted\n",
         {{"Kei", "1/16"}}},
        {"several lines: each break one byte, a carriage return none",
         "31/01/2024, 10:00 - Kei: one\ntwo\n\nthree\r\n31/01/2024, 10:01 - Ann: x: y\n",
         {{"Kei", "1/14"}, {"Ann", "1/4"}}},
        {"system lines and what continues them",
         "31/01/2024, 10:00 - Messages and calls are end-to-end encrypted.\n"
         "31/01/2024, 10:00 - Kei joined using this group's invite link\nmore of it\n"
         "31/01/2024, 10:01 - Kei: hi\n",
         {{"Kei", "1/2"}},
         2},
        {"a phone number within direction marks",
         "31/01/2024, 10:00 - \xE2\x80\xAA+81 90-1234-5678\xE2\x80\xAC: hi\n",
         {{"+81 90-1234-5678", "1/2"}}},
        {"byte order mark and CRLF",
         "\xEF\xBB\xBF[31/01/2024, 10:00:00] Kei: hello\r\n",
         {{"Kei", "1/5"}}},
        {"no real date: still a message", "31/02/2024, 25:00 - Kei: x\n", {{"Kei", "1/1"}}},
        {"a name and no text", "31/01/2024, 10:00 - Kei:\n", {{"Kei", "1/0"}}},
    };
    ExpectLines(cases, InputFormat::WhatsApp);
    // Lines before the first message are no message; read as WhatsApp they are skipped and
    // reported.
    const Read stray = ImportText("notes\n\n31/01/2024, 10:00 - Kei: hi\n", InputFormat::WhatsApp);
    ASSERT_EQ(stray.result, LogRunResult::Completed) << stray.error;
    // "notes" and the empty line after it are expected to add up to a single NotAPost count.
    EXPECT_EQ(stray.report.Count(ImportIssue::NotAPost), 1u);
    // The message after the stray lines is still read whole: "hi" is 2 bytes.
    EXPECT_EQ(stray.said.at("Kei"), "1/2");
}

// The LINE talk history in both interfaces: header, date lines, stickers, system lines without a
// name field, quoted texts of several lines with doubled quotes.
TEST(ImportLine, LineKindsInBothLanguages) {
    // Header, saved-on line, a blank line and then the date line that dates the messages below it.
    const std::string ja = "[LINE] サンプルのトーク履歴\n保存日時：2024/02/01 10:00\n\n"
                           "2024/01/31(水)\n";
    const std::string en =
        "[LINE] Chat history with Kei\nSaved on: 2/1/2024, 10:00\n\nWed, 01/31/2024\n";
    // Worked bytes: こんにちは is 5 × 3 = 15 and [スタンプ] is 2 + 4 × 3 = 14. The quoted Kei text unquotes
    // to `one "two"\n\nthree` = 4+5+2+5 = 16, and Ann's to `"\nx"` = 4. A one-line "hi" keeps its
    // quotes (4). An unclosed quote ends at its own line: `"hi` is 3 and `yes"` is 4. The CRLF
    // text "a\r\nb" becomes "a\nb" = 3. Both system forms count: a line with no second tab and a
    // line with an empty name field.
    const LinesCase cases[] = {
        {"Japanese",
         ja + "10:00\tケイ\tこんにちは\n10:01\tAnn\t[スタンプ]\n",
         {{"ケイ", "1/15"}, {"Ann", "1/14"}}},
        {"English",
         en + "10:00\tKei\thello\n10:01\tAnn\t[Sticker]\n",
         {{"Kei", "1/5"}, {"Ann", "1/9"}}},
        {"system lines",
         ja + "10:00\tケイがグループに参加しました。\n10:01\t\tAnn left\n10:02\tAnn\tx\n",
         {{"Ann", "1/1"}},
         2},
        {"a quoted text of several lines, doubled quotes",
         en + "10:00\tKei\t\"one \"\"two\"\"\n\nthree\"\n10:01\tAnn\t\"\"\"\nx\"\"\"\n",
         {{"Kei", "1/16"}, {"Ann", "1/4"}}},
        {"a text of one line in quotes stays as written",
         en + "10:00\tKei\t\"hi\"\n",
         {{"Kei", "1/4"}}},
        {"a quote that closes nowhere opens no text of several lines",
         en + "10:00\tKei\t\"hi\n10:01\tAnn\tyes\"\n",
         {{"Kei", "1/3"}, {"Ann", "1/4"}}},
        {"byte order mark and CRLF",
         "\xEF\xBB\xBF[LINE] Chat history with Kei\r\nSaved on: 2/1/2024, 10:00\r\n\r\n"
         "Wed, 01/31/2024\r\n10:00\tKei\t\"a\r\nb\"\r\n10:01\tAnn\tyes\r\n",
         {{"Kei", "1/3"}, {"Ann", "1/3"}}},
        {"a line of nothing known", en + "10:00\tKei\thi\nstray words\n", {{"Kei", "1/2"}}, 0, 1},
    };
    ExpectLines(cases, InputFormat::Line);
}

namespace {

// comments is the exact multiset expected; an empty one means every message stays a root.
struct RuleCase {
    const char* name;
    std::string content;
    const char* rule; // nullptr: the format's default
    std::multiset<std::string> comments;
};

} // namespace

// The reply rule on messages with times: the gap to the message before decides, up to and
// including the limit; the same author, a negative gap or an unknown time make no comment;
// system lines are not messages. The times also show how dates are read.
TEST(ImportReplyRule, AdjacencyGapsAuthorsAndTimes) {
    // Ann at 10:00 is the message most cases answer.
    const std::string ann = "31/01/2024, 10:00 - Ann: x\n";
    // Worked gaps: 10:00 to 10:05 is 300 s and counts, while 301 s does not. A 13 in either field
    // fixes the order, and 23:58 to 00:01 of the next day is 3 minutes. With no field over 12, a
    // 24-hour line reads day first (1 Feb to 2 Feb, 3 minutes), but a 12-hour line reads month
    // first (2 Jan to 2 Feb, a month, so no comment). 31/02 gives Ann no time, so Bob answers
    // nobody.
    const RuleCase cases[] = {
        {"default, exactly 5 minutes", ann + "31/01/2024, 10:05 - Bob: y\n", nullptr, {"Bob>Ann"}},
        {"one second over",
         "[31/01/2024, 10:00:00] Ann: x\n[31/01/2024, 10:05:01] Bob: y\n",
         nullptr,
         {}},
        {"a longer limit", ann + "31/01/2024, 10:30 - Bob: y\n", "adjacent:30", {"Bob>Ann"}},
        {"0 minutes: the same time",
         ann + "31/01/2024, 10:00 - Bob: y\n",
         "adjacent:0",
         {"Bob>Ann"}},
        {"the same author", ann + "31/01/2024, 10:01 - Ann: y\n", nullptr, {}},
        {"a chain",
         ann + "31/01/2024, 10:01 - Bob: y\n31/01/2024, 10:02 - Ann: z\n",
         nullptr,
         {"Bob>Ann", "Ann>Bob"}},
        {"a system line between",
         ann + "31/01/2024, 10:01 - Bob left\n31/01/2024, 10:02 - Cid: y\n",
         nullptr,
         {"Cid>Ann"}},
        {"a negative gap", "31/01/2024, 10:05 - Ann: x\n31/01/2024, 10:00 - Bob: y\n", nullptr, {}},
        {"no time", "31/02/2024, 10:00 - Ann: x\n31/01/2024, 10:00 - Bob: y\n", nullptr, {}},
        {"none", ann + "31/01/2024, 10:01 - Bob: y\n", "none", {}},
        {"links: a chat text names none", ann + "31/01/2024, 10:01 - Bob: y\n", "links", {}},
        {"day first: a first field over 12",
         "12/01/2024, 23:58 - Ann: x\n13/01/2024, 00:01 - Bob: y\n",
         nullptr,
         {"Bob>Ann"}},
        {"month first: a second field over 12",
         "01/12/2024, 23:58 - Ann: x\n01/13/2024, 00:01 - Bob: y\n",
         nullptr,
         {"Bob>Ann"}},
        {"no field over 12, 24-hour clock: day first",
         "01/02/2024, 23:58 - Ann: x\n02/02/2024, 00:01 - Bob: y\n",
         nullptr,
         {"Bob>Ann"}},
        {"no field over 12, 12-hour clock: month first",
         "01/02/24, 11:58 PM - Ann: x\n02/02/24, 12:01 AM - Bob: y\n",
         nullptr,
         {}},
        {"12 AM is midnight",
         "1/30/24, 11:58 PM - Ann: x\n1/31/24, 12:01 AM - Bob: y\n",
         nullptr,
         {"Bob>Ann"}},
        {"LINE: across a date line",
         "[LINE] Chat history with Ann\n\nWed, 01/31/2024\n23:58\tAnn\tx\n"
         "Thu, 02/01/2024\n00:01\tBob\ty\n",
         nullptr,
         {"Bob>Ann"}},
        {"LINE: before any date line, no time",
         "[LINE] Chat history with Ann\n10:00\tAnn\tx\n"
         "10:01\tBob\ty\n",
         nullptr,
         {}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a rule the options are left empty, so the format's default applies.
        const Read r = ImportText(c.content, std::nullopt,
                                  c.rule != nullptr ? WithRule(c.rule) : ImportOptions{});
        ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
        EXPECT_EQ(r.comments, c.comments);
        // Both chat formats default to adjacent:5; formatting the parsed rule gives its canonical
        // text, such as "adjacent:30".
        const std::string used =
            c.rule != nullptr ? FormatReplyRule(*ParseReplyRule(c.rule)) : "adjacent:5";
        // One file gives exactly one rule in the report.
        EXPECT_EQ(r.report.ReplyRules, std::vector<std::string>{used});
    }
}

// Each file starts afresh, and each format has its default; a rule given applies to every file:
// none makes the replies of a CSV file roots as well.
TEST(ImportReplyRule, PerFileDefaultsAndReset) {
    vdtest::TempDir dir;
    const std::string first = dir.File("a.txt"), second = dir.File("b.txt"),
                      csv = dir.File("c.csv");
    vdtest::WriteFile(first, "31/01/2024, 10:00 - Ann: x\n");
    // Bob at 10:01 would answer Ann at 10:00 in the first file if state crossed files; only
    // Ann>Bob within this file is expected.
    vdtest::WriteFile(second, "31/01/2024, 10:01 - Bob: y\n31/01/2024, 10:02 - Ann: z\n");
    // The CSV's parent column links Dan to Cid, so its replies come from links rather than from
    // time gaps.
    vdtest::WriteFile(csv, "id,author,parent,body\n1,Cid,,hello\n2,Dan,1,yes\n");
    const Read mixed = ImportFiles({first, second, csv}, std::nullopt);
    ASSERT_EQ(mixed.result, LogRunResult::Completed) << mixed.error;
    EXPECT_EQ(mixed.comments, (std::multiset<std::string>{"Ann>Bob", "Dan>Cid"}));
    // Three files but two entries: the two chat files share adjacent:5, followed by the CSV's
    // links.
    EXPECT_EQ(mixed.report.ReplyRules, (std::vector<std::string>{"adjacent:5", "links"}));
    EXPECT_NE(ImportReportSummary(mixed.report).find("; replies: adjacent:5, links"),
              std::string::npos);
    // A rule given to the run replaces each file's default, so the CSV's parent links are dropped
    // too.
    const Read none = ImportFiles({first, second, csv}, std::nullopt, WithRule("none"));
    ASSERT_EQ(none.result, LogRunResult::Completed) << none.error;
    EXPECT_TRUE(none.comments.empty());
    // Links alone are not named in the summary; the JSON report lists the rules.
    const Read links = ImportFiles({csv}, std::nullopt);
    // With links as the only rule, the summary has no "replies" part, but the JSON still lists the
    // rules, as the mixed run shows.
    EXPECT_FALSE(links.report.NamesReplyRules());
    EXPECT_EQ(ImportReportSummary(links.report).find("replies"), std::string::npos);
    EXPECT_NE(ImportReportJson(mixed.report).find("\"replies\": [\"adjacent:5\", \"links\"]"),
              std::string::npos);
}

TEST(ImportReplyRule, ParseAndFormat) {
    // Bare "adjacent" means 5 minutes, leading zeros are dropped ("007" becomes 7), and 525600 is
    // the largest limit accepted.
    const std::pair<const char*, const char*> good[] = {{"links", "links"},
                                                        {"none", "none"},
                                                        {"adjacent", "adjacent:5"},
                                                        {"adjacent:0", "adjacent:0"},
                                                        {"adjacent:525600", "adjacent:525600"},
                                                        {"adjacent:007", "adjacent:7"}};
    for (const auto& [text, formatted] : good) {
        const std::optional<ReplyRule> rule = ParseReplyRule(text);
        ASSERT_TRUE(rule.has_value()) << text;
        EXPECT_EQ(FormatReplyRule(*rule), formatted);
        // Formatting and parsing again must give back the same rule.
        EXPECT_EQ(ParseReplyRule(FormatReplyRule(*rule)), rule);
    }
    // Rejected: empty text, wrong case, a missing or signed number, 525601, a unit suffix, no
    // colon, a number too long to fit, and an argument to none.
    for (const char* bad : {"", "Links", "adjacent:", "adjacent:-1", "adjacent:525601",
                            "adjacent:5m", "adjacent5", "adjacent:99999999999", "none:5"}) {
        EXPECT_FALSE(ParseReplyRule(bad).has_value()) << bad;
    }
    EXPECT_EQ(DefaultReplyRule(InputFormat::WhatsApp), ReplyRule::Adjacent(5));
    EXPECT_EQ(DefaultReplyRule(InputFormat::Line), ReplyRule::Adjacent(5));
    // Only the chat formats get a time rule by default; Mbox uses links.
    EXPECT_EQ(DefaultReplyRule(InputFormat::Mbox), ReplyRule::Links());
}

// System messages are counted, not failed: a strict import of a chat with them completes.
TEST(ImportReplyRule, SystemMessagesPassAStrictImport) {
    ImportOptions strict;
    // Strict mode must not turn counted system messages into a failure.
    strict.Strict = true;
    const Read r = ImportText("31/01/2024, 10:00 - Ann joined\n31/01/2024, 10:01 - Ann: hi\n",
                              std::nullopt, strict);
    ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
    EXPECT_EQ(r.report.Count(ImportIssue::SystemMessage), 1u);
    // The one system line is also the only skipped line; the message is imported.
    EXPECT_EQ(r.report.Skipped(), 1u);
    EXPECT_NE(ImportReportSummary(r.report).find("skipped 1 (1 system messages)"),
              std::string::npos)
        << ImportReportSummary(r.report);
    EXPECT_NE(ImportReportJson(r.report).find("\"system-message\": 1"), std::string::npos);
}

namespace {

// The messages of a generated text counted plainly: each line that starts a message, and the
// bytes of its text to the next start.
struct Counted {
    // Filled independently of the importer so the two can be compared.
    uint64_t messages = 0, bytes = 0, system = 0;
};

Counted CountWhatsApp(const std::string& text) {
    // An optional LRM, an optional '[', a date with / or ., a time with optional seconds, an
    // optional narrow space with AM/PM, then "] " (iOS) or " - " (Android).
    static const std::regex start(
        "^(\xE2\x80\x8E)?\\[?\\d{1,2}[/.]\\d{1,2}[/.]\\d{2,4}, \\d{1,2}:\\d{2}(:\\d{2})?"
        "(\xE2\x80\xAF[AP]M)?(\\] | - )");
    Counted c;
    std::istringstream in(text);
    std::string line;
    bool message = false;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, start)) {
            const std::string rest = m.suffix();
            // A start line with ": " after the prefix is a message; without one it is a system
            // line, and message turns false so the lines that continue it are not counted.
            message = rest.find(": ") != std::string::npos;
            c.messages += message ? 1 : 0;
            c.system += message ? 0 : 1;
            // Text after the first ": ": for "Kei: hello" the rest is 10 long, ": " is at 3, and
            // 10 - 3 - 2 = 5.
            c.bytes += message ? rest.size() - rest.find(": ") - 2 : 0;
        } else if (message) {
            // A continuation adds its line break (one byte) plus its length, matching "each break
            // one byte".
            c.bytes += 1 + line.size();
        }
    }
    return c;
}

Counted CountLine(const std::string& text) {
    // A message has a time, a non-empty name without tabs and a text; a line with a single tab
    // after the time is a system line.
    static const std::regex message("^\\d\\d:\\d\\d\t([^\t]+)\t(.*)$");
    static const std::regex system("^\\d\\d:\\d\\d\t[^\t]*$");
    static const std::regex quoted("^\"((?:[^\"]|\"\")*)\"$");
    Counted c;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, system)) {
            ++c.system;
        } else if (std::regex_match(line, m, message)) {
            ++c.messages;
            std::string body = m[2];
            std::smatch q;
            // A text that opens with a quote takes further lines until the whole gathered body is
            // one quoted string, then keeps the inside.
            if (!body.empty() && body[0] == '"') {
                while (!std::regex_match(body, q, quoted) && std::getline(in, line)) {
                    body += "\n" + line;
                }
                body = q[1];
                // Each doubled quote loses one mark, and the search resumes past the kept one:
                // a""""b becomes a""b.
                for (size_t p = body.find("\"\""); p != std::string::npos;
                     p = body.find("\"\"", p + 1)) {
                    body.erase(p, 1);
                }
            }
            c.bytes += body.size();
        }
    }
    return c;
}

} // namespace

// Each reader against a plain counting of generated files in every style.
TEST(ImportChatTexts, GeneratedFilesAgreeWithAPlainCounting) {
    // Five WhatsApp styles and both LINE interfaces, each read by the matching plain counter.
    const std::pair<tools::ImportGenFormat, const char*> styles[] = {
        {tools::ImportGenFormat::WhatsApp, "android"},
        {tools::ImportGenFormat::WhatsApp, "android-12h"},
        {tools::ImportGenFormat::WhatsApp, "android-dots"},
        {tools::ImportGenFormat::WhatsApp, "ios"},
        {tools::ImportGenFormat::WhatsApp, "ios-12h"},
        {tools::ImportGenFormat::Line, "ja"},
        {tools::ImportGenFormat::Line, "en"},
    };
    for (const auto& [format, style] : styles) {
        SCOPED_TRACE(style);
        tools::ImportGenOptions o;
        // A fixed seed makes the generated text, and so every count, repeat from run to run.
        o.seed = 7;
        o.members = 9;
        o.messages = 1500;
        o.style = style;
        std::ostringstream out;
        // The generator returns how many messages it wrote; the plain counting must find exactly
        // that many.
        const int64_t written = tools::GenerateImport(format, o, out);
        const std::string text = out.str();
        const bool line = format == tools::ImportGenFormat::Line;
        const Counted plain = line ? CountLine(text) : CountWhatsApp(text);
        ASSERT_EQ(plain.messages, static_cast<uint64_t>(written));
        // Over ten system lines ensures the skipping path is exercised in every style.
        EXPECT_GT(plain.system, 10u);
        EXPECT_EQ(DetectInputFormatOf(text), line ? InputFormat::Line : InputFormat::WhatsApp);
        const Read r = ImportText(text);
        ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
        EXPECT_EQ(r.messages, plain.messages);
        EXPECT_EQ(r.bytes, plain.bytes);
        EXPECT_EQ(r.report.Count(ImportIssue::SystemMessage), plain.system);
        // Skipped equals the system count, so no other kind of line is skipped in generated files.
        EXPECT_EQ(r.report.Skipped(), plain.system);
        // Generated times are minutes apart: most messages of another author become comments.
        EXPECT_GT(r.comments.size(), plain.messages / 3);
        // All nine generated members appear with messages.
        EXPECT_EQ(r.said.size(), 9u);
    }
}

// Dates, periods and aliases of imports: each family's date reading, the messages a period keeps,
// identities an alias table joins, the statistics built again from the records of a run, and the
// activity table.
#include "GeneratedImport.h"
#include "ImportGen.h"
#include "SjisText.h"
#include "import/Activity.h"
#include "import/Dates.h"
#include "import/Import.h"
#include "text/CivilTime.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace veldramor;

namespace {

constexpr int64_t kNone = INT64_MIN;
// 2024-01-31 00:15:02 UTC.
constexpr int64_t kT = EpochSeconds(2024, 1, 31, 0, 15, 2);

struct DateCase {
    const char* text;
    int64_t time; // kNone: no date
};

int64_t Or(std::optional<int64_t> t) {
    return t.value_or(kNone);
}

TEST(ImportDates, MailDates) {
    const DateCase cases[] = {
        {"Wed, 31 Jan 2024 09:15:02 +0900", kT},
        {"Tue, 30 Jan 2024 19:15:02 -0500 (EST)", kT},
        {"Tue, 30 Jan 2024 16:15:02 PST", kT},
        {"Wed, 31 Jan 24 09:15:02 JST", kT},
        {"Wed, 31 Jan 124 00:15:02 UT", kT},
        {"31 Jan 2024 00:15 GMT", kT - 2},
        {"Wed,31 Jan 2024 00:15:02", kT},
        {"Wed 31 Jan 2024 01:15:02 +01:00", kT},
        {"Wednesday, 31 January 2024 00:15:02 Z", kT},
        {"Wed, 31 Jan 2024 00:15:02 A", kT},
        {"Wed, 31-Jan-2024 00:15:02 GMT", kT},
        {"Wed, 31 Jan 2024 12:15:02 AM +0000", kT},
        {"Wed, 31 Jan 2024 09:15:02 GMT+0900", kT},
        {"Wed Jan 31 00:15:02 2024", kT},
        {"  Wed Jan 31 00:15:02 2024  ", kT},
        {"2024-01-31T09:15:02+09:00", kT},
        {"", kNone},
        {"yesterday", kNone},
        {"31 Jan 2024", kNone},
        {"Wed, 31 Feb 2024 00:15:02 +0000", kNone},
        {"Wed, 31 Jan 2024 25:15:02 +0000", kNone},
        {"Wed, 31 Jan 2024 00:15:02 +2500", kNone},
        {"Wed, 31 Foo 2024 00:15:02 +0000", kNone},
    };
    // Each case is parsed on its own; streaming the case text into the expectation names the
    // failing input in the report.
    for (const DateCase& c : cases) {
        EXPECT_EQ(Or(import::ParseMailDate(c.text)), c.time) << c.text;
    }
}

TEST(ImportDates, IsoDates) {
    const DateCase cases[] = {
        {"2024-01-31", EpochSeconds(2024, 1, 31, 0, 0, 0)},
        {"2024-01-31T09:00", EpochSeconds(2024, 1, 31, 9, 0, 0)},
        {"2024-01-31T09:00:00Z", EpochSeconds(2024, 1, 31, 9, 0, 0)},
        {"2024-01-31T09:15:02+09:00", kT},
        {"2024-01-31T09:15:02.123+0900", kT},
        {"2024-01-30T19:15:02-05", kT},
        {"2024-01-31 00:15:02.5", kT},
        {"2024-1-31", kNone},
        {"2024-01-31T", kNone},
        {"2024-01-31T9:00", kNone},
        {"2024-02-30", kNone},
        {"2024-01-31T09:00+", kNone},
        {"2024-01-31T09:00:00Zx", kNone},
        {"", kNone},
    };
    // As with mail dates, the input text labels a failing expectation.
    for (const DateCase& c : cases) {
        EXPECT_EQ(Or(import::ParseIsoDate(c.text)), c.time) << c.text;
    }
}

// The thread file's times carry no zone and are read as Japan time, nine hours ahead of UTC, so
// 09:15:02 on the 31st gives kT. Anything after the time on the line, such as hundredths or an ID
// token, is ignored. A one-digit month is accepted. A two-digit year 24 becomes 2024 and 99
// becomes 1999. A time without seconds lands two seconds before kT. A line without a date, with
// month 13, or with a date but no time gives no date.
TEST(ImportDates, ThreadFileDatesAreJapanTime) {
    const DateCase cases[] = {
        {"2024/01/31(\xE6\xB0\xB4) 09:15:02.12 ID:abc", kT},
        {"2024/01/31(\xE6\xB0\xB4) 09:15:02", kT},
        {"2024/1/31 09:15:02", kT},
        {"24/01/31(\xE6\xB0\xB4) 09:15", kT - 2},
        {"99/12/31(\xE9\x87\x91) 09:00:00", EpochSeconds(1999, 12, 31, 0, 0, 0)},
        {"\xE3\x81\x82\xE3\x81\xBC\xE3\x83\xBC\xE3\x82\x93", kNone}, // "あぼーん"
        {"2024/13/01(?) 00:00:00", kNone},
        {"2024/01/31", kNone},
    };
    // Every case goes through ParseDatDate alone, with the text attached to a failure.
    for (const DateCase& c : cases) {
        EXPECT_EQ(Or(import::ParseDatDate(c.text)), c.time) << c.text;
    }
}

// A zoneless CSV time is taken as UTC and surrounding spaces are trimmed. Plain epoch seconds are
// accepted: 1706660102 is expected to equal kT, and a fractional part is dropped. Trailing letters
// are rejected, and so is a number too long for 64 bits.
TEST(ImportDates, CsvDates) {
    const DateCase cases[] = {
        {"2024-01-31T00:15:02", kT},
        {"2024-01-31T09:15:02+09:00", kT},
        {" 2024-01-31 00:15:02 ", kT},
        {"1706660102", kT},
        {"1706660102.750", kT},
        {"abc", kNone},
        {"", kNone},
        {"1706660102x", kNone},
        {"99999999999999999999", kNone},
    };
    // ParseCsvDate is checked case by case, labelled by its input.
    for (const DateCase& c : cases) {
        EXPECT_EQ(Or(import::ParseCsvDate(c.text)), c.time) << c.text;
    }
}

// Everything the statistics tell of an import, by source identity, as text.
std::string Dump(const MemberList& members, const std::vector<ImportIdentity>& identities) {
    // Maps each member ID to the sources of every identity that resolved to it, joined in the
    // order the identities are listed.
    std::map<std::string, std::string> sources;
    for (const ImportIdentity& i : identities) {
        sources[i.ID] += (sources[i.ID].empty() ? "" : "+") + i.Source;
    }
    std::ostringstream out;
    // One line per member, in list order, so two runs compare equal as strings only if they order
    // members and targets the same way.
    for (const auto& m : members) {
        // A member with no identity gets an empty source column, because operator[] inserts an
        // empty string.
        out << m->ID << " " << sources[m->ID] << " " << vdtest::Utf8(m->Handle) << " "
            << m->SayCount << "/" << m->SayVolume << " root " << m->RootSayCount << "/"
            << m->RootSayVolume << " commented " << m->CommentedCount << "/" << m->CommentedVolume
            << " targets";
        // Each reply target is written with its own count and volume, in SayList order.
        for (const auto& t : m->SayList) {
            out << " " << t.ID << ":" << t.SayCount << "/" << t.SayVolume;
        }
        out << "\n";
    }
    return out.str();
}

// One run's result, error text, statistics dump, identity list and report, gathered so runs can be
// compared field by field.
struct Outcome {
    // Stays Failed unless the import call overwrites it.
    LogRunResult result = LogRunResult::Failed;
    std::string error;
    std::string dump;
    std::vector<ImportIdentity> identities;
    ImportReport report;
};

// Writes the content to a file in a temporary directory and imports it from there. The dump is
// built even when the run fails, so a caller can compare failures too.
Outcome Import(std::string_view content, InputFormat format, const ImportOptions& options = {}) {
    vdtest::TempDir dir;
    const std::string path = dir.File("input");
    vdtest::WriteFile(path, content);
    Outcome r;
    MemberList members;
    ArticleList articles;
    r.result =
        RunImport(path, format, members, articles, r.identities, {}, &r.error, options, &r.report);
    r.dump = Dump(members, r.identities);
    return r;
}

// Rebuilds statistics from records a previous run kept, without reading any file, and fills the
// same Outcome so its fields compare directly with those of Import.
Outcome Refilter(const ImportRecords& records, const Period& period, const AliasTable& aliases) {
    Outcome r;
    MemberList members;
    ArticleList articles;
    r.result = RefilterImport(records, period, aliases, members, articles, r.identities, {},
                              &r.error, &r.report);
    r.dump = Dump(members, r.identities);
    return r;
}

// Builds one mbox message with Message-ID <n@x>. It adds In-Reply-To <parent@x> only when parent
// is positive, so 0 marks a thread root.
std::string Mail(const std::string& from, int n, int parent, const std::string& date,
                 const std::string& body) {
    // An undated mail has no date on its separator line either.
    std::string m = "From " + from +
                    (date.empty() ? " Thu Jan 99 00:00:00 1970\n" : " Thu Jan  1 00:00:00 1970\n");
    // With an empty date no Date header is written, which is how the undated message is made.
    if (!date.empty()) {
        m += "Date: " + date + "\n";
    }
    m += "From: " + from + "\nMessage-ID: <" + std::to_string(n) + "@x>\n";
    if (parent > 0) {
        m += "In-Reply-To: <" + std::to_string(parent) + "@x>\n";
    }
    // A blank line separates headers from body, and the trailing blank line ends the message
    // before the next separator line.
    return m + "\n" + body + "\n\n";
}

// A thread of mails on four days of January: 1 by a, 2 by b answering 1, 3 by a answering 2, 4
// by c answering 3; a fifth without a date.
struct Thread {
    // Slot 0 stays empty so that m[n] holds message n, matching its Message-ID.
    std::string m[6];
    std::string All() const { return m[1] + m[2] + m[3] + m[4] + m[5]; }
};
// In UTC the four dated messages fall at 29 Jan 23:59:59, 30 Jan 00:00:00 (09:00 at +0900), 31 Jan
// 00:00:00 and 1 Feb 00:00:00. This puts messages on both bounds of a period that runs from 30 Jan
// to 1 Feb.
Thread MakeThread() {
    Thread t;
    t.m[1] = Mail("a@x.org", 1, 0, "Mon, 29 Jan 2024 23:59:59 +0000", "one");
    t.m[2] = Mail("b@y.org", 2, 1, "Tue, 30 Jan 2024 09:00:00 +0900", "second one");
    t.m[3] = Mail("a@x.org", 3, 2, "Wed, 31 Jan 2024 00:00:00 +0000", "third!");
    t.m[4] = Mail("c@z.org", 4, 3, "Thu, 1 Feb 2024 00:00:00 +0000", "four");
    t.m[5] = Mail("c@z.org", 5, 1, "", "no date");
    return t;
}

// Message 2 sits exactly on Since and is kept. Message 4 sits exactly on Until and is dropped.
// Message 1 falls one second early. The undated fifth message is also left out when a period is
// set, so three are outside.
TEST(ImportPeriod, SinceIsInclusiveUntilExclusiveAndRepliesAcrossLoseTheirTarget) {
    const Thread t = MakeThread();
    ImportOptions options;
    options.Period.Since = EpochSeconds(2024, 1, 30, 0, 0, 0);
    options.Period.Until = EpochSeconds(2024, 2, 1, 0, 0, 0);
    const Outcome within = Import(t.All(), InputFormat::Mbox, options);
    ASSERT_EQ(within.result, LogRunResult::Completed) << within.error;
    // Messages 2 and 3 only: 2 answers 1, which the period leaves out.
    const Outcome alone = Import(t.m[2] + t.m[3], InputFormat::Mbox);
    // Equal dumps show that reply 2, whose parent was filtered out, is counted as it would be if
    // message 1 never appeared in the input.
    EXPECT_EQ(within.dump, alone.dump);
    EXPECT_EQ(within.report.Messages, 2u);
    EXPECT_EQ(within.report.OutsidePeriod, 3u);
    EXPECT_EQ(within.report.Count(ImportIssue::NoDate), 1u);
    // The undated message is read when no period is given, and counted all the same.
    const Outcome all = Import(t.All(), InputFormat::Mbox);
    EXPECT_EQ(all.report.Messages, 5u);
    EXPECT_EQ(all.report.Count(ImportIssue::NoDate), 1u);
    ImportOptions strict;
    strict.Strict = true;
    // A strict run over the same input is expected to complete even though one message has no
    // date.
    EXPECT_EQ(Import(t.All(), InputFormat::Mbox, strict).result, LogRunResult::Completed);
}

// Comment lines starting with "#", blank lines, surrounding spaces and CRLF endings are all
// accepted.
TEST(ImportAliases, TheFileFormat) {
    const AliasTable table = AliasTable::Parse("# people\n\n  b@y.org = a@x.org  \n"
                                               "c=b@y.org\r\nd = d2 = e\n");
    EXPECT_EQ(table.Canonical("b@y.org"), "a@x.org");
    EXPECT_EQ(table.Canonical("c"), "a@x.org"); // a chain ends at its last identity
    // Only the first "=" splits a line, so everything after it, "d2 = e", is one identity.
    EXPECT_EQ(table.Canonical("d"), "d2 = e");
    // An identity that is not aliased maps to itself.
    EXPECT_EQ(table.Canonical("a@x.org"), "a@x.org");
    EXPECT_EQ(table.Entries().size(), 3u);
    // Writing the table out as text and parsing it again must give an equal table.
    EXPECT_EQ(AliasTable::Parse(table.Text()), table);

    struct Bad {
        const char* text;
        const char* error;
    };
    // Blank lines still count toward line numbers. A cycle lists only the lines inside the loop,
    // not the line that leads into it, and an alias to itself counts as a cycle. A name given
    // twice on the left names the earlier line.
    const Bad bad[] = {
        {"a = b\nno equals here\n", "line 2: no \"=\""},
        {"a = \n", "line 1: an identity is missing"},
        {"a = b\n\nb = c\nc = a\n", "cycle (lines 1, 3, 4)"},
        {"x = a\na = b\nb = a\n", "cycle (lines 2, 3)"},
        {"a = a\n", "cycle (line"},
        {"a = b\na = c\n", "line 2: a is b on line 1 already"},
        {"a = \xFF\n", "line 1: not UTF-8"},
    };
    // A bad table must throw ImportError; ADD_FAILURE fires if parsing returns instead. The
    // message is matched by substring.
    for (const Bad& b : bad) {
        try {
            AliasTable::Parse(b.text);
            ADD_FAILURE() << b.text;
        } catch (const ImportError& e) {
            EXPECT_NE(std::string(e.what()).find(b.error), std::string::npos) << e.what();
        }
    }
}

// Aliasing gives the statistics of the input rewritten so that one identity wrote it all: a
// reply between the two is a comment on oneself, counted as a self-reply is.
TEST(ImportAliases, AliasingEqualsRewritingTheInput) {
    const Thread t = MakeThread();
    ImportOptions options;
    options.Aliases = AliasTable::Parse("b@y.org = a@x.org\nnobody@x.org = a@x.org\n");
    const Outcome aliased = Import(t.All(), InputFormat::Mbox, options);
    ASSERT_EQ(aliased.result, LogRunResult::Completed) << aliased.error;
    std::string rewritten = t.All();
    for (size_t at = rewritten.find("b@y.org"); at != std::string::npos;
         at = rewritten.find("b@y.org")) {
        rewritten.replace(at, 7, "a@x.org");
    }
    const Outcome plain = Import(rewritten, InputFormat::Mbox);
    // The dump names the identities of each member: a@x.org+b@y.org against a@x.org.
    std::string expected = plain.dump;
    expected.replace(expected.find("a@x.org"), 7, "a@x.org+b@y.org");
    EXPECT_EQ(aliased.dump, expected);
    EXPECT_EQ(aliased.report.UnknownAliases, std::vector<std::string>{"nobody@x.org"});
}

// Builds options that differ from the defaults only in their period.
ImportOptions WithPeriod(const Period& period) {
    ImportOptions options;
    options.Period = period;
    return options;
}

// Every generated input uses the same two trailing arguments; only the format and message count
// vary between tests.
std::string Generated(tools::ImportGenFormat format, int64_t messages) {
    return vdtest::GeneratedImport(format, messages, 11, 14);
}

// The chat exports too, whose replies by adjacency the records keep in the file's order: a reply
// by adjacency to a message outside the period is a comment without a target in both.
TEST(ImportRecords, RefilteringChatExportsEqualsAFreshImport) {
    const std::pair<tools::ImportGenFormat, InputFormat> formats[] = {
        {tools::ImportGenFormat::WhatsApp, InputFormat::WhatsApp},
        {tools::ImportGenFormat::Line, InputFormat::Line},
        {tools::ImportGenFormat::Telegram, InputFormat::Telegram},
    };
    for (const auto& [gen, format] : formats) {
        const std::string text = Generated(gen, 200);
        ImportRecords records;
        ImportOptions keep;
        keep.Records = &records;
        const Outcome first = Import(text, format, keep);
        ASSERT_EQ(first.result, LogRunResult::Completed) << first.error;
        // Records without a first and last time would leave no span to split, and the dereferences
        // below need both.
        ASSERT_TRUE(records.First && records.Last) << InputFormatName(format);
        // With First at 0 and Last at 300, third is 100. The periods are then everything, [100,
        // 200) and from 100 on.
        const int64_t third = (*records.Last - *records.First) / 3;
        const Period periods[] = {
            {},
            {*records.First + third, *records.Last - third},
            {*records.First + third, std::nullopt},
        };
        for (const Period& period : periods) {
            // Labels any failure with the format and the period's start, 0 when it has none.
            SCOPED_TRACE(std::string(InputFormatName(format)) + " " +
                         std::to_string(period.Since.value_or(0)));
            ImportOptions options;
            options.Period = period;
            const Outcome fresh = Import(text, format, options);
            const Outcome again = Refilter(records, period, {});
            // A mismatched result stops the loop before the dumps, which would differ for the same
            // reason.
            ASSERT_EQ(again.result, fresh.result) << again.error;
            EXPECT_EQ(again.dump, fresh.dump);
        }
    }
}

// The records of one run build, for any period and alias table, what a run over the inputs
// with them gives.
TEST(ImportRecords, RefilteringEqualsAFreshImport) {
    const std::pair<tools::ImportGenFormat, InputFormat> formats[] = {
        {tools::ImportGenFormat::Mbox, InputFormat::Mbox},
        {tools::ImportGenFormat::Chat, InputFormat::Chat},
        {tools::ImportGenFormat::Dat, InputFormat::Dat},
        {tools::ImportGenFormat::Csv, InputFormat::Csv},
    };
    // Seconds in a day, used to place period bounds a whole number of days after the first
    // generated message.
    const int64_t day = 86400;
    const int64_t start = tools::ImportGenTime(1);
    // The periods are: everything; days one to three after the start; open-ended from day one; up
    // to two days and an hour; and one starting nine days on.
    const Period periods[] = {
        {},
        {start + day, start + 3 * day},
        {start + day, std::nullopt},
        {std::nullopt, start + 2 * day + 3600},
        {start + 9 * day, std::nullopt}, // no message
    };
    for (const auto& [gen, format] : formats) {
        const std::string text = Generated(gen, 300);
        ImportRecords records;
        ImportOptions keep;
        keep.Records = &records;
        // Keeping records under a period must still store all 300 messages, and the run's own
        // statistics must match an ordinary run with that period.
        keep.Period = periods[1]; // the records hold every message whatever the period
        const Outcome first = Import(text, format, keep);
        ASSERT_EQ(first.result, LogRunResult::Completed) << first.error;
        ASSERT_EQ(records.Messages.size(), 300u);
        EXPECT_EQ(first.dump, Import(text, format, WithPeriod(periods[1])).dump);
        EXPECT_EQ(records.First, start);
        EXPECT_EQ(records.Last, tools::ImportGenTime(300));
        // Two identities of the input as one.
        const AliasTable aliases =
            AliasTable::Of({{first.identities[1].Source, first.identities[0].Source, 0},
                            {first.identities[2].Source, first.identities[1].Source, 0}});
        for (const Period& period : periods) {
            // Each period is tried with no aliases and with the chained table, so ten comparisons
            // are made per format.
            for (const AliasTable& table : {AliasTable(), aliases}) {
                SCOPED_TRACE(std::string(InputFormatName(format)) + " " +
                             std::to_string(period.Since.value_or(0)) + ".." +
                             std::to_string(period.Until.value_or(0)));
                ImportOptions options;
                options.Period = period;
                options.Aliases = table;
                const Outcome fresh = Import(text, format, options);
                const Outcome again = Refilter(records, period, table);
                ASSERT_EQ(again.result, fresh.result) << again.error;
                EXPECT_EQ(again.dump, fresh.dump);
                EXPECT_EQ(again.report.Messages, fresh.report.Messages);
                EXPECT_EQ(again.report.OutsidePeriod, fresh.report.OutsidePeriod);
                // Identities are compared position by position, so a rebuild must list them in the
                // same order as a fresh run.
                ASSERT_EQ(again.identities.size(), fresh.identities.size());
                for (size_t i = 0; i < again.identities.size(); ++i) {
                    EXPECT_EQ(again.identities[i].Source, fresh.identities[i].Source);
                    EXPECT_EQ(again.identities[i].ID, fresh.identities[i].ID);
                }
            }
        }
    }
}

// The table against a plain count of the thread file's lines: each post's day (Japan time
// turned to UTC by the generator's clock) and its author's ID: token.
TEST(ImportActivity, CountsEachMembersMessagesByPeriod) {
    const std::string text = Generated(tools::ImportGenFormat::Dat, 400);
    ImportRecords records;
    ImportOptions keep;
    keep.Records = &records;
    const Outcome run = Import(text, InputFormat::Dat, keep);
    ASSERT_EQ(run.result, LogRunResult::Completed) << run.error;
    // Maps each author token back to the member ID the run gave it, so expected counts use the
    // same keys as the table rows.
    std::map<std::string, std::string> idOf;
    for (const ImportIdentity& i : run.identities) {
        idOf[i.Source] = i.ID;
    }
    for (const ActivityBy by : {ActivityBy::Day, ActivityBy::Week, ActivityBy::Month}) {
        std::map<std::pair<std::string, std::string>, uint64_t> expected;
        std::istringstream lines(text);
        std::string line;
        for (int64_t n = 1; std::getline(lines, line); ++n) {
            // The author token runs from "ID:" to the next "<>" field separator on the line.
            const size_t at = line.find("ID:");
            const std::string identity = line.substr(at, line.find("<>", at) - at);
            // at() throws if a token in the file has no identity in the run, which the test treats
            // as an error.
            ++expected[{ActivityPeriodOf(tools::ImportGenTime(n), by), idOf.at(identity)}];
        }
        std::map<std::pair<std::string, std::string>, uint64_t> got;
        // Rows must come sorted by period label, checked pair by pair below.
        const std::vector<ActivityRow> rows = ActivityTable(records, {}, run.identities, by);
        for (size_t i = 0; i < rows.size(); ++i) {
            got[{rows[i].Period, rows[i].ID}] = rows[i].Messages;
            if (i > 0) {
                EXPECT_LE(rows[i - 1].Period, rows[i].Period);
            }
        }
        EXPECT_EQ(got, expected);
    }
    // These follow ISO weeks. Monday 30 Dec 2024 opens week 1 of 2025, and Sunday 3 Jan 2021
    // closes week 53 of 2020.
    EXPECT_EQ(ActivityPeriodOf(EpochSeconds(2024, 12, 30, 12, 0, 0), ActivityBy::Week), "2025-W01");
    EXPECT_EQ(ActivityPeriodOf(EpochSeconds(2021, 1, 3, 12, 0, 0), ActivityBy::Week), "2020-W53");

    // The top two by messages keep their rows; the others of each day are one row.
    const std::vector<ActivityRow> all =
        ActivityTable(records, {}, run.identities, ActivityBy::Day);
    // The last argument keeps the top two identities.
    const std::vector<ActivityRow> top =
        ActivityTable(records, {}, run.identities, ActivityBy::Day, 2);
    std::map<std::string, uint64_t> totals, perDay, perDayTop;
    for (const ActivityRow& r : all) {
        totals[r.ID] += r.Messages;
        perDay[r.Period] += r.Messages;
    }
    std::set<std::string> ids;
    for (const ActivityRow& r : top) {
        perDayTop[r.Period] += r.Messages;
        ids.insert(r.ID);
    }
    // Folding the other members into one row must not change any day's total.
    EXPECT_EQ(perDayTop, perDay);
    // Two identities kept plus the shared others row makes three distinct IDs.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids.count(std::string(kOthersId)));
}

} // namespace

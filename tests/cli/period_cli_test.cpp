// The command line on periods, aliases and activity: the options every command takes, the
// warriors of a period against a file of that period's messages alone, and the activity table.
#include "CliCommon.h"
#include "CliTestSupport.h"
#include "SjisText.h"
#include "text/CivilTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

using namespace veldramor;
using namespace veldramor::cli;

namespace {

using vdtest::Call;

// A mail archive of a message every half day from 2024-01-01 on; message i by one of three
// people, answering the one before.
std::string Mail(int i) {
    const int64_t time = EpochSeconds(2024, 1, 1, 0, 0, 0) + int64_t{i} * 43200;
    const CivilDate d = CivilFromDays(time / 86400);
    const std::string who = "p" + std::to_string(i * 7 % 3) + "@example.org";
    std::string m = "From " + who + " Mon Jan  1 00:00:00 2024\n";
    m += "Date: " + std::to_string(d.Day) + " Jan 2024 " + (time % 86400 == 0 ? "00" : "12") +
         ":00:00 +0000\n";
    m += "From: P" + std::to_string(i * 7 % 3) + " <" + who + ">\nMessage-ID: <" +
         std::to_string(i) + "@x>\n";
    if (i > 0) {
        m += "In-Reply-To: <" + std::to_string(i - 1) + "@x>\n";
    }
    return m + "\n" + std::string(static_cast<size_t>(10 + i), 'x') + "\n\n";
}

class PeriodCli : public ::testing::Test {
protected:
    void TearDown() override { SetImportOptions({}); }
    vdtest::TempDir dir_;
};

} // namespace

// Messages 4 to 8 (2024-01-03 00:00 to 2024-01-05 00:00; message 9 at 12:00 UTC, where the
// period ends, is outside): the first answers a message outside the period.
TEST_F(PeriodCli, WarriorsOfAPeriodAreThoseOfAFileOfItsMessages) {
    std::string all, within;
    for (int i = 0; i < 16; ++i) {
        all += Mail(i);
        within += i >= 4 && i < 9 ? Mail(i) : "";
    }
    const std::string allPath = dir_.File("all.mbox");
    const std::string withinPath = dir_.File("within.mbox");
    vdtest::WriteFile(allPath, all);
    vdtest::WriteFile(withinPath, within);
    const vdtest::Result alone = Call(vdtest::Handler("warriors"), {withinPath});
    ASSERT_EQ(alone.rc, kExitOk) << alone.err;
    std::vector<std::string> args{"--since", "2024-01-03", "--until", "2024-01-05T21:00+09:00"};
    ImportOptions options;
    std::ostringstream err;
    ASSERT_EQ(TakeSelectionOptions(args, options, err), kExitOk) << err.str();
    EXPECT_TRUE(args.empty());
    SetImportOptions(options);
    const vdtest::Result period = Call(vdtest::Handler("warriors"), {allPath});
    ASSERT_EQ(period.rc, kExitOk) << period.err;
    EXPECT_EQ(period.out, alone.out);
    EXPECT_NE(period.out, Call(vdtest::Handler("warriors"), {withinPath, allPath}).out);
}

TEST_F(PeriodCli, TheSelectionOptions) {
    const std::string aliases = dir_.File("aliases.txt");
    vdtest::WriteFile(aliases, "# one person\np1@example.org = p0@example.org\n");
    const std::string bad = dir_.File("bad.txt");
    vdtest::WriteFile(bad, "p1@example.org = p0@example.org\np1@example.org\n");
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char* error;
    };
    const Case cases[] = {
        {{"--since", "2024-01-31", "--aliases", aliases}, kExitOk, ""},
        {{"--until", "2024-01-31T09:00:00Z"}, kExitOk, ""},
        {{"--since", "2024-01-31T09:00"}, kExitOk, ""},
        {{"--since", "31.01.2024"}, kExitUsage, "--since takes a date"},
        {{"--until", "2024-02-30"}, kExitUsage, "--until takes a date"},
        {{"--since", "2024-01-31", "--since", "2024-01-30"}, kExitUsage, "given twice"},
        {{"--since", "2024-02-01", "--until", "2024-02-01"}, kExitUsage, "before --until"},
        {{"--until"}, kExitUsage, "--until takes a date"},
        {{"--aliases", bad}, kExitError, "line 2: no \"=\""},
        {{"--aliases", dir_.File("missing.txt")}, kExitError, "cannot open"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("FILE");
        ImportOptions options;
        std::ostringstream err;
        EXPECT_EQ(TakeSelectionOptions(args, options, err), c.rc) << c.args.front();
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        if (c.rc == kExitOk) {
            EXPECT_EQ(args, std::vector<std::string>{"FILE"});
        }
    }
}

// Per day, with aliases: p1 is counted as p0; an alias of nobody is named on stderr.
TEST_F(PeriodCli, ActivityPerDayWithAliases) {
    std::string all;
    for (int i = 0; i < 6; ++i) {
        all += Mail(i);
    }
    const std::string path = dir_.File("all.mbox");
    vdtest::WriteFile(path, all);
    const std::string aliases = dir_.File("aliases.txt");
    vdtest::WriteFile(aliases, "p1@example.org = p0@example.org\nnobody@x = p0@example.org\n");
    std::vector<std::string> args{"--aliases", aliases};
    ImportOptions options;
    std::ostringstream err;
    ASSERT_EQ(TakeSelectionOptions(args, options, err), kExitOk);
    SetImportOptions(options);
    const vdtest::Result r = Call(CmdActivity, {path, "--format", "csv"});
    ASSERT_EQ(r.rc, kExitOk) << r.err;
    // Messages 0..5 by p0, p1, p2, p0, p1, p2 (i * 7 % 3), two a day; p1 counts as p0.
    const vdtest::Result ids = Call(CmdIds, {path});
    const std::string p0 = ids.out.substr(ids.out.find("p0@example.org\t") + 15, 8);
    const std::string p2 = ids.out.substr(ids.out.find("p2@example.org\t") + 15, 8);
    EXPECT_NE(r.out.find("period,ID,handle,messages,bytes"), std::string::npos) << r.out;
    // Sizes are the bodies' bytes with their newline: 11 + 12, then 14 and 15.
    const std::string rows = "2024-01-01," + p0 + ",P0,2,23\r\n2024-01-02," + p2 +
                             ",P2,1,13\r\n2024-01-02," + p0 + ",P0,1,14\r\n2024-01-03," + p2 +
                             ",P2,1,16\r\n2024-01-03," + p0 + ",P0,1,15\r\n";
    EXPECT_EQ(r.out, "period,ID,handle,messages,bytes\r\n" + rows);
    EXPECT_NE(r.err.find("nobody@x"), std::string::npos) << r.err;
    const vdtest::Result top = Call(CmdActivity, {path, "--top", "1", "--by", "month"});
    ASSERT_EQ(top.rc, kExitOk) << top.err;
    EXPECT_NE(top.out.find("2024-01\t" + p0 + "\tP0\t4\t"), std::string::npos) << top.out;
    EXPECT_NE(top.out.find("2024-01\t*\t(others)\t2\t"), std::string::npos) << top.out;
    EXPECT_EQ(Call(CmdActivity, {path, "--by", "year"}).rc, kExitUsage);
    EXPECT_EQ(Call(CmdActivity, {path, "--top", "0"}).rc, kExitUsage);
}

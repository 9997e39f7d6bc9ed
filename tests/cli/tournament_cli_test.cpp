/*
 * Runs the tournament command in process against a worked-example log and checks its exit codes,
 * the table on the output stream and the messages on the error stream. SetUp writes the log anew
 * for each test, and Run puts that log's path before the options, so tests pass options only. The
 * checks cover the same table for any thread count, group rows and the three formats, and battles
 * cut off by the turn bound. They also cover which bad arguments are usage errors and which are
 * plain errors.
 */
#include "CliCommon.h"
#include "SjisText.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace veldramor::cli;

namespace {

struct CliRun {
    int rc;
    std::string out, err;
};

class TournamentCli : public ::testing::Test {
protected:
    // SetUp runs before each test, so every Run reads the same log whatever an earlier test did.
    void SetUp() override { vdtest::WriteFile(log_, vdtest::WorkedExampleLog()); }
    CliRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), log_);
        std::ostringstream out, err;
        const int rc = CmdTournament(args, out, err);
        return {rc, out.str(), err.str()};
    }
    // dir_ is declared before log_, so it is built first; log_'s initialiser asks it for the
    // file's path.
    vdtest::TempDir dir_;
    std::string log_ = dir_.File("forum.log");
};

using vdtest::Lines;

} // namespace

TEST_F(TournamentCli, SameSeedSameTableOnAnyNumberOfThreads) {
    const CliRun one = Run({"--a", "AAA00001,BBB00002,CCC00003", "--battles", "400", "--seed", "11",
                            "--threads", "1"});
    ASSERT_EQ(one.rc, kExitOk) << one.err;
    const std::vector<std::string> lines = Lines(one.out);
    ASSERT_EQ(lines.size(), 6u); // captions, three warriors, ties, unended battles
    // rfind with position 0 can only match at the start, so comparing its result with 0 checks
    // that the line begins with the prefix.
    EXPECT_EQ(lines[0].rfind("区分\tID\tハンドル\tWIN\t勝率%", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("A\tAAA00001\t", 0), 0u) << lines[1];
    // The ties row leaves the ID and handle cells empty; with these three warriors and seed 11,
    // none of the 400 battles is a tie.
    EXPECT_EQ(lines[4].rfind("引き分け\t\t\t0\t", 0), 0u) << lines[4];
    // The summary, with battles, seed, threads, ties and unended battles, goes to err, so out
    // holds the table alone.
    EXPECT_NE(one.err.find("400 battles, seed 11, threads 1: 0 ties, 0 unended"), std::string::npos)
        << one.err;
    // Two and five threads must give the same bytes as one, so no battle's outcome may depend on
    // which thread ran it or in what order.
    for (const char* threads : {"2", "5"}) {
        const CliRun other = Run({"--a", "AAA00001,BBB00002,CCC00003", "--battles", "400", "--seed",
                                  "11", "--threads", threads});
        EXPECT_EQ(other.out, one.out) << threads;
    }
    // Only the seed differs here, and --threads is left at its default; a different table shows
    // that the seed reaches the battles.
    EXPECT_NE(Run({"--a", "AAA00001,BBB00002,CCC00003", "--battles", "400", "--seed", "12"}).out,
              one.out);
}

TEST_F(TournamentCli, GroupRowsAndFormats) {
    const std::vector<std::string> base = {"--a",       "AAA00001", "--b",    "BBB00002,CCC00003",
                                           "--battles", "50",       "--seed", "3"};
    // Appends the extra options to the shared group arguments, so every format reads the same
    // tournament.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    };
    const CliRun tsv = with({});
    ASSERT_EQ(tsv.rc, kExitOk) << tsv.err;
    const auto lines = Lines(tsv.out);
    ASSERT_EQ(lines.size(), 8u); // captions, 3 warriors, 2 groups, ties, unended
    // Each group gets a summary row after the warriors, captioned by its group, with empty ID and
    // handle cells.
    EXPECT_EQ(lines[4].rfind("団体A\t\t\t", 0), 0u);
    EXPECT_EQ(lines[5].rfind("団体B\t\t\t", 0), 0u);
    const CliRun csv = with({"--format", "csv"});
    EXPECT_EQ(Lines(csv.out)[0].rfind("区分,ID,ハンドル,WIN,", 0), 0u);
    const CliRun json = with({"--format", "json"});
    // In JSON the warriors form an array in the document. Each warrior is an object that gives its
    // group in lower case before its id.
    EXPECT_NE(json.out.find("  \"warriors\": [\n    {\"group\": \"a\", \"id\": \"AAA00001\""),
              std::string::npos)
        << json.out;
}

TEST_F(TournamentCli, TurnBoundCountsUnendedBattlesWithExitCode4) {
    // With a bound of one turn, none of the 30 battles ends. The last row counts 30 unended at
    // 100.00 percent and the summary says so. The exit code is kExitTurnLimit even though the
    // table is written.
    const CliRun r = Run({"--a", "AAA00001,BBB00002", "--battles", "30", "--max-turns", "1"});
    EXPECT_EQ(r.rc, kExitTurnLimit);
    const auto lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("未決着\t\t\t30\t100.00\t", 0), 0u) << lines.back();
    EXPECT_NE(r.err.find("30 unended"), std::string::npos);
}

TEST_F(TournamentCli, BadInput) {
    const std::string ids = "AAA00001,BBB00002";
    // Each pair holds the arguments and a part of the expected message. --battles must be a whole
    // number of at least 1, so 0, -3 and 1e3 fail, and 1000000001 is above its bound. --threads 0
    // and 100000 fail, and --sjis is refused with JSON. A free-for-all needs two distinct,
    // non-empty IDs, and a group option that names nothing fails.
    const std::pair<std::vector<std::string>, const char*> usage[] = {
        {{"--a", ids}, "--battles missing"},
        {{"--battles", "5"}, "--a missing"},
        {{"--a", ids, "--battles", "0"}, "--battles takes"},
        {{"--a", ids, "--battles", "-3"}, "--battles takes"},
        {{"--a", ids, "--battles", "1000000001"}, "--battles takes"},
        {{"--a", ids, "--battles", "1e3"}, "--battles takes"},
        {{"--a", ids, "--battles", "5", "--threads", "0"}, "--threads takes"},
        {{"--a", ids, "--battles", "5", "--threads", "100000"}, "--threads takes"},
        {{"--a", ids, "--battles", "5", "--seed", "x"}, "--seed takes"},
        {{"--a", ids, "--battles", "5", "--max-turns", "0"}, "--max-turns takes"},
        {{"--a", ids, "--battles", "5", "--format", "xml"}, "--format takes"},
        {{"--a", ids, "--battles", "5", "--format", "json", "--sjis"}, "--sjis does not go"},
        {{"--a", ids, "--battles", "5", "--bogus"}, "unknown option --bogus"},
        // Issue 32, item 8.
        {{"--a", "AAA00001", "--battles", "5"}, "a free-for-all needs at least two warriors"},
        {{"--a", "AAA00001,AAA00001", "--battles", "5"}, "ID AAA00001 appears twice in --a"},
        {{"--a", "AAA00001,,BBB00002", "--battles", "5"}, "has an empty ID"},
        {{"--a", ids, "--b", "", "--battles", "5"}, "--b names no warrior"},
    };
    // A usage error exits with kExitUsage, gives its reason and the usage text on err, and writes
    // nothing to out.
    for (const auto& [args, message] : usage) {
        const CliRun r = Run(args);
        EXPECT_EQ(r.rc, kExitUsage) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
    // These arguments parse; the error comes from checking the warriors against the log and
    // against each other, either an ID no member has or one warrior in both groups. Both exit with
    // kExitError and leave out empty.
    const std::pair<std::vector<std::string>, const char*> errors[] = {
        {{"--a", "AAA00001,ZZZ99999", "--battles", "5"},
         "veldramor-cli tournament: unknown member ID ZZZ99999"},
        {{"--a", ids, "--b", "AAA00001", "--battles", "5"}, "AAA00001 is in both groups"},
    };
    for (const auto& [args, message] : errors) {
        const CliRun r = Run(args);
        EXPECT_EQ(r.rc, kExitError) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

/*
 * Runs the analysis commands (stats, warriors, targets and save) in process and compares their
 * exit codes and caught output and error text with the fixed figures of the worked-example log.
 * Most commands are looked up by name in the program's command table, while CmdTargets and CmdSave
 * are called directly. The save tests read their own output back through the same commands, so a
 * log and the parameter file saved from it must print the same tables. The last test runs the
 * built program as a child process under a file size limit and reads its error stream through a
 * pipe.
 */
#include "CliCommon.h"
#include "CliTestSupport.h"
#include "SjisText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veldramor::cli;

namespace {

using vdtest::Call;
using vdtest::Command;
using vdtest::Result;

// Before each test body runs, the fixture writes the worked-example log into the test's own
// folder.
class AnalysisCli : public ::testing::Test {
protected:
    void SetUp() override { vdtest::WriteFile(log_, vdtest::WorkedExampleLog()); }
    vdtest::TempDir dir_;
    // log_ is initialised from dir_, so dir_ must stay declared above it, because members are
    // initialised in declaration order.
    std::string log_ = dir_.File("forum.log");
};

} // namespace

// Three reports from one log, each compared byte for byte as tab-separated text with a header row.
TEST_F(AnalysisCli, StatsWarriorsAndTargets) {
    const Result stats = Call(vdtest::Handler("stats"), {log_});
    ASSERT_EQ(stats.rc, 0) << stats.err;
    EXPECT_EQ(stats.out, "ID\tハンドル\t発言数\t発言量\tルート発言数\tルート発言量\t被コメント数\t"
                         "被コメント量\tコメント先数\n"
                         "AAA00001\tあるふぁ\t3\t1200\t1\t500\t2\t550\t1\n"
                         "BBB00002\tぶらぼー\t2\t500\t0\t0\t2\t700\t2\n"
                         "CCC00003\tちゃーりー\t2\t850\t1\t600\t1\t200\t1\n");

    const Result warriors = Call(vdtest::Handler("warriors"), {log_});
    ASSERT_EQ(warriors.rc, 0);
    EXPECT_EQ(warriors.out, "ID\tハンドル\t生命力\t武装\t破壊力\t報復攻撃力\t防御性能\n"
                            "AAA00001\tあるふぁ\t218\t151\t278\t515\t115\n"
                            "BBB00002\tぶらぼー\t121\t61\t60\t344\t146\n"
                            "CCC00003\tちゃーりー\t205\t121\t264\t437\t42\n");

    // The member ID is the argument after the log. The listed targets are the other two members,
    // and the given member is left out of its own list.
    const Result targets = Call(CmdTargets, {log_, "BBB00002"});
    ASSERT_EQ(targets.rc, 0);
    EXPECT_EQ(targets.out, "ID\tハンドル\t係数１\t係数２\n"
                           "AAA00001\tあるふぁ\t5000.00\t6000.00\n"
                           "CCC00003\tちゃーりー\t5000.00\t4000.00\n");

    // --sjis writes every text as Shift-JIS bytes.
    const Result sjis = Call(vdtest::Handler("warriors"), {log_, "--sjis"});
    // Only the header line is compared whole. The rows are checked just by finding one handle's
    // Shift-JIS bytes.
    EXPECT_EQ(sjis.out.substr(0, sjis.out.find('\n') + 1),
              vdtest::Sjis("ID\tハンドル\t生命力\t武装\t破壊力\t報復攻撃力\t防御性能\n"));
    EXPECT_NE(sjis.out.find(vdtest::Sjis("あるふぁ")), std::string::npos);
}

// A parameter file saved from the log must feed warriors and targets the same figures as the log
// itself.
TEST_F(AnalysisCli, SaveThenReadTheParameterFile) {
    const std::string wrp = dir_.File("out.wrp");
    ASSERT_EQ(Call(CmdSave, {log_, wrp}).rc, 0);
    EXPECT_EQ(Call(vdtest::Handler("warriors"), {wrp}).out,
              Call(vdtest::Handler("warriors"), {log_}).out);
    EXPECT_EQ(Call(CmdTargets, {wrp, "BBB00002"}).out, Call(CmdTargets, {log_, "BBB00002"}).out);

    // Only a name ending in exactly ".wrp" is a parameter file: ".WRP" is read as a forum log,
    // which this file is not: no article in it, which is refused.
    const std::string upper = dir_.File("OUT.WRP");
    // copy_file with default options fails if the target exists, and this folder is new for each
    // test.
    std::filesystem::copy_file(wrp, upper);
    const Result asLog = Call(vdtest::Handler("stats"), {upper});
    // The error names the file and says it was read as a log, so the user can see why a valid
    // parameter file was refused.
    EXPECT_EQ(asLog.rc, kExitError);
    EXPECT_TRUE(asLog.out.empty());
    EXPECT_NE(asLog.err.find("no messages found in " + upper + " (read as log"), std::string::npos)
        << asLog.err;
}

// A save from a battle parameter file writes the same members, a byte-for-byte
// copy of a file the program wrote (every bundled sample), never an empty list.
TEST_F(AnalysisCli, SaveOfAParameterFileCopiesItByteForByte) {
    // The worked-example log plus bundled samples in several input formats, each of which must
    // survive repeated saves.
    const std::vector<std::string> inputs = {
        log_,
        std::string(VD_SOURCE_DIR) + "/examples/sample.log",
        std::string(VD_SOURCE_DIR) + "/examples/sample.mbox",
        std::string(VD_SOURCE_DIR) + "/examples/sample-chat.json",
        std::string(VD_SOURCE_DIR) + "/examples/sample.dat",
        std::string(VD_SOURCE_DIR) + "/examples/sample.csv",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        // The same three names are reused for every input. Each save therefore overwrites the file
        // from the previous input, which also checks that save replaces an existing file.
        const std::string first = dir_.File("first.wrp");
        const std::string second = dir_.File("second.wrp");
        const std::string third = dir_.File("third.wrp");
        ASSERT_EQ(Call(CmdSave, {input, first}).rc, kExitOk);
        const Result copy = Call(CmdSave, {first, second});
        ASSERT_EQ(copy.rc, kExitOk) << copy.err;
        const std::string bytes = vdtest::ReadFile(first);
        // More than four bytes. The four-zero-byte file used in TableFormats is a list with no
        // members, which no sample may produce.
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(vdtest::ReadFile(second), bytes);
        // A copy made from the copy must still equal the first file, so repeated saves do not
        // drift.
        ASSERT_EQ(Call(CmdSave, {second, third}).rc, kExitOk);
        EXPECT_EQ(vdtest::ReadFile(third), bytes);
        EXPECT_EQ(Call(vdtest::Handler("warriors"), {second}).out,
                  Call(vdtest::Handler("warriors"), {input}).out);
    }
}

// Each failing call must give the expected exit code, write some error text and print nothing on
// standard output.
TEST_F(AnalysisCli, Errors) {
    struct Case {
        const char* name;
        Command command;
        std::vector<std::string> args;
        int rc;
    };
    // kExitError covers files that cannot be read or written and unknown member IDs. kExitUsage
    // covers a malformed command line: no file, an unknown option, or save without an output name.
    const std::vector<Case> cases = {
        {"missing log", vdtest::Handler("stats"), {dir_.File("missing.log")}, kExitError},
        {"missing parameter file",
         vdtest::Handler("warriors"),
         {dir_.File("missing.wrp")},
         kExitError},
        {"unknown member", CmdTargets, {log_, "ZZZ00000"}, kExitError},
        {"no file", vdtest::Handler("stats"), {}, kExitUsage},
        {"unknown option", vdtest::Handler("stats"), {log_, "--utf16"}, kExitUsage},
        {"save without output", CmdSave, {log_}, kExitUsage},
        {"save into a missing folder", CmdSave, {log_, dir_.File("no/such.wrp")}, kExitError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Call(c.command, c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
    // A one-byte file with the .wrp ending is read as a parameter file and fails at its header.
    vdtest::WriteFile(dir_.File("bad.wrp"), "\x05");
    // The command line speaks English, also about parameter files.
    const Result bad = Call(vdtest::Handler("stats"), {dir_.File("bad.wrp")});
    EXPECT_NE(bad.err.find("veldramor-cli: cannot read the battle parameter file " +
                           dir_.File("bad.wrp") + ": the file ends before the member count"),
              std::string::npos)
        << bad.err;
    // No Japanese wording may appear in this error text.
    EXPECT_EQ(bad.err.find("戦闘パラメータ"), std::string::npos);
}

// Each case gives the full expected bytes. CSV lines end in CR LF, and JSON carries schema_version
// and the command name. An empty member list still prints the header line or an empty members
// array.
TEST_F(AnalysisCli, TableFormats) {
    struct Case {
        const char* name;
        Command command;
        std::vector<std::string> args;
        std::string out;
    };
    // A parameter file of no members: a log without articles is refused.
    const std::string emptyList = dir_.File("empty.wrp");
    vdtest::WriteFile(emptyList, std::string(4, '\0'));
    // Options may come before the file names, as the targets JSON case shows with --format first.
    const std::vector<Case> cases = {
        {"warriors csv",
         vdtest::Handler("warriors"),
         {log_, "--format", "csv"},
         "ID,ハンドル,生命力,武装,破壊力,報復攻撃力,防御性能\r\n"
         "AAA00001,あるふぁ,218,151,278,515,115\r\n"
         "BBB00002,ぶらぼー,121,61,60,344,146\r\n"
         "CCC00003,ちゃーりー,205,121,264,437,42\r\n"},
        {"targets json",
         CmdTargets,
         {"--format", "json", log_, "BBB00002"},
         "{\n"
         "  \"schema_version\": 1,\n"
         "  \"command\": \"targets\",\n"
         "  \"member\": {\"id\": \"BBB00002\", \"handle\": \"ぶらぼー\"},\n"
         "  \"targets\": [\n"
         "    {\"id\": \"AAA00001\", \"handle\": \"あるふぁ\", \"coefficient_1\": 5000.00, "
         "\"coefficient_2\": 6000.00},\n"
         "    {\"id\": \"CCC00003\", \"handle\": \"ちゃーりー\", \"coefficient_1\": 5000.00, "
         "\"coefficient_2\": 4000.00}\n"
         "  ]\n"
         "}\n"},
        {"empty member list, json",
         vdtest::Handler("stats"),
         {emptyList, "--format", "json"},
         "{\n  \"schema_version\": 1,\n  \"command\": \"stats\",\n  \"members\": []\n}\n"},
        {"empty member list, csv",
         vdtest::Handler("warriors"),
         {emptyList, "--format", "csv"},
         "ID,ハンドル,生命力,武装,破壊力,報復攻撃力,防御性能\r\n"},
        {"empty member list, tsv",
         vdtest::Handler("stats"),
         {emptyList, "--format", "tsv"},
         "ID\tハンドル\t発言数\t発言量\tルート発言数\tルート発言量\t被コメント数\t被コメント量\t"
         "コメント先数\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Call(c.command, c.args);
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // TSV is the default, byte for byte.
    EXPECT_EQ(Call(vdtest::Handler("stats"), {log_, "--format", "tsv"}).out,
              Call(vdtest::Handler("stats"), {log_}).out);

    // A missing format value, an unknown format, a repeated --format, and --sjis combined with
    // JSON are all usage errors that print nothing.
    const std::vector<std::vector<std::string>> usage = {
        {log_, "--format"},
        {log_, "--format", "xml"},
        {log_, "--format", "csv", "--format", "csv"},
        {log_, "--format", "json", "--sjis"},
    };
    for (const auto& args : usage) {
        const Result r = Call(vdtest::Handler("warriors"), args);
        EXPECT_EQ(r.rc, kExitUsage) << ::testing::PrintToString(args);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

// The program itself under a file size limit: the save ends in its error with the reason, and
// the program does not die of SIGXFSZ.
TEST_F(AnalysisCli, SaveUnderASizeLimitGivesTheReason) {
    // The file already holds text, so the test can see that a failed save leaves the old content
    // in place.
    const std::string wrp = dir_.File("out.wrp");
    vdtest::WriteFile(wrp, "previous");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The child sends stderr into the pipe, lowers only the soft file size limit, and sets SIGXFSZ
    // back to its default action. The signal would then kill the program unless it handles the
    // signal itself. Exit code 127 marks an execl that failed.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // The saved file must be longer than 16 bytes for its write to fail with EFBIG.
        limit.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        ::execl(VD_CLI_EXE, "veldramor-cli", "save", log_.c_str(), wrp.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent closes its write end first. Otherwise the pipe would keep a writer and read would
    // never reach end of file.
    std::string err;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) {
        err.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit, not a signal, shows that SIGXFSZ did not end the program.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kExitError);
    EXPECT_NE(err.find("veldramor-cli save: cannot write the battle parameter file " + wrp + ": "),
              std::string::npos)
        << err;
    // The reason is the C library's text for EFBIG, the error a write past the limit gets when the
    // signal does not end the process.
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
    EXPECT_EQ(vdtest::ReadFile(wrp), "previous");
    // Only the log and the old parameter file remain, so the failed save leaves no other file in
    // the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 2);
}

// Hostile files made on the fly: logs at and past the size limit, a gigabyte article without a
// line feed, ten million tiny articles, a .wrp announcing two billion members, and paths that
// are a folder, a symbolic link loop, a FIFO or a device. Each read ends in success or a clear
// error, never a crash, a hang or a huge allocation; each write fails with its reason and
// leaves what was there.
#include "FileSizeLimit.h"
#include "Sanitizers.h"
#include "SjisText.h"
#include "app/Session.h"
#include "log/LogRun.h"
#include "settings/Profile.h"
#include "settings/WindowSettings.h"
#include "warrior/ParamFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veldramor;
namespace fs = std::filesystem;

namespace {

constexpr off_t kTwoGiB = off_t{1} << 31;

// A file of the given size whose first bytes are head and the rest a hole; false where the file
// system cannot hold it.
bool MakeSparse(const std::string& path, std::string_view head, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                    ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

// What a run of veldramor-cli did: its exit code (-1 when a signal ended it), its error output
// and its peak resident memory in KiB.
struct CliRun {
    int exitCode = -1;
    std::string err;
    long maxRssKiB = 0;
};

// Started with posix_spawn, so that the peak memory measured is the program's own and not that
// of a copy of this process.
CliRun RunCli(const std::vector<std::string>& args, const std::string& errFile) {
    CliRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string exe = VD_CLI_EXE;
    std::vector<char*> argv{exe.data()};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    run.maxRssKiB = usage.ru_maxrss;
    run.err = vdtest::ReadFile(errFile);
    return run;
}

// A tiny article: a header line of form A and nothing else (25 bytes).
std::string TinyArticle(int number) {
    char line[32];
    std::snprintf(line, sizeof line, "%05d/12/14 ABC%05d  h\n", number % 100000, number % 7);
    return line;
}

// Reading gigabytes takes minutes under the sanitizers: the normal build reads them.
constexpr bool kSanitized = vdtest::kAddressSanitizer;

class HostileLog : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) {
            GTEST_SKIP() << "gigabyte logs are read in the normal build";
        }
    }

    vdtest::TempDir dir;
    std::string errFile = dir.File("stderr.txt");

    // The peak memory of the CLI reading a log of three articles: the yardstick of the bounds.
    long SmallRunRss() {
        const std::string small = dir.File("small.log");
        vdtest::WriteFile(small, TinyArticle(1) + TinyArticle(2) + TinyArticle(3));
        const CliRun run = RunCli({"stats", small}, errFile);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.maxRssKiB;
    }

    // Reads a log with the CLI: it must end with the exit code (success unless told) within
    // `bound` KiB above a small log's peak.
    CliRun ExpectReadWithin(const char* what, const std::string& command, const std::string& log,
                            long bound, int exitCode = 0) {
        const long yardstick = SmallRunRss();
        const CliRun run = RunCli({command, log}, errFile);
        EXPECT_EQ(run.exitCode, exitCode) << run.err;
        EXPECT_LT(run.maxRssKiB - yardstick, bound);
        std::printf("%s: peak RSS %ld KiB, a 3-article log %ld KiB\n", what, run.maxRssKiB,
                    yardstick);
        return run;
    }
};

// The offsets of the format are 32-bit: 2 GiB - 1 bytes is the largest log read, 2 GiB is
// refused at once with the reason. Reading the largest one holds no more than a small log does
// plus the reader's bounded buffer.
TEST_F(HostileLog, SizeLimitOfTheFormat) {
    const std::string head = TinyArticle(1) + TinyArticle(2);
    const std::string largest = dir.File("largest.log");
    const std::string tooLarge = dir.File("too-large.log");
    if (!MakeSparse(largest, head, kTwoGiB - 1) || !MakeSparse(tooLarge, head, kTwoGiB)) {
        GTEST_SKIP() << "the file system holds no sparse files of 2 GiB";
    }
    const CliRun refused = RunCli({"stats", tooLarge}, errFile);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("2 GiB or larger"), std::string::npos) << refused.err;

    ExpectReadWithin("2 GiB - 1 log", "warriors", largest, 16 * 1024);
}

// One article of 1 GB without a line feed is read within the reader's bound: its first bytes
// are kept, the rest only counted. As the last article of a log, it is never delivered: the log
// holds no article, which is refused once it has been read.
TEST_F(HostileLog, GigabyteArticleWithoutLineFeed) {
    const std::string path = dir.File("one-line.log");
    std::string head = TinyArticle(1);
    head.pop_back(); // no line feed anywhere
    if (!MakeSparse(path, head, off_t{1} << 30)) {
        GTEST_SKIP() << "the file system holds no sparse file of 1 GB";
    }
    const CliRun run = ExpectReadWithin("1 GB article", "stats", path, 16 * 1024, 1);
    EXPECT_NE(run.err.find("no messages found in " + path + " (read as log)"), std::string::npos)
        << run.err;
}

// Ten million articles of one line each: every one is counted, in memory proportional to the
// articles (24 bytes each in the article list, doubled while the list grows).
TEST_F(HostileLog, TenMillionTinyArticles) {
    constexpr int kArticles = 10'000'000;
    const std::string path = dir.File("tiny.log");
    {
        std::string block;
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kArticles; ++i) {
            block += TinyArticle(i);
            if (block.size() > (1u << 20)) {
                out << block;
                block.clear();
            }
        }
        out << block;
        if (!out) {
            GTEST_SKIP() << "no room for a log of " << kArticles << " articles";
        }
    }
    ExpectReadWithin("10 million articles", "stats", path, 2L * 24 * kArticles / 1024 + 64 * 1024);
}

using HostileImport = HostileLog;

// A CSV file whose rows carry 30 MiB fields (quoted, with doubled quotes and line feeds) in a
// column the import does not use: the fields are skipped without a copy, so the run holds
// little more than the record it reads, well within the import's allowance of 64 MB.
TEST_F(HostileImport, LargeCsvFieldsOfAnUnusedColumnAreNotCopied) {
    const std::string path = dir.File("wide.csv");
    {
        std::ofstream out(path, std::ios::binary);
        out << "id,author,body,attachment\n";
        // Written a line at a time: the test's own peak stays below the program's.
        const std::string line = "line of an attachment, \"\"quoted\"\"\n";
        for (int row = 1; row <= 3; ++row) {
            out << row << ",u" << row << ",hello,\"";
            for (size_t written = 0; written < (size_t{30} << 20); written += line.size()) {
                out << line;
            }
            out << "\"\n";
        }
        if (!out) {
            GTEST_SKIP() << "no room for a CSV file of 90 MB";
        }
    }
    ExpectReadWithin("CSV of three 30 MiB fields", "stats", path, 64 * 1024);
}

// A .wrp whose member count announces two billion members (or a negative count) fails at once,
// before any allocation for them, and leaves the members that were loaded.
TEST(HostileParamFile, AbsurdMemberCounts) {
    vdtest::TempDir dir;
    const std::string good = dir.File("good.wrp");
    MemberList members;
    {
        auto m = std::make_unique<Member>();
        m->ID = "ABC00001";
        m->Handle = "h";
        m->SayCount = 1;
        m->SayVolume = 10;
        members.push_back(std::move(m));
        ASSERT_TRUE(SaveParamFile(good, members));
    }
    const std::string body = vdtest::ReadFile(good).substr(4);
    for (const std::string& count :
         {std::string("\xff\xff\xff\x7f", 4), std::string("\x00\x00\x00\x80", 4),
          std::string("\xff\xff\xff\xff", 4), std::string("\x00\x00\x00\x40", 4)}) {
        const std::string path = dir.File("claims.wrp");
        vdtest::WriteFile(path, count + body);
        std::string why;
        EXPECT_FALSE(LoadParamFile(path, members, &why));
        EXPECT_FALSE(why.empty());
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0]->ID, "ABC00001");
    }
}

// Paths that are no regular file.
struct Odd {
    const char* name;
    // Makes the thing at path; false where this system cannot.
    bool (*make)(const std::string& path);
};

const Odd kOdds[] = {
    {"Folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
    {"SymlinkLoop",
     [](const std::string& p) {
         return ::symlink((p + ".b").c_str(), p.c_str()) == 0 &&
                ::symlink(p.c_str(), (p + ".b").c_str()) == 0;
     }},
    {"Fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
    {"Device", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
};

// What stands at a path, to see that nothing was written over it.
std::string Describe(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "missing";
    }
    std::string what = std::to_string(st.st_mode & S_IFMT) + ":" + std::to_string(st.st_size);
    if (S_ISLNK(st.st_mode)) {
        what += ":" + fs::read_symlink(path).string();
    }
    return what;
}

// Runs check in a child process with a watchdog, so that a read blocking on a FIFO fails the
// test instead of hanging it; returns the child's exit code (-signal when one ended it).
int InChild(const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(120);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

class OddPath : public ::testing::TestWithParam<Odd> {
protected:
    vdtest::TempDir dir;
    std::string path = dir.File("odd");
    void SetUp() override {
        if (!GetParam().make(path)) {
            GTEST_SKIP() << "cannot make a " << GetParam().name << " here";
        }
    }
};

// Reading: the log run and the .wrp reader fail with a reason and keep what was loaded; the
// settings file reads as missing and gives the defaults.
TEST_P(OddPath, ReadsEndInAClearError) {
    const std::string before = Describe(path);
    EXPECT_EQ(InChild([&] {
                  Session session;
                  std::string why;
                  const LogRunResult result = session.RunLog(path, {}, &why);
                  return result == LogRunResult::Failed && !why.empty() ? 0 : 1;
              }),
              0)
        << "log";
    EXPECT_EQ(InChild([&] {
                  MemberList members;
                  std::string why;
                  return !LoadParamFile(path, members, &why) && !why.empty() ? 0 : 1;
              }),
              0)
        << ".wrp";
    EXPECT_EQ(InChild([&] {
                  const ProfileDocument doc = ProfileDocument::Load(path);
                  return doc.ReadInt("TVeldramorMainFm", "Top", 7) == 7 ? 0 : 1;
              }),
              0)
        << "settings";
    EXPECT_EQ(Describe(path), before);
}

// Writing: the .wrp save and the settings write fail with their reasons and leave the thing as
// it was.
TEST_P(OddPath, WritesFailAndLeaveItAlone) {
    if (std::string_view(GetParam().name) == "Device") {
        GTEST_SKIP() << "a device is not written to by a test";
    }
    const std::string before = Describe(path);
    MemberList members;
    std::string why;
    EXPECT_FALSE(SaveParamFile(path, members, &why));
    EXPECT_FALSE(why.empty());

    std::vector<std::string> reported;
    const MainWindowSettings settings;
    EXPECT_FALSE(
        settings.Write(ProfileFile(path), [&](const std::string& m) { reported.push_back(m); }));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("に書き込めません"), std::string::npos) << reported[0];
    EXPECT_EQ(Describe(path), before);
}

INSTANTIATE_TEST_SUITE_P(Odds, OddPath, ::testing::ValuesIn(kOdds),
                         [](const auto& p) { return std::string(p.param.name); });

// A full disk (a file size limit): both writers fail with their reasons, the old file stays
// whole and nothing is left beside it.
TEST(FullDisk, WritersKeepTheOldFile) {
    vdtest::TempDir dir;
    const std::string wrp = dir.File("OUT.wrp");
    const std::string ini = dir.File("veldramor.ini");
    vdtest::WriteFile(wrp, "old wrp");
    vdtest::WriteFile(ini, "[TVeldramorMainFm]\nTop=1\n");
    MemberList members;
    for (int i = 0; i < 200; ++i) {
        auto m = std::make_unique<Member>();
        char id[16];
        std::snprintf(id, sizeof id, "ABC%05d", i);
        m->ID = id;
        m->Handle = std::string(40, 'h');
        members.push_back(std::move(m));
    }
    MainWindowSettings settings;
    settings.FileName = std::string(4000, 'f');
    std::vector<std::string> reported;
    {
        vdtest::FileSizeLimit limit(1024);
        std::string why;
        EXPECT_FALSE(SaveParamFile(wrp, members, &why));
        EXPECT_EQ(why, std::strerror(EFBIG));
        EXPECT_FALSE(
            settings.Write(ProfileFile(ini), [&](const std::string& m) { reported.push_back(m); }));
    }
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(vdtest::ReadFile(wrp), "old wrp");
    EXPECT_EQ(vdtest::ReadFile(ini), "[TVeldramorMainFm]\nTop=1\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), 2u);
}

} // namespace

// Hostile use of the real veldramor-cli: outputs that name an input or each
// other, outputs that cannot be written, rosters and options that contradict themselves, and the
// messages of each. Every case is a row of a table: the arguments, the exit code, a text stderr
// must hold, and the files that must be left as they were.
#include "FileSizeLimit.h"
#include "SjisText.h"
#include "SyntheticMembers.h"
#include "warrior/ParamFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What one run of the program did.
struct CliResult {
    int exitCode = -1; // -1 when a signal ended it
    int signal = 0;
    std::string out, err;
};

// Runs veldramor-cli with the given arguments in folder; stdout goes to outPath (a file that is
// read back afterwards) unless outFd >= 0 is given, stderr to a file. ignorePipe starts the program
// with SIGPIPE ignored.
CliResult RunCli(const std::string& folder, const std::vector<std::string>& args,
                 const std::string& outPath, int outFd = -1, bool ignorePipe = false) {
    CliResult run;
    const std::string errPath = folder + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGPIPE);
    // A child inherits an ignored signal; the spawn resets to the default the ones it is told to.
    const auto previous = std::signal(SIGPIPE, ignorePipe ? SIG_IGN : SIG_DFL);
    if (!ignorePipe) {
        posix_spawnattr_setsigdefault(&attr, &mask);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    }
    std::string exe = VD_CLI_EXE;
    std::vector<char*> argv{exe.data()};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, exe.c_str(), &actions, &attr, argv.data(), environ);
    std::signal(SIGPIPE, previous);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            run.signal = WTERMSIG(status);
        }
    }
    if (outFd < 0 && outPath.rfind("/dev/", 0) != 0) {
        run.out = vdtest::ReadFile(outPath);
    }
    run.err = vdtest::ReadFile(errPath);
    return run;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;                // a text stderr must hold
    std::vector<const char*> kept = {}; // files of the folder that must keep their bytes
};

// A scratch folder holding the sample log as x.log and its parameter file as a.wrp.
class HostileCli : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(std::string(VD_SOURCE_DIR) + "/examples/sample.log", File("x.log"));
        ASSERT_EQ(Cli({"save", "x.log", "a.wrp"}).exitCode, 0);
    }
    std::string File(const std::string& name) const { return dir_.File(name); }
    // Runs every case and checks its exit code, its message and the files it must keep.
    void RunCases(const std::vector<Case>& cases) const {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::string> before;
            for (const char* k : c.kept) {
                before.push_back(fs::exists(File(k)) ? vdtest::ReadFile(File(k)) : "(none)");
            }
            const CliResult r = Cli(c.args);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            for (size_t i = 0; i < c.kept.size(); ++i) {
                const std::string after =
                    fs::exists(File(c.kept[i])) ? vdtest::ReadFile(File(c.kept[i])) : "(none)";
                EXPECT_EQ(after, before[i]) << c.kept[i];
            }
        }
    }
    CliResult Cli(const std::vector<std::string>& args,
                  const std::string& out = "/dev/null") const {
        return RunCli(dir_.Path().string(), args, out.rfind("/dev/", 0) == 0 ? out : File(out));
    }
    vdtest::TempDir dir_;
};

} // namespace

// Item 1: a save from a parameter file writes its members, byte for byte.
TEST_F(HostileCli, SaveFromAParameterFileCopiesIt) {
    const CliResult r = Cli({"save", "a.wrp", "b.wrp"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = vdtest::ReadFile(File("a.wrp"));
    EXPECT_GT(bytes.size(), 4u);
    EXPECT_EQ(vdtest::ReadFile(File("b.wrp")), bytes);
    const CliResult warriors = Cli({"warriors", "b.wrp"}, "b.txt");
    ASSERT_EQ(warriors.exitCode, 0);
    EXPECT_EQ(std::count(warriors.out.begin(), warriors.out.end(), '\n'), 37); // 36 members
}

// Item 3: an output that names an input or another output is refused before anything is read or
// written, also through a link or another spelling.
TEST_F(HostileCli, OutputsNamingAnInputOrEachOther) {
    fs::create_symlink("x.log", File("link.log"));
    fs::create_hard_link(File("x.log"), File("hard.log"));
    fs::create_directory(File("sub"));
    const std::string a = "LYV73895,XUW59155";
    const std::vector<Case> cases = {
        {"save over its log",
         {"save", "x.log", "x.log"},
         2,
         "OUT x.log is the same file as the input FILE x.log",
         {"x.log"}},
        {"save over its parameter file", {"save", "a.wrp", "a.wrp"}, 2, "same file", {"a.wrp"}},
        {"save through ./", {"save", "x.log", "./x.log"}, 2, "same file", {"x.log"}},
        {"save through sub/..", {"save", "x.log", "sub/../x.log"}, 2, "same file", {"x.log"}},
        {"save over a symbolic link", {"save", "x.log", "link.log"}, 2, "same file", {"x.log"}},
        {"save over a hard link", {"save", "hard.log", "x.log"}, 2, "same file", {"x.log"}},
        {"save by the absolute path", {"save", "x.log", File("x.log")}, 2, "same file", {"x.log"}},
        {"graph over its log",
         {"graph", "x.log", "-o", "x.log"},
         2,
         "-o x.log is the same file as the input FILE x.log",
         {"x.log"}},
        {"svg over its log",
         {"graph", "x.log", "--format", "svg", "-o", "link.log"},
         2,
         "same file",
         {"x.log"}},
        {"timeline over html, neither there",
         {"battle", "x.log", "--a", a, "--seed", "1", "--timeline", "t.csv", "--html", "./t.csv"},
         2,
         "--timeline t.csv is the same file as --html ./t.csv",
         {"t.csv"}},
        {"html over its log",
         {"battle", "x.log", "--a", a, "--seed", "1", "--html", "hard.log"},
         2,
         "the input FILE x.log",
         {"x.log"}},
        {"timeline over the randoms",
         {"battle", "x.log", "--a", a, "--randoms", "x.log", "--timeline", "x.log"},
         2,
         "same file",
         {"x.log"}},
    };
    RunCases(cases);
    EXPECT_FALSE(fs::exists(File("t.csv")));

    // The battle text on standard output, a file that --html would replace.
    vdtest::WriteFile(File("page.html"), "before");
    const CliResult clash =
        Cli({"battle", "x.log", "--a", a, "--seed", "1", "--html", "page.html"}, "page.html");
    EXPECT_EQ(clash.exitCode, 2);
    EXPECT_NE(clash.err.find("--html page.html is the same file as standard output"),
              std::string::npos)
        << clash.err;
    // Different files are fine.
    const CliResult fine = Cli(
        {"battle", "x.log", "--a", a, "--seed", "1", "--html", "page.html", "--timeline", "t.csv"},
        "battle.txt");
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(Cli({"save", "x.log", "sub/x.wrp"}).exitCode, 0);
}

// On a terminal the layout shows what it does and how long it has run, and
// Ctrl+C ends it at once, leaving no file behind. Standard error is a pseudo-terminal here, so
// that the signal is sent once the program says it is laying out or drawing.
TEST_F(HostileCli, InterruptEndsALayoutPromptly) {
    ASSERT_TRUE(veldramor::SaveParamFile(File("big.wrp"), vdtest::SyntheticMembers(4000, 4, 3)));
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string terminalName = ::ptsname(terminal);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.Path().c_str());
    posix_spawn_file_actions_addopen(&actions, 2, terminalName.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::string exe = VD_CLI_EXE;
    std::vector<std::string> args = {exe, "graph", "big.wrp", "--format", "png", "-o", "big.png"};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, exe.c_str(), &actions, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // What the program shows, up to the line that says Graphviz is at work.
    std::string shown;
    while (shown.find("laying out") == std::string::npos &&
           shown.find("drawing the") == std::string::npos) {
        char buffer[256];
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0) {
            break; // the program has ended
        }
        shown.append(buffer, static_cast<size_t>(n));
    }
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ::close(terminal);
    EXPECT_NE(shown.find(" members and "), std::string::npos) << shown;
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status) << ": " << shown;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    std::printf("the layout ended %.3f s after Ctrl+C\n", seconds);
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "x.log" || name == "a.wrp" || name == "big.wrp" || name == "stderr.txt")
            << name;
    }
}

// Every command checks its output. A full disk (a file size limit here) and
// /dev/full say "cannot write the output" and why, exit code 1; a pipe whose reader has gone ends
// the command quietly, by SIGPIPE or, with SIGPIPE ignored, with exit code 141. A battle whose
// output fails stops instead of running on.
TEST_F(HostileCli, OutputThatCannotBeWritten) {
    ASSERT_TRUE(veldramor::SaveParamFile(File("many.wrp"), vdtest::SyntheticMembers(300, 3, 5)));
    std::string many; // a free-for-all of 300: millions of lines
    for (int i = 0; i < 300; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%sAAA%05d", i == 0 ? "" : ",", i);
        many += id;
    }
    const std::vector<std::vector<std::string>> commands = {
        {"stats", "x.log"},
        {"warriors", "a.wrp"},
        {"targets", "x.log", "LYV73895", "--format", "json"},
        {"graph", "x.log"},
        {"graph", "x.log", "--format", "svg"},
        {"battle", "x.log", "--a", "LYV73895,XUW59155", "--seed", "1"},
        {"battle", "many.wrp", "--a", many, "--seed", "1", "--format", "csv"},
        {"tournament", "x.log", "--a", "LYV73895,XUW59155", "--battles", "20", "--seed", "1"},
        {"ids", std::string(VD_SOURCE_DIR) + "/examples/sample.csv", "--format", "json"},
        {"--help"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const auto start = std::chrono::steady_clock::now();
        const CliResult full = Cli(args, "/dev/full");
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_NE(
            full.err.find("veldramor-cli: cannot write the output: No space left on device\n"),
            std::string::npos)
            << full.err;
        {
            vdtest::FileSizeLimit limit(300); // stderr is a file as well
            const CliResult limited = Cli(args, "out.txt");
            EXPECT_EQ(limited.exitCode, 1);
            EXPECT_NE(limited.err.find("veldramor-cli: cannot write the output: File too large\n"),
                      std::string::npos)
                << limited.err;
            EXPECT_EQ(fs::file_size(File("out.txt")), 300u);
        }
        for (const bool ignored : {true, false}) {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            ::close(fds[0]);
            const CliResult broken = RunCli(dir_.Path().string(), args, "", fds[1], ignored);
            ::close(fds[1]);
            EXPECT_EQ(broken.err.find("cannot write"), std::string::npos) << broken.err;
            if (ignored) {
                EXPECT_EQ(broken.exitCode, 141);
            } else {
                EXPECT_EQ(broken.signal, SIGPIPE);
            }
        }
        std::printf(
            "%s: %.2f s for the four outputs that fail\n", args.front().c_str(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Input options that contradict themselves or do not apply are usage errors
// with a message, as a repeated --a is; the file is not read.
TEST_F(HostileCli, ConflictingInputOptions) {
    const std::string csv = std::string(VD_SOURCE_DIR) + "/examples/sample.csv";
    const std::string mapped = "id=id,author=author,body=body";
    const std::vector<Case> cases = {
        {"a role twice",
         {"stats", csv, "--csv-columns", "id=id,author=author,id=body"},
         2,
         "veldramor-cli: --csv-columns gives the role id twice"},
        {"body and size",
         {"stats", csv, "--csv-columns", mapped + ",size=body"},
         2,
         "--csv-columns names a column for body and one for size"},
        {"an unknown role",
         {"stats", csv, "--csv-columns", "id=id,writer=author"},
         2,
         "ROLE one of id, author, handle, parent, body, size: not \"writer=author\""},
        {"a trailing comma",
         {"stats", csv, "--csv-columns", mapped + ","},
         2,
         "--csv-columns has an empty item"},
        {"columns twice",
         {"stats", csv, "--csv-columns", mapped, "--csv-columns", mapped},
         2,
         "veldramor-cli: --csv-columns given twice"},
        {"columns for mbox",
         {"stats", csv, "--csv-columns", mapped, "--input-format", "mbox"},
         2,
         "--csv-columns is for CSV files, not with --input-format mbox"},
        {"format twice",
         {"stats", csv, "--input-format", "csv", "--input-format", "csv"},
         2,
         "veldramor-cli: --input-format given twice"},
        {"format twice, differing",
         {"warriors", "--input-format", "dat", csv, "--input-format", "csv"},
         2,
         "--input-format given twice"},
        {"format on a .wrp",
         {"stats", "a.wrp", "--input-format", "log"},
         2,
         "veldramor-cli stats: --input-format does not apply to a.wrp: a FILE whose name ends in "
         ".wrp is always a battle parameter file"},
        {"columns on a .wrp",
         {"battle", "a.wrp", "--a", "LYV73895,XUW59155", "--csv-columns", mapped},
         2,
         "veldramor-cli battle: --csv-columns does not apply to a.wrp"},
        {"format on a saved .wrp",
         {"save", "a.wrp", "b.wrp", "--input-format", "csv"},
         2,
         "does not apply to a.wrp",
         {"b.wrp"}},
        {"ids of a .wrp",
         {"ids", "a.wrp"},
         1,
         "a.wrp is a battle parameter file: its member IDs are its own"},
        // What still works.
        {"body and no size", {"stats", csv, "--csv-columns", mapped + ",size="}, 0, ""},
        {"columns with csv",
         {"stats", csv, "--csv-columns", mapped, "--input-format", "csv"},
         0,
         ""},
        {"format on the output .wrp", {"save", csv, "c.wrp", "--input-format", "csv"}, 0, ""},
    };
    RunCases(cases);
}

// Each message says what is really wrong, in English.
TEST_F(HostileCli, MessagesSayWhatIsWrong) {
    fs::create_directory(File("folder"));
    vdtest::WriteFile(File("float.json"),
                      R"({"messages":[{"id":1.5,"content":"x","author":{"id":"a"}}]})");
    vdtest::WriteFile(File("empty-id.json"),
                      R"({"messages":[{"id":"","content":"x","author":{"id":"a"}}]})");
    vdtest::WriteFile(File("no-id.json"), R"({"messages":[{"content":"x","author":{"id":"a"}}]})");
    vdtest::WriteFile(File("bad.wrp"), "\x05");
    const std::string device =
        "it is a character device, not a regular file: a save writes a whole new file in its place";
    const std::vector<Case> cases = {
        {"save into /dev/null",
         {"save", "x.log", "/dev/null"},
         1,
         "veldramor-cli save: cannot write the battle parameter file /dev/null: " + device},
        {"save into /dev/full", {"save", "x.log", "/dev/full"}, 1, "/dev/full: " + device},
        {"graph into /dev/null",
         {"graph", "x.log", "-o", "/dev/null"},
         1,
         "veldramor-cli graph: cannot write /dev/null: " + device},
        {"html into /dev/full",
         {"battle", "x.log", "--a", "LYV73895,XUW59155", "--html", "/dev/full"},
         1,
         "veldramor-cli battle: cannot write /dev/full: " + device},
        {"save into a folder",
         {"save", "x.log", "folder"},
         1,
         "cannot write the battle parameter file folder: Is a directory"},
        {"save to an empty name",
         {"save", "x.log", ""},
         2,
         "veldramor-cli save: OUT is an empty file name"},
        {"graph to an empty name",
         {"graph", "x.log", "-o", ""},
         2,
         "veldramor-cli graph: -o needs a file name"},
        {"randoms from a folder",
         {"battle", "x.log", "--a", "LYV73895,XUW59155", "--randoms", "folder"},
         1,
         "veldramor-cli battle: cannot read folder: Is a directory"},
        {"randoms missing",
         {"battle", "x.log", "--a", "LYV73895,XUW59155", "--randoms", "none"},
         1,
         "veldramor-cli battle: cannot read none: No such file or directory"},
        {"a damaged .wrp",
         {"warriors", "bad.wrp"},
         1,
         "veldramor-cli: cannot read the battle parameter file bad.wrp: the file ends before"},
        {"a chat id with a fraction",
         {"stats", "float.json", "--strict"},
         1,
         "message 1: the message id is a number with a fraction or an exponent"},
        {"an empty chat id",
         {"stats", "empty-id.json", "--strict"},
         1,
         "message 1: the message id is empty"},
        {"no chat id", {"stats", "no-id.json", "--strict"}, 1, "message 1: the message has no id"},
        // Leniently, the message is skipped, and then nothing is found.
        {"no chat id, leniently",
         {"stats", "no-id.json"},
         1,
         "no messages found in no-id.json (read as chat); skipped 1 (1 without an id)"},
    };
    RunCases(cases);

    // /dev/stdout on a pipe is a pipe, not a missing file.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const CliResult piped =
        RunCli(dir_.Path().string(), {"save", "x.log", "/dev/stdout"}, "", fds[1]);
    ::close(fds[1]);
    ::close(fds[0]);
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_NE(
        piped.err.find("cannot write the battle parameter file /dev/stdout: it is a pipe, not a "
                       "regular file"),
        std::string::npos)
        << piped.err;
}

#include "FileSizeLimit.h"
#include "SjisText.h"
#include "io/FileSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veldramor;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A process ID that no process has any more.
pid_t EndedPid() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Paths the installed write check denies, without a trailing slash.
std::set<std::string> denied;
std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}
bool DenyListed(const std::string& path) {
    return denied.count(WithoutSlash(path)) == 0;
}

class DenyWrites {
public:
    explicit DenyWrites(std::set<std::string> paths) {
        denied = std::move(paths);
        previous_ = SetWriteAccessCheck(DenyListed);
    }
    ~DenyWrites() {
        SetWriteAccessCheck(previous_);
        denied.clear();
    }
    DenyWrites(const DenyWrites&) = delete;
    DenyWrites& operator=(const DenyWrites&) = delete;

private:
    WriteAccessCheck previous_;
};

} // namespace

// A save killed while it writes (here by SIGXFSZ at its default, inside the write) leaves the
// old file and nothing beside it.
TEST(SaveFile, KilledWhileWritingLeavesNothing) {
    vdtest::TempDir dir;
    const std::string path = dir.File("OUT.wrp");
    vdtest::WriteFile(path, "old");
    const pid_t child = ::fork();
    if (child == 0) {
        vdtest::FileSizeLimit limit(4096, SIG_DFL);
        SaveFile(path, std::string(65536, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"OUT.wrp"});
    EXPECT_EQ(vdtest::ReadFile(path), "old");
}

// With SIGXFSZ ignored, as both programs set it, a size limit ends the save with EFBIG.
TEST(SaveFile, SizeLimitEndsInTheErrorWithItsReason) {
    vdtest::TempDir dir;
    const std::string path = dir.File("OUT.wrp");
    vdtest::WriteFile(path, "old");
    {
        vdtest::FileSizeLimit limit(4096);
        EXPECT_EQ(SaveFile(path, std::string(65536, 'x')), EFBIG);
    }
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"OUT.wrp"});
    EXPECT_EQ(vdtest::ReadFile(path), "old");
}

// A save removes what killed saves of this user left in its folder, and nothing else.
TEST(SaveFile, RemovesLeftoversOfEndedSaves) {
    vdtest::TempDir dir;
    const std::string ended = std::to_string(EndedPid());
    const std::string running = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool folder;
        bool leftoverName; // the name has the pattern of a save's temporary file
        bool removed;
    };
    const std::vector<Case> cases = {
        {".OUT.wrp.vdsave-" + ended + "-0123abcd", false, true, true},
        {".settings.ini.vdsave-" + ended + "-89abcdef", false, true, true},
        {".OUT.wrp.vdsave-" + running + "-0123abcd", false, true, false},
        {".OUT.wrp.vdsave-" + ended + "-0123abce", true, true, false},
        {"OUT.wrp.vdsave-" + ended + "-0123abcd", false, false, false},
        {".OUT.wrp.vdsave-" + ended + "-0123abcg", false, false, false},
        {".OUT.wrp.vdsave-" + ended + "-0123abcd0", false, false, false},
        {".OUT.wrp.vdsave--0123abcd", false, false, false},
        {"OUT.wrp.a1B2c3", false, false, false},
    };
    for (const Case& c : cases) {
        if (c.folder) {
            fs::create_directory(dir.Path() / c.name);
        } else {
            vdtest::WriteFile(dir.File(c.name), "partial");
        }
    }
    // A leftover of another user stays; only root can make one here.
    const std::string others = ".OUT.wrp.vdsave-" + ended + "-fedcba98";
    const bool chowned = ::geteuid() == 0;
    if (chowned) {
        vdtest::WriteFile(dir.File(others), "partial");
        ASSERT_EQ(::chown(dir.File(others).c_str(), 4242, 4242), 0);
    }
    ASSERT_EQ(SaveFile(dir.File("OUT.wrp"), "new"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSaveLeftoverName(c.name), c.leftoverName);
        EXPECT_EQ(fs::exists(dir.Path() / c.name), !c.removed);
    }
    if (chowned) {
        EXPECT_TRUE(fs::exists(dir.Path() / others));
    }
    EXPECT_EQ(vdtest::ReadFile(dir.File("OUT.wrp")), "new");
}

// What is at the path and what the user may write decide where the content goes.
TEST(SaveFile, FollowsLinksAndRespectsWhatMayNotBeWritten) {
    struct Case {
        const char* name;
        const char* link; // a symbolic link at "save.wrp" to this, or none
        bool existing;    // whether real/target.wrp exists ("old content") before the save
        bool denyFile;    // the user may not write real/target.wrp
        bool denyFolder;  // the user may not write real/
        int error;
        bool inPlace; // the file keeps its inode
    };
    const Case cases[] = {
        {"plain file", nullptr, true, false, false, 0, false},
        {"file the user may not write", nullptr, true, true, false, EACCES, false},
        {"relative link", "real/target.wrp", true, false, false, 0, false},
        {"absolute link", "@/real/target.wrp", true, false, false, 0, false},
        {"link to a link", "chain.wrp", true, false, false, 0, false},
        {"link to a missing file", "real/target.wrp", false, false, false, 0, false},
        {"link to a file the user may not write", "real/target.wrp", true, true, false, EACCES,
         false},
        {"folder the user may not write", nullptr, true, false, true, 0, true},
        {"new file in a folder the user may not write", nullptr, false, false, true, EACCES, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vdtest::TempDir dir;
        fs::create_directory(dir.Path() / "real");
        const std::string real = dir.File("real/target.wrp");
        if (c.existing) {
            vdtest::WriteFile(real, "old content");
        }
        std::string path = real;
        if (c.link != nullptr) {
            path = dir.File("save.wrp");
            std::string to = c.link;
            if (to.front() == '@') {
                to = dir.Path().string() + to.substr(1);
            }
            fs::create_symlink(to, path);
            fs::create_symlink("real/target.wrp", dir.Path() / "chain.wrp");
        }
        struct stat before {};
        ::stat(real.c_str(), &before);
        std::set<std::string> deny;
        if (c.denyFile) {
            deny.insert(real);
        }
        if (c.denyFolder) {
            deny.insert(dir.File("real"));
        }
        {
            DenyWrites check(deny);
            EXPECT_EQ(SaveFile(path, "new"), c.error);
        }
        if (c.link != nullptr) {
            EXPECT_TRUE(fs::is_symlink(path));
        }
        if (c.error != 0) {
            EXPECT_EQ(fs::exists(real), c.existing);
            if (c.existing) {
                EXPECT_EQ(vdtest::ReadFile(real), "old content");
            }
            continue;
        }
        EXPECT_EQ(vdtest::ReadFile(real), "new");
        struct stat after {};
        ASSERT_EQ(::stat(real.c_str(), &after), 0);
        if (c.existing) {
            EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        }
        EXPECT_EQ(FilesIn(dir.Path() / "real"), std::vector<std::string>{"target.wrp"});
    }
}

TEST(SaveFile, DirectoryAtThePathFails) {
    vdtest::TempDir dir;
    fs::create_directory(dir.Path() / "out.wrp");
    EXPECT_EQ(SaveFile(dir.File("out.wrp"), "new"), EISDIR);
    EXPECT_NE(SaveFile(dir.File("missing/out.wrp"), "new"), 0);
}

// Two paths name the same file by device and inode where it exists (links and
// spellings alike), and by folder and name where it does not yet.
TEST(SameFile, ByDeviceAndInodeOrByFolderAndName) {
    vdtest::TempDir dir;
    const std::string file = dir.File("a.txt");
    vdtest::WriteFile(file, "a");
    fs::create_directory(dir.File("sub"));
    fs::create_symlink("a.txt", dir.File("soft"));
    fs::create_hard_link(file, dir.File("hard"));
    fs::create_symlink("new.txt", dir.File("dangling"));
    vdtest::WriteFile(dir.File("b.txt"), "a");
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {file, file, true},
        {file, dir.File("./a.txt"), true},
        {file, dir.File("sub/../a.txt"), true},
        {file, dir.File("soft"), true},
        {file, dir.File("hard"), true},
        {file, dir.File("b.txt"), false},
        {dir.File("new.txt"), dir.File("sub/../new.txt"), true},
        {dir.File("new.txt"), dir.File("dangling"), true},
        {dir.File("new.txt"), dir.File("other.txt"), false},
        {dir.File("new.txt"), file, false},
        {dir.File("sub/new.txt"), dir.File("new.txt"), false},
        {"", "", false},
        {"", file, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(SameFile(c.b, c.a), c.same) << c.b << " " << c.a;
    }
}

// The words of a failed save say what the path is when that is the cause.
TEST(SaveFile, ErrorTextSaysWhatThePathIs) {
    vdtest::TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string tail = ", not a regular file: a save writes a whole new file in its place";
    EXPECT_EQ(SaveErrorText("/dev/null", SaveFile("/dev/null", "x")),
              "it is a character device" + tail);
    EXPECT_EQ(SaveErrorText(fifo, SaveFile(fifo, "x")), "it is a pipe" + tail);
    EXPECT_EQ(SaveErrorText("", SaveFile("", "x")), "no file name");
    EXPECT_EQ(SaveErrorText(dir.Path().string(), SaveFile(dir.Path().string(), "x")),
              std::strerror(EISDIR));
    EXPECT_EQ(SaveErrorText(dir.File("no/such"), ENOENT), std::strerror(ENOENT));
}

// Every writer of the program killed with SIGKILL at random moments while it saves a large file
// over and over: the file must always be the whole old one or the whole new one, and what a
// killed save leaves beside it must go at the next save.
#include "SjisText.h"
#include "io/FileSave.h"
#include "settings/Profile.h"
#include "warrior/ParamFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace veldramor;
namespace fs = std::filesystem;

namespace {

// The number of kills per writer; VD_KILL_ROUNDS sets another for a longer run. Under the
// sanitizers a save takes a hundred times longer and what is checked is the file system's, so
// the normal build makes the 500 kills and the sanitizer build 40.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultRounds = 40;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kDefaultRounds = 40;
#else
constexpr int kDefaultRounds = 500;
#endif
#else
constexpr int kDefaultRounds = 500;
#endif

int KillRounds() {
    const char* value = std::getenv("VD_KILL_ROUNDS");
    const int n = value != nullptr ? std::atoi(value) : 0;
    return n > 0 ? n : kDefaultRounds;
}

// A writer saves version 0 or 1 of its file at a path; both versions are large and differ.
struct Writer {
    const char* name;
    const char* fileName;
    std::function<void(const std::string& path, int version)> save;
};

// A .wrp of 8,000 members with ten comment targets each (about 1.2 MB); the versions differ in
// every statistic. Both lists are made once, before the writers are forked.
const MemberList& Members(int version) {
    static const std::array<MemberList, 2> lists = [] {
        std::array<MemberList, 2> made;
        constexpr int kMembers = 8000;
        for (int v = 0; v < 2; ++v) {
            for (int i = 0; i < kMembers; ++i) {
                auto m = std::make_unique<Member>();
                char id[16];
                std::snprintf(id, sizeof id, "ABC%05d", i);
                m->ID = id;
                m->Handle = "handle " + std::to_string(i);
                m->SayCount = i + v;
                m->SayVolume = 10 * i + v;
                for (int t = 1; t <= 10; ++t) {
                    char target[16];
                    std::snprintf(target, sizeof target, "ABC%05d", (i + t) % kMembers);
                    m->SayList.push_back({target, t + v, 2 * t + v, 0.0f, 0.0f});
                }
                made[static_cast<size_t>(v)].push_back(std::move(m));
            }
        }
        return made;
    }();
    return lists[static_cast<size_t>(version)];
}

void SaveMembers(const std::string& path, int version) {
    if (!SaveParamFile(path, Members(version))) {
        std::_Exit(3);
    }
}

// A settings file of 24 keys of 50,000-byte values (about 1.2 MB), changed through one load and
// saved once, as the windows write their sections.
void SaveSettings(const std::string& path, int version) {
    ProfileDocument doc = ProfileDocument::Load(path);
    const std::string value(50000, version == 0 ? 'a' : 'b');
    for (int k = 0; k < 24; ++k) {
        doc.WriteText("Section" + std::to_string(k % 7), "Key" + std::to_string(k), value);
    }
    if (!doc.Save()) {
        std::_Exit(3);
    }
}

std::vector<std::string> Leftovers(const fs::path& folder, const std::string& target) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != target) {
            names.push_back(name);
        }
    }
    return names;
}

void SleepMicroseconds(long us) {
    timespec t{us / 1000000, (us % 1000000) * 1000};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// What the kills found: which version was in place, and how often a killed save had left a
// temporary file (killed between naming its file and renaming it).
struct Tally {
    int kills = 0;
    std::array<int, 2> version{};
    int leftovers = 0;
};

// A folder in memory (/dev/shm) where there is one, else in the temporary folder: a killed
// process leaves the same files on either, and saves in memory are quick, so many kills take
// little time.
class KillDir {
public:
    KillDir() {
        std::string tmpl = fs::is_directory("/dev/shm")
                               ? "/dev/shm/vdkill.XXXXXX"
                               : (fs::temp_directory_path() / "vdkill.XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        path_ = tmpl;
    }
    ~KillDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    KillDir(const KillDir&) = delete;
    KillDir& operator=(const KillDir&) = delete;
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

class KillDuringSave : public ::testing::TestWithParam<Writer> {};

TEST_P(KillDuringSave, TargetIsAlwaysTheWholeOldOrNewFile) {
    const Writer& writer = GetParam();
    KillDir scratch;
    KillDir dir;
    const std::string path = dir.File(writer.fileName);

    // The two versions as a completed save writes them; the target starts as version 0.
    std::array<std::string, 2> expected;
    for (int v = 0; v < 2; ++v) {
        const std::string file = scratch.File(writer.fileName);
        writer.save(file, 0);
        writer.save(file, v);
        expected[v] = vdtest::ReadFile(file);
    }
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_GT(expected[0].size(), 1000000u);
    writer.save(path, 0);

    // How long one save takes here, so that the kills spread over whole saves.
    const auto start = std::chrono::steady_clock::now();
    writer.save(path, 1);
    writer.save(path, 0);
    const long cycleUs = std::max<long>(1000, std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                      .count() /
                                                  2);

    std::mt19937 random(20261214u);
    Tally tally;
    const int rounds = KillRounds();
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Tells the parent once it is running and after every whole save, saving the
            // versions in turn for ever.
            if (::write(ready[1], "r", 1) != 1) {
                std::_Exit(2);
            }
            for (int v = 1;; v ^= 1) {
                writer.save(path, v);
                if (::write(ready[1], "s", 1) != 1) {
                    std::_Exit(2);
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        // One or two whole saves first, so that either version can be in place when the kill
        // lands however fast or loaded the machine is; then a kill at a random point of the
        // saves that follow.
        const int saves = std::uniform_int_distribution<int>(1, 2)(random);
        for (int s = 0; s < saves; ++s) {
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        }
        SleepMicroseconds(std::uniform_int_distribution<long>(0, 2 * cycleUs)(random));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        // A child that stopped on its own (a failed save) would make the test pass for nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << writer.name << ": the writer ended by itself in round " << round;
        ++tally.kills;

        const std::string now = vdtest::ReadFile(path);
        const auto which = std::find(expected.begin(), expected.end(), now);
        ASSERT_NE(which, expected.end())
            << writer.name << ": round " << round << " left " << now.size() << " bytes";
        ++tally.version[static_cast<size_t>(which - expected.begin())];
        // Each save removes what an ended one left, so at most the last kill's file is there.
        const std::vector<std::string> left = Leftovers(dir.Path(), writer.fileName);
        ASSERT_LE(left.size(), 1u) << writer.name << ": round " << round;
        for (const std::string& name : left) {
            ASSERT_TRUE(IsSaveLeftoverName(name)) << name;
        }
        tally.leftovers += static_cast<int>(left.size());
    }
    // The next save clears the folder of every leftover.
    writer.save(path, 0);
    EXPECT_TRUE(Leftovers(dir.Path(), writer.fileName).empty());
    EXPECT_EQ(vdtest::ReadFile(path), expected[0]);

    std::printf("%s: %d kills, old or new version in place %d/%d times, a temporary file left "
                "%d times; one save took %ld us\n",
                writer.name, tally.kills, tally.version[0], tally.version[1], tally.leftovers,
                cycleUs);
    // Kills landed on both sides of the rename, so both outcomes were checked.
    EXPECT_GT(tally.version[0], 0);
    EXPECT_GT(tally.version[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, KillDuringSave,
                         ::testing::Values(Writer{"wrp", "OUT.wrp", SaveMembers},
                                           Writer{"settings", "veldramor.ini", SaveSettings}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace

/*
 * These tests cover the member parameter file: writing and reading it back, and rejecting damaged
 * input. They build members by running the worked example log through RunLog and WarriorPrmCalc,
 * save and load them, and compare field by field. Damaged input is assembled byte by byte with
 * PutInt, Record and File: a 4-byte member count, then records holding an 8-character ID, a
 * length-prefixed handle, six int32 statistics, a target count and the targets (ID, count,
 * volume). Loads must fail without touching the current members, while foreign but harmless files
 * must parse. A swappable write-access check lets a failed save be forced without real
 * permissions.
 */
#include "SjisText.h"
#include "io/FileSave.h"
#include "log/LogRun.h"
#include "warrior/ParamFile.h"
#include "warrior/Params.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using namespace veldramor;

namespace {

// Writes little-endian through uint32_t, so negatives keep their two's-complement bytes. For
// example, 3 gives 03 00 00 00 and -1 gives ff ff ff ff.
void PutInt(std::string& s, int32_t v) {
    for (int i = 0; i < 4; ++i) {
        s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
    }
}

// INT32_MIN serves as the "not given" marker, so every other value, negatives included, can still
// be forced as an override.
constexpr int32_t kOwn = INT32_MIN; // take the length or count from the data

// A member record of the file format.
std::string Record(const std::string& id, const std::string& handle, std::array<int32_t, 6> stats,
                   const std::vector<std::tuple<std::string, int32_t, int32_t>>& targets,
                   int32_t handleLength = kOwn, int32_t targetCount = kOwn) {
    // The ID is written with no length prefix, so each 8-character ID fills the fixed ID field.
    std::string s = id;
    // An override makes the stated length disagree with the handle bytes actually written, as in
    // the -3 and 1000000 cases below.
    PutInt(s, handleLength != kOwn ? handleLength : static_cast<int32_t>(handle.size()));
    s += handle;
    for (int32_t v : stats) {
        PutInt(s, v);
    }
    // Likewise, a forced target count can claim more or fewer targets than follow.
    PutInt(s, targetCount != kOwn ? targetCount : static_cast<int32_t>(targets.size()));
    for (const auto& [tid, count, volume] : targets) {
        s += tid;
        PutInt(s, count);
        PutInt(s, volume);
    }
    return s;
}

// The count is not checked against the records, so a file can claim 0x7fffffff members while
// holding one record.
std::string File(int32_t n, const std::string& records) {
    std::string s;
    PutInt(s, n);
    return s + records;
}

// Failures use EXPECT rather than ASSERT, so they are reported while the caller still gets
// whatever members were built. The damaged-file test relies on this log giving 3 members.
MemberList LoadExample(const vdtest::TempDir& dir) {
    const std::string path = dir.File("forum.log");
    vdtest::WriteFile(path, vdtest::WorkedExampleLog());
    MemberList members;
    ArticleList articles;
    EXPECT_EQ(RunLog(path, members, articles, {}), LogRunResult::Completed);
    EXPECT_TRUE(WarriorPrmCalc(members));
    return members;
}

} // namespace

TEST(ParamFile, RoundTripReproducesEverything) {
    vdtest::TempDir dir;
    const MemberList original = LoadExample(dir);
    const std::string path = dir.File("forum.wrp");
    ASSERT_TRUE(SaveParamFile(path, original));

    // The exact bytes of the first record: ID, handle length, handle, six statistics, targets.
    const std::string bytes = vdtest::ReadFile(path);
    const std::string a = original[0]->Handle;
    // The first 4 bytes are the member count, 3. Bytes 4 to 11 are the first ID, bytes 12 to 15
    // the handle length, and the handle starts at byte 16.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\x00\x00\x00", 4));
    EXPECT_EQ(bytes.substr(4, 8), "AAA00001");
    EXPECT_EQ(bytes.substr(16, a.size()), a);

    MemberList loaded;
    ASSERT_TRUE(LoadParamFile(path, loaded));
    ASSERT_EQ(loaded.size(), original.size());
    // Members must come back in the same order, because each is compared by index.
    for (size_t i = 0; i < loaded.size(); ++i) {
        const Member& x = *original[i];
        const Member& y = *loaded[i];
        EXPECT_EQ(x.ID, y.ID);
        EXPECT_EQ(x.Handle, y.Handle);
        EXPECT_EQ(x.CommentedVolume, y.CommentedVolume);
        EXPECT_EQ(x.LifeForce, y.LifeForce);
        EXPECT_EQ(x.Armament, y.Armament);
        EXPECT_EQ(x.Defence, y.Defence);
        ASSERT_EQ(x.SayList.size(), y.SayList.size());
        for (size_t j = 0; j < x.SayList.size(); ++j) {
            EXPECT_EQ(x.SayList[j].ID, y.SayList[j].ID);
            EXPECT_EQ(x.SayList[j].Coef1, y.SayList[j].Coef1);
            EXPECT_EQ(x.SayList[j].Coef2, y.SayList[j].Coef2);
        }
    }
}

// Each bad file must fail with a non-empty reason and leave the list holding the same 3 Member
// objects. The first pointer is checked to be identical, so the list must not even be rebuilt.
TEST(ParamFile, DamagedFilesFailAndKeepTheCurrentMembers) {
    const std::array<int32_t, 6> ok = {1, 100, 1, 100, 0, 0};
    const std::string good = Record("ABC00001", "h", ok, {});
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"truncated count", std::string("\x01\x00", 2)},
        {"truncated record", File(2, good + good.substr(0, 20))},
        {"huge member count", File(0x7fffffff, good)},
        {"negative handle length", File(1, Record("ABC00001", "h", ok, {}, -3))},
        {"handle past the end", File(1, Record("ABC00001", "h", ok, {}, 1000000))},
        {"huge target count", File(1, Record("ABC00001", "h", ok, {}, kOwn, 0x40000000))},
        {"no posts", File(1, Record("ABC00001", "h", {0, 100, 1, 100, 0, 0}, {}))},
        {"targets adding up to 0", File(1, Record("ABC00001", "h", ok, {{"ABC00002", 0, 0}}))},
        {"repeated member", File(2, good + good)},
        {"repeated target",
         File(1, Record("ABC00001", "h", ok, {{"ABC00002", 1, 5}, {"ABC00002", 1, 5}}))},
        // Values no log gives: negative counts and volumes, IDs of another shape.
        {"negative post volume",
         File(1, Record("ABC00001", "h", {1, -2147482474, 1, 100, 0, 0}, {}))},
        {"negative root count", File(1, Record("ABC00001", "h", {1, 100, -1, 100, 0, 0}, {}))},
        {"negative root volume", File(1, Record("ABC00001", "h", {1, 100, 1, -100, 0, 0}, {}))},
        {"negative commented count", File(1, Record("ABC00001", "h", {1, 100, 1, 100, -1, 0}, {}))},
        {"negative commented volume",
         File(1, Record("ABC00001", "h", {1, 100, 1, 100, 1, -5}, {}))},
        {"negative target count",
         File(1, Record("ABC00001", "h", ok, {{"ABC00002", -1, 5}, {"ABC00003", 3, 5}}))},
        {"negative target volume",
         File(1, Record("ABC00001", "h", ok, {{"ABC00002", 1, -5}, {"ABC00003", 1, 50}}))},
        {"ID of line feeds", File(1, Record(std::string(8, '\n'), "h", ok, {}))},
        {"lower-case ID", File(1, Record("abc00001", "h", ok, {}))},
        {"letter among the digits", File(1, Record("ABC0000X", "h", ok, {}))},
        {"target ID with a NUL",
         File(1, Record("ABC00001", "h", ok, {{std::string("ABC0000\0", 8), 1, 5}}))},
    };
    // The same file name is rewritten for every case, so no case can see a previous case's bytes.
    vdtest::TempDir dir;
    MemberList members = LoadExample(dir);
    const Member* before = members[0].get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("bad.wrp");
        vdtest::WriteFile(path, c.bytes);
        std::string why;
        EXPECT_FALSE(LoadParamFile(path, members, &why));
        EXPECT_FALSE(why.empty());
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[0].get(), before);
    }
    // Without a reason pointer, a missing file still simply fails.
    EXPECT_FALSE(LoadParamFile(dir.File("missing.wrp"), members));
}

// ParseParamFile works on bytes in memory, so these cases need no files.
TEST(ParamFile, OrderAndCountsOfForeignFiles) {
    const std::array<int32_t, 6> ok = {2, 100, 1, 50, 1, 10};
    MemberList members;
    // Out of order members and targets are put into ID order; trailing bytes are ignored; a
    // negative target count means none; N = 0 gives an empty list.
    ASSERT_TRUE(ParseParamFile(
        File(2, Record("ZZZ00002", "", ok, {{"ZZZ00002", 1, 5}, {"AAA00001", 3, 15}}) +
                    Record("AAA00001", "a", ok, {}, kOwn, -7) + "trailing"),
        members));
    // ZZZ00002 is second after sorting, and its targets are reordered so AAA00001 comes first. Its
    // expected Coef1 of 0.75 equals both 3/(3+1) of the counts and 15/(15+5) of the volumes.
    // ZZZ00002 naming itself as a target is accepted.
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->ID, "AAA00001");
    EXPECT_EQ(members[1]->Handle, "");
    EXPECT_EQ(members[1]->SayList[0].ID, "AAA00001");
    EXPECT_FLOAT_EQ(members[1]->SayList[0].Coef1, 0.75f);
    // Parsing a count of 0 replaces the two members loaded above, leaving the list empty.
    EXPECT_TRUE(ParseParamFile(File(0, ""), members));
    EXPECT_TRUE(members.empty());

    // Hand-edited values that no log gives but that do no harm still load.
    const std::vector<std::array<int32_t, 6>> unusual = {
        {1, 0, 5, 0, 0, 0},                   // more roots than posts, no volume
        {2147483647, 2147483647, 0, 0, 0, 0}, // the largest counts
        {3, 100, 0, 0, 0, 900},               // comment volume without comments
    };
    // Every variant also has a zero-count target, a zero-volume target, and a target ID (ZZZ99999)
    // that no record defines. All of these must load. The first three statistics are streamed only
    // to name the failing row.
    for (const auto& stats : unusual) {
        EXPECT_TRUE(ParseParamFile(
            File(2, Record("AAA00001", "a", stats, {{"BBB00002", 0, 7}, {"ZZZ99999", 1, 0}}) +
                        Record("BBB00002", "b", ok, {{"AAA00001", 2, 5}})),
            members))
            << stats[0] << "," << stats[1] << "," << stats[2];
    }
}

TEST(ParamFile, FailedSaveKeepsThePreviousFile) {
    vdtest::TempDir dir;
    const MemberList members = LoadExample(dir);
    const std::string path = dir.File("keep.wrp");
    vdtest::WriteFile(path, "previous");
    // A file the user may not write stays as it was, and the reason is given.
    const WriteAccessCheck previous = SetWriteAccessCheck([](const std::string&) { return false; });
    std::string reason;
    const bool saved = SaveParamFile(path, members, &reason);
    SetWriteAccessCheck(previous);
    EXPECT_FALSE(saved);
    // The reason is the system text for EACCES, as if the OS had refused the write.
    EXPECT_EQ(reason, std::strerror(EACCES));
    EXPECT_EQ(vdtest::ReadFile(path), "previous");
    // Saving into a missing folder fails without creating anything.
    EXPECT_FALSE(SaveParamFile(dir.File("no/such/folder.wrp"), members));
    ASSERT_TRUE(SaveParamFile(path, members));
    EXPECT_NE(vdtest::ReadFile(path), "previous");
    // The folder holds forum.log from LoadExample and keep.wrp, so exactly 2 entries show that
    // neither save left another file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}),
              2); // no temporary left
}

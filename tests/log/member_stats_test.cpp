/*
 * Checks the member statistics that RunLog builds from a log: the binary search FindMember and its
 * insertion point, the counts of a worked example, the counting edge cases, and what an aborted,
 * failed or empty run leaves in the lists. Get finds a member by ID, and RunOnce calls RunLog with
 * the hooks given, none by default.
 */
#include "SjisText.h"
#include "log/ForumLog.h"
#include "log/LogRun.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace veldramor;
using vdtest::ArticleText;
using vdtest::Header;

namespace {

const Member& Get(const MemberList& list, const std::string& id) {
    int i = 0;
    // A missing ID fails the check without stopping the test.
    EXPECT_TRUE(FindMember(list, id, i)) << id;
    return *list.at(static_cast<size_t>(i));
}

LogRunResult RunOnce(const std::string& path, MemberList& members, ArticleList& articles,
                     LogRunHooks hooks = {}) {
    return RunLog(path, members, articles, hooks);
}

} // namespace

TEST(FindMember, EmptyListAndInsertionPoints) {
    MemberList list;
    int i = -5;
    // On an empty list the insertion point is 0, whatever i held before.
    EXPECT_FALSE(FindMember(list, "ABC00001", i));
    EXPECT_EQ(i, 0);
    // The IDs go in already in byte order, as a binary search needs; the last one begins with byte
    // 0xFF.
    for (const char* id : {"ABC00002", "ABC00004",
                           "\xff"
                           "BC00001"}) {
        auto m = std::make_unique<Member>();
        m->ID = id;
        list.push_back(std::move(m));
    }
    EXPECT_TRUE(FindMember(list, "ABC00004", i));
    EXPECT_EQ(i, 1);
    // When the ID is not found, i is where it would go: ABC00003 falls between ABC00002 and
    // ABC00004, so i is 1.
    EXPECT_FALSE(FindMember(list, "ABC00003", i));
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(FindMember(list, "\xff\xff", i)); // unsigned byte order: 0xFF sorts last
    EXPECT_EQ(i, 3);
    // A prefix sorts before a longer ID that starts with it.
    EXPECT_EQ(CompareId("ABC", "ABC0"), -1);
}

TEST(MemberStatistics, WorkedExample) {
    vdtest::TempDir dir;
    const std::string path = dir.File("forum.log");
    vdtest::WriteFile(path, vdtest::WorkedExampleLog());
    MemberList members;
    ArticleList articles;
    ASSERT_EQ(RunOnce(path, members, articles), LogRunResult::Completed);
    ASSERT_EQ(members.size(), 3u);
    struct Row {
        const char* id;
        int32_t p, v, r, rv, c, cv;
        size_t targets;
    };
    for (const Row& r :
         {Row{"AAA00001", 3, 1200, 1, 500, 2, 550, 1}, Row{"BBB00002", 2, 500, 0, 0, 2, 700, 2},
          Row{"CCC00003", 2, 850, 1, 600, 1, 200, 1}}) {
        const Member& m = Get(members, r.id);
        EXPECT_EQ(m.SayCount, r.p) << r.id;
        EXPECT_EQ(m.SayVolume, r.v) << r.id;
        // The root count is checked against 0 wherever the row's root volume is 0.
        EXPECT_EQ(m.RootSayCount, r.rv > 0 ? r.r : 0) << r.id;
        EXPECT_EQ(m.RootSayVolume, r.rv) << r.id;
        EXPECT_EQ(m.CommentedCount, r.c) << r.id;
        EXPECT_EQ(m.CommentedVolume, r.cv) << r.id;
        EXPECT_EQ(m.SayList.size(), r.targets) << r.id;
    }
    const Member& a = Get(members, "AAA00001");
    EXPECT_EQ(a.Handle, vdtest::Sjis("あるふぁ"));
    EXPECT_EQ(a.SayList[0].ID, "BBB00002");
    EXPECT_EQ(a.SayList[0].SayCount, 2);
    EXPECT_EQ(a.SayList[0].SayVolume, 700);
    EXPECT_EQ(articles.size(), 7u);
}

TEST(MemberStatistics, CountingRules) {
    // Self-comments, a duplicated article number, an article numbered 0, a comment on an article
    // outside the log, a later handle that does not replace the first.
    vdtest::TempDir dir;
    const std::string path = dir.File("forum.log");
    std::string log;
    log += ArticleText(0, "AAA00001", "first", 100);
    log += ArticleText(5, "AAA00001", "second", 110);
    log += ArticleText(6, "AAA00001", "x", 120, 5);  // on own article
    log += ArticleText(7, "BBB00002", "b", 130, 99); // on an article outside the log
    log += ArticleText(8, "BBB00002", "b", 140);
    log += ArticleText(8, "BBB00002", "b", 150); // duplicated number
    log += ArticleText(9, "AAA00001", "x", 160, 8);
    log += ArticleText(10, "CCC00003", "c", 170, 0); // "00000" is not a comment reference
    log += Header(11, "ZZZ99999", "end") + "\n";
    vdtest::WriteFile(path, log);
    MemberList members;
    ArticleList articles;
    ASSERT_EQ(RunOnce(path, members, articles), LogRunResult::Completed);
    const Member& a = Get(members, "AAA00001");
    EXPECT_EQ(a.Handle, "first");
    // Its articles are 0, 5, 6 and 9, and the two without a target, 0 and 5, are root articles.
    EXPECT_EQ(a.SayCount, 4);
    EXPECT_EQ(a.RootSayCount, 2);
    // The one comment it receives is its own article 6, 120 bytes, which also puts AAA00001 itself
    // first in its SayList.
    EXPECT_EQ(a.CommentedCount, 1);
    EXPECT_EQ(a.CommentedVolume, 120);
    ASSERT_EQ(a.SayList.size(), 2u);
    EXPECT_EQ(a.SayList[0].ID, "AAA00001");
    EXPECT_EQ(a.SayList[1].ID, "BBB00002");
    const Member& b = Get(members, "BBB00002");
    // Articles 7 and both copies of 8.
    EXPECT_EQ(b.SayCount, 3);
    EXPECT_EQ(b.RootSayCount, 2); // the comment on article 99 is not a root article
    // Its only comment targets article 99, which no article carries, so that comment credits
    // nobody.
    EXPECT_TRUE(b.SayList.empty());
    // Article 9 by AAA00001 on number 8.
    EXPECT_EQ(b.CommentedCount, 1);
    EXPECT_EQ(Get(members, "CCC00003").RootSayCount, 1);

    // Every received comment is a given comment.
    int32_t received = 0, given = 0;
    for (const auto& m : members) {
        received += m->CommentedCount;
        for (const auto& s : m->SayList) {
            given += s.SayCount;
        }
    }
    // Here both come to 2: AAA00001 and BBB00002 each receive one comment, and AAA00001 gives
    // both.
    EXPECT_EQ(received, given);
    EXPECT_EQ(FindArticleAuthor(articles, 99), "");
    EXPECT_EQ(FindArticleAuthor(articles, 5), "AAA00001");
}

TEST(LogRun, AbortAndFailureLeaveThePreviousLists) {
    vdtest::TempDir dir;
    const std::string good = dir.File("good.log");
    vdtest::WriteFile(good, vdtest::WorkedExampleLog());
    MemberList members;
    ArticleList articles;
    ASSERT_EQ(RunOnce(good, members, articles), LogRunResult::Completed);
    // Kept so the test can show that an aborted run leaves the same Member objects in place, not
    // new ones.
    const Member* before = members[0].get();

    std::string other;
    for (int i = 1; i <= 50; ++i) {
        other += ArticleText(i, "QQQ000" + std::to_string(10 + i), "q", 80);
    }
    other += Header(99, "ZZZ99999", "end") + "\n";
    const std::string otherPath = dir.File("other.log");
    vdtest::WriteFile(otherPath, other);

    for (int abortAt : {3, 60}) { // during pass 1, during pass 2
        bool abort = false;
        int yields = 0;
        LogRunHooks hooks;
        hooks.abortFlag = &abort;
        // Each yield adds one to the count, and when the count reaches abortAt the flag turns true
        // and the run ends as Aborted.
        hooks.yield = [&] { abort = ++yields == abortAt; };
        EXPECT_EQ(RunOnce(otherPath, members, articles, hooks), LogRunResult::Aborted);
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[0].get(), before);
        EXPECT_EQ(articles.size(), 7u);
    }
    std::string error;
    // Unlike the aborts driven by the hooks, a failure gives its reason through the optional error
    // string.
    EXPECT_EQ(RunLog(dir.File("missing.log"), members, articles, {}, &error), LogRunResult::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(members.size(), 3u);

    // Progress: pass 1 fills to 1000 by file offset, pass 2 starts again from 0.
    std::vector<int> progress;
    LogRunHooks hooks;
    hooks.progress = [&](int p) { progress.push_back(p); };
    ASSERT_EQ(RunOnce(otherPath, members, articles, hooks), LogRunResult::Completed);
    ASSERT_EQ(progress.size(), 50u + 50u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.begin() + 50));
    // Pass 1's last report is the offset after the 50th article, 4000 bytes as the expected value
    // counts them, divided by the file size and scaled to 1000.
    EXPECT_EQ(progress[49],
              static_cast<int>(std::lround(50.0 * 80 / static_cast<double>(other.size()) * 1000)));
    EXPECT_EQ(progress[50], 0);
    // Pass 2 reports each article's index over the count before it is handled: the last article,
    // 49 of 50, gives 980.
    EXPECT_EQ(progress[99], 980);
    // The completed run replaces the three members of the worked example with the 50 members of
    // this log.
    EXPECT_EQ(members.size(), 50u);
}

TEST(LogRun, LogWithoutArticlesCompletesEmpty) {
    vdtest::TempDir dir;
    const std::string path = dir.File("empty.log");
    vdtest::WriteFile(path, "");
    MemberList members;
    ArticleList articles;
    // An empty file has no articles but still counts as a completed run.
    EXPECT_EQ(RunOnce(path, members, articles), LogRunResult::Completed);
    EXPECT_TRUE(members.empty());
}

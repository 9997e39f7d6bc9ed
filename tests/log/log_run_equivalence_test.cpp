// The log run takes shortcuts (one sequential reader, compact keys, one walk for passes 2 and 3,
// a counting sort); its lists must equal those of the plain passes over the offset-based reader.
#include "ForumGen.h"
#include "SjisText.h"
#include "log/ForumLog.h"
#include "log/LogRun.h"
#include "log/ReferencePasses.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace veldramor;

namespace {

// The plain passes over the articles' fields.
void Reference(const std::vector<ArticleFields>& fields, MemberList& members,
               ArticleList& articles) {
    for (const ArticleFields& f : fields) {
        CountPass1(members, articles, f);
    }
    SortArticles(articles);
    for (size_t i = 0; i < articles.size(); ++i) {
        CountPass2(members, articles, i);
    }
    for (size_t i = 0; i < articles.size(); ++i) {
        CountPass3(members, articles, i);
    }
}

void Reference(const std::string& path, MemberList& members, ArticleList& articles) {
    std::vector<ArticleFields> fields;
    ArticleFields f;
    for (int32_t off = ReadArticle(path, 0, f); off > 0; off = ReadArticle(path, off, f)) {
        fields.push_back(f);
    }
    Reference(fields, members, articles);
}

std::string Dump(const MemberList& members) {
    std::ostringstream s;
    for (const auto& m : members) {
        s << m->ID << '|' << m->Handle << '|' << m->SayCount << ',' << m->SayVolume << ','
          << m->RootSayCount << ',' << m->RootSayVolume << ',' << m->CommentedCount << ','
          << m->CommentedVolume << ':';
        for (const auto& t : m->SayList) {
            s << t.ID << '=' << t.SayCount << '/' << t.SayVolume << ';';
        }
        s << '\n';
    }
    return s.str();
}

} // namespace

TEST(LogRunEquivalence, SameListsAsThePlainPasses) {
    vdtest::TempDir dir;
    // Few members (comment targets many for each) and many members (targets few for each). Logs
    // of other lengths appended repeat article numbers up to `logs` times: comments on duplicated
    // numbers, where the copy that the bisection meets decides whom they credit.
    struct Case {
        unsigned seed;
        int members;
        int logs;
    };
    for (const Case c : {Case{1, 25, 3}, Case{2, 25, 2}, Case{3, 200, 7}}) {
        SCOPED_TRACE(c.seed);
        std::ostringstream log;
        tools::ForumGenOptions o;
        o.seed = c.seed;
        o.members = c.members;
        for (int k = 0; k < c.logs; ++k) {
            o.preamble = k == 0;
            o.seed = c.seed + 100u * static_cast<unsigned>(k);
            o.articles = 300 - 41 * k;
            tools::GenerateForumLog(o, log);
        }
        const std::string path = dir.File("forum.log");
        vdtest::WriteFile(path, log.str());

        MemberList expected;
        ArticleList expectedArticles;
        Reference(path, expected, expectedArticles);
        MemberList got;
        ArticleList gotArticles;
        ASSERT_EQ(RunLog(path, got, gotArticles, {}), LogRunResult::Completed);
        EXPECT_EQ(Dump(got), Dump(expected));
        ASSERT_EQ(gotArticles.size(), expectedArticles.size());
        for (size_t i = 0; i < gotArticles.size(); ++i) {
            EXPECT_EQ(gotArticles[i].Number, expectedArticles[i].Number);
            EXPECT_EQ(gotArticles[i].ID.View(), expectedArticles[i].ID.View());
            EXPECT_EQ(gotArticles[i].Size, expectedArticles[i].Size);
            EXPECT_EQ(gotArticles[i].CommentTo, expectedArticles[i].CommentTo);
        }
    }
}

// Comments on numbers that no article carries, above the highest one as well (up to the largest
// number five columns hold), beside a duplicated highest number: they credit nobody, as in the
// plain passes, however short the log.
TEST(LogRunEquivalence, CommentsOnMissingNumbers) {
    vdtest::TempDir dir;
    const std::string marker = vdtest::Sjis("へのコメント");
    std::string log;
    const auto article = [&](const char* number, const char* id, const char* target) {
        log += std::string(number) + "/00000 " + id + "  someone          90/01/01 00:00\r\n";
        if (target != nullptr) {
            log += std::string(target) + marker + "\r\n";
        }
        log += "text\r\n\r\n";
    };
    article("00003", "ABC00001", nullptr);
    article("00007", "ABC00002", "00003");
    article("00005", "ABC00003", "00008"); // one above the highest number
    article("00007", "ABC00001", "00007"); // the highest number, duplicated
    article("00002", "ABC00002", "00004"); // a gap below the highest
    article("00006", "ABC00003", "99999");
    article("00004", "ABC00001", "00009");
    log += "99999/99999 SYS00000  end\r\n";
    const std::string path = dir.File("forum.log");
    vdtest::WriteFile(path, log);

    MemberList expected;
    ArticleList expectedArticles;
    Reference(path, expected, expectedArticles);
    ASSERT_EQ(expected.size(), 3u);
    MemberList got;
    ArticleList gotArticles;
    ASSERT_EQ(RunLog(path, got, gotArticles, {}), LogRunResult::Completed);
    EXPECT_EQ(Dump(got), Dump(expected));
    int commented = 0;
    for (const auto& m : got) {
        commented += m->CommentedCount;
    }
    EXPECT_EQ(commented, 3); // on 3, on the copy of 7 the search meets, and on 4
}

// Imports number their messages past five digits. The builder takes shortcuts when the numbers
// come in ascending order (no sort) and without repeats (the article of a number found by its
// distance from the first); every order must still give the plain passes' lists.
TEST(LogRunEquivalence, LargeNumbersInAnyOrder) {
    struct Case {
        const char* name;
        std::vector<int32_t> numbers;
    };
    const std::vector<Case> cases{
        {"ascending without gaps", {100000, 100001, 100002, 100003, 100004, 100005, 100006}},
        {"ascending with gaps", {100000, 100002, 100003, 100007, 100008, 100020, 100021}},
        {"ascending with repeats", {100000, 100001, 100001, 100003, 100003, 100003, 100004}},
        {"out of order", {100003, 100000, 100001, 100006, 100002, 100005, 100004}},
        {"small and large", {5, 100000, 100001, 100002, 100003, 100004, 100005}},
    };
    const char* const ids[] = {"ABC00001", "ABC00002", "XYZ00003"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ArticleFields> fields;
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            ArticleFields f;
            f.Number = c.numbers[i];
            f.Size = static_cast<int32_t>(10 + i);
            f.ID = ids[i % 3];
            f.Handle = "h";
            if (i > 0) {
                // Comments on an earlier number, on the one before the first, on one past the
                // last, and on itself, in turn.
                const int32_t targets[] = {c.numbers[i - 1], c.numbers.front() - 1,
                                           c.numbers.back() + 1, c.numbers[i],
                                           c.numbers[(i * 5) % c.numbers.size()]};
                f.CommentTo = targets[i % 5];
                f.CommentRef = std::to_string(f.CommentTo);
            }
            fields.push_back(f);
        }
        MemberList expected;
        ArticleList expectedArticles;
        Reference(fields, expected, expectedArticles);

        MemberList got;
        ArticleList gotArticles;
        StatisticsBuilder stats(got, gotArticles);
        for (const ArticleFields& f : fields) {
            stats.Pass1(
                ArticleFieldViews{f.Number, f.Size, f.ID, f.Handle, f.CommentRef, f.CommentTo});
        }
        stats.Sort();
        for (size_t i = 0; i < gotArticles.size(); ++i) {
            stats.Pass2And3(i);
        }
        stats.Finish();
        EXPECT_EQ(Dump(got), Dump(expected));
        ASSERT_EQ(gotArticles.size(), expectedArticles.size());
        for (size_t i = 0; i < gotArticles.size(); ++i) {
            EXPECT_EQ(gotArticles[i].Number, expectedArticles[i].Number);
            EXPECT_EQ(gotArticles[i].ID.View(), expectedArticles[i].ID.View());
        }
    }
}

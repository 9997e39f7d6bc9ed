// The dump readers: a forum's NDJSON comments and submissions (plain and zstd with a long
// window), a question-and-answer site's XML tables (a folder, a 7z archive), and the table of
// numbered keys their replies are resolved through.
#include "DumpGen.h"
#include "InputFiles.h"
#include "SjisText.h"
#include "import/DumpFields.h"
#include "import/Import.h"
#include "import/ImportSink.h"
#include "import/NumberedKeys.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace veldramor;

namespace {

struct Outcome {
    LogRunResult result = LogRunResult::Failed;
    std::string error;
    // By source identity: "says/volume root r/v commented c/v targets...".
    std::map<std::string, std::string> stats;
    std::map<std::string, std::string> handles; // by source identity, in UTF-8 as far as ASCII
    ImportReport report;
    int64_t says = 0, volume = 0, roots = 0, commented = 0;
};

Outcome ReadAll(const std::vector<std::string>& paths, std::optional<InputFormat> format = {},
                const ImportOptions& options = {}) {
    Outcome o;
    MemberList members;
    ArticleList articles;
    std::vector<ImportIdentity> identities;
    ImportSummary summary;
    o.result = RunImports(paths, format, members, articles, identities, {}, &o.error, options,
                          &summary, &o.report);
    std::map<std::string, std::string> source;
    for (const auto& i : identities) {
        source[i.ID] = i.Source;
    }
    for (const auto& m : members) {
        o.stats[source[m->ID]] = MemberLine(*m, source);
        o.handles[source[m->ID]] = m->Handle;
        o.says += m->SayCount;
        o.volume += m->SayVolume;
        o.roots += m->RootSayCount;
        o.commented += m->CommentedCount;
    }
    return o;
}

// Compresses a file with the zstd command as dumps are: a 2 GiB window, written from a pipe so
// that the frame keeps it whatever the size of the data.
void ZstdLong(const std::string& from, const std::string& to) {
    const std::string command = "zstd -q --long=31 -c < '" + from + "' > '" + to + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string Dump(tools::DumpGenFormat format, const tools::DumpGenOptions& o) {
    std::ostringstream out;
    tools::GenerateDump(format, o, out);
    return out.str();
}

class Dumps : public InputFilesTest {};

// Rows of several eras: what each is read as, or why it is skipped.
const char* const kSubmissions =
    R"({"author":"ann","created_utc":1136074029,"id":"abc","selftext":"caf\u00e9","subreddit":"Japan","title":"a long title that is not counted"})"
    "\n"
    R"({"author":"bob","created_utc":"1136074100","id":"abd","selftext":"","subreddit":"cpp","title":"t","author_fullname":"t2_x"})"
    "\n";
const char* const kRedditComments =
    // created_utc as an integer, a float, a string; extra fields of later years.
    R"({"id":"abc","author":"bob","body":"yes \"really\"","parent_id":"t3_abc","link_id":"t3_abc","created_utc":1136074200,"subreddit":"japan"})"
    "\n"
    R"({"id":"abe","author":"[deleted]","body":"gone","parent_id":"t1_abc","link_id":"t3_abc","created_utc":1136074300.0,"subreddit":"JAPAN","gildings":{},"all_awardings":[]})"
    "\n"
    R"({"id":"abf","author":"[removed]","body":"x","parent_id":"t1_abe","link_id":"t3_abc","created_utc":"1136074400","subreddit":"japan"})"
    "\n"
    // A reply to a comment of another month: a comment without a target.
    R"({"id":"abg","author":"ann","body":"old","parent_id":"t1_zzzzzz","link_id":"t3_abc","created_utc":1136074500,"subreddit":"japan"})"
    "\n"
    "\n"
    R"({"id":"abh","body":"no author","parent_id":"t3_abc","created_utc":1,"subreddit":"japan"})"
    "\n"
    R"({"author":"cid","body":"no id","parent_id":"t3_abc","created_utc":1,"subreddit":"japan"})"
    "\n"
    R"({"id":"abi","author":"cid","body":"no parent","created_utc":1,"subreddit":"japan"})"
    "\n"
    R"({"id":"abj","author":"cid","body":"cut)"
    "\n"
    // A reply to the submission of the other file.
    R"({"id":"abk","author":"ann","body":"ok","parent_id":"t3_abd","created_utc":1,"subreddit":"cpp"})";

} // namespace

TEST(DumpFields, TimesOfEveryEra) {
    struct Case {
        const char* text;
        int64_t seconds;
    };
    const Case seconds[] = {{"1136074029", 1136074029},         {"1136074029.0", 1136074029},
                            {"1136074029.9", 1136074029},       {"", import::Message::kNoTime},
                            {"12ab", import::Message::kNoTime}, {"nan", import::Message::kNoTime}};
    for (const Case& c : seconds) {
        EXPECT_EQ(import::SecondsText(c.text), c.seconds) << c.text;
    }
    const Case site[] = {{"2024-01-31T09:15:02.123", 1706692502},
                         {"2024-01-31T09:15:02", 1706692502},
                         {"2024-02-30T09:15:02.123", import::Message::kNoTime},
                         {"2024-01-31 09:15:02", import::Message::kNoTime},
                         {"", import::Message::kNoTime}};
    for (const Case& c : site) {
        EXPECT_EQ(import::SiteTime(c.text), c.seconds) << c.text;
    }
    EXPECT_EQ(import::Base36("abc"), 10 * 36 * 36 + 11 * 36 + 12);
    EXPECT_EQ(import::Base36("zzzzzzzzzzz"), -1); // longer than any dump's
    EXPECT_EQ(import::Base36("ab_c"), -1);
}

TEST_F(Dumps, RedditRowsOfEveryEra) {
    const std::string rs = File("RS.ndjson", kSubmissions);
    const std::string rc = File("RC.ndjson", kRedditComments);
    const Outcome o = ReadAll({rs, rc});
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    // The submission's size is its selftext's UTF-8 bytes; [deleted] and [removed] are one
    // identity; the comment whose parent is elsewhere names no target; the comment "abc" is not
    // the submission "abc".
    EXPECT_EQ(o.stats.at("ann"), "3/10 root 1/5 commented 1/12 bob:1/2");
    EXPECT_EQ(o.stats.at("bob"), "2/12 root 1/0 commented 2/6 ann:1/12");
    EXPECT_EQ(o.stats.at("(deleted)"), "2/5 root 0/0 commented 1/1 bob:1/4 (deleted):1/1");
    EXPECT_EQ(o.stats.count("cid"), 0u);
    EXPECT_EQ(o.report.Counts[static_cast<size_t>(ImportIssue::NoSender)], 1u);
    EXPECT_EQ(o.report.Counts[static_cast<size_t>(ImportIssue::NoId)], 2u);
    EXPECT_EQ(o.report.Counts[static_cast<size_t>(ImportIssue::NotAnObject)], 1u);

    // Only the community asked for, whatever the case of its name in each row.
    ImportOptions japan;
    japan.Channels = {"japan"};
    const Outcome j = ReadAll({rs, rc}, std::nullopt, japan);
    ASSERT_EQ(j.result, LogRunResult::Completed) << j.error;
    EXPECT_EQ(j.says, 5);

    // A strict import fails at the first line it skips, naming it.
    ImportOptions strict;
    strict.Strict = true;
    const Outcome s = ReadAll({rs, rc}, std::nullopt, strict);
    EXPECT_EQ(s.result, LogRunResult::Failed);
    EXPECT_NE(s.error.find("line 6"), std::string::npos) << s.error;
}

// A zstd dump with a 2 GiB window reads as the plain file; cut short, it keeps the lines before
// the cut; the bound on expanded bytes holds for it as for any compressed input.
TEST_F(Dumps, ZstdWithALongWindow) {
    tools::DumpGenOptions g;
    g.messages = 3000;
    g.posts = 40;
    const std::string rs = File("RS.ndjson", Dump(tools::DumpGenFormat::RedditSubmissions, g));
    const std::string plain = File("RC.ndjson", Dump(tools::DumpGenFormat::RedditComments, g));
    const std::string zst = dir_.File("RC.ndjson.zst");
    ZstdLong(plain, zst);
    const Outcome expected = ReadAll({rs, plain});
    ASSERT_EQ(expected.result, LogRunResult::Completed) << expected.error;
    const Outcome read = ReadAll({rs, zst});
    ASSERT_EQ(read.result, LogRunResult::Completed) << read.error;
    EXPECT_EQ(read.stats, expected.stats);
    EXPECT_EQ(read.says, 3000 + 40);

    const std::string whole = vdtest::ReadFile(zst);
    const std::string cut = File("cut.ndjson.zst", whole.substr(0, whole.size() / 2));
    const Outcome part = ReadAll({rs, cut});
    ASSERT_EQ(part.result, LogRunResult::Completed) << part.error;
    EXPECT_GT(part.says, 40);
    EXPECT_LT(part.says, read.says);
    EXPECT_EQ(part.report.Counts[static_cast<size_t>(ImportIssue::Damage)], 1u);
    EXPECT_EQ(part.report.Skipped(), 0u); // the line the cut went through is not read

    ImportOptions bound;
    bound.MaxExpanded = 100000;
    const Outcome bomb = ReadAll({zst}, std::nullopt, bound);
    EXPECT_EQ(bomb.result, LogRunResult::Failed);
    EXPECT_NE(bomb.error.find("expand by more than 100000 bytes"), std::string::npos) << bomb.error;
}

// Counted without the reader: every line is a message, submissions are the roots, and a
// comment names a target when its parent is a line of the inputs; the volume is the bytes of
// the bodies with their escapes undone.
TEST_F(Dumps, GeneratedRedditAgainstAPlainCount) {
    tools::DumpGenOptions g;
    g.messages = 5000;
    g.posts = 60;
    g.members = 40;
    const std::string subs = Dump(tools::DumpGenFormat::RedditSubmissions, g);
    const std::string comments = Dump(tools::DumpGenFormat::RedditComments, g);
    const auto field = [](std::string_view line, std::string_view name) {
        const std::string open = "\"" + std::string(name) + "\":\"";
        const size_t at = line.find(open);
        if (at == std::string_view::npos) {
            return std::string();
        }
        std::string value;
        for (size_t i = at + open.size(); line[i] != '"'; ++i) {
            if (line[i] == '\\') {
                ++i; // the generator writes one-letter escapes only
            }
            value += line[i];
        }
        return value;
    };
    std::set<std::string> ids;
    int64_t lines = 0, volume = 0, targets = 0;
    std::vector<std::string> parents;
    for (const std::string* text : {&subs, &comments}) {
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line); ++lines) {
            const bool comment = line.find("\"parent_id\"") != std::string::npos;
            ids.insert((comment ? "t1_" : "t3_") + field(line, "id"));
            volume += static_cast<int64_t>(field(line, comment ? "body" : "selftext").size());
            if (comment) {
                parents.push_back(field(line, "parent_id"));
            }
        }
    }
    for (const std::string& p : parents) {
        targets += ids.count(p) != 0 ? 1 : 0;
    }
    const Outcome o = ReadAll({File("RS", subs), File("RC", comments)});
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    EXPECT_EQ(o.says, lines);
    EXPECT_EQ(o.roots, 60);
    EXPECT_EQ(o.volume, volume);
    EXPECT_EQ(o.commented, targets);
    EXPECT_LT(targets, static_cast<int64_t>(parents.size())); // some answer another month
}

namespace {

const char* const kSitePosts =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<posts>\n"
    "  <row Id=\"1\" PostTypeId=\"1\" CreationDate=\"2024-01-31T09:15:02.123\" "
    "Body=\"&lt;p&gt;caf&#xE9; &amp;amp;&lt;/p&gt;\" OwnerUserId=\"7\" />\n"
    "  <row Id=\"2\" PostTypeId=\"2\" ParentId=\"1\" Body=\"&lt;b&gt;\" "
    "OwnerUserId=\"-1\" />\n"
    // Answers post 3, not comment 3.
    "  <row Id=\"4\" PostTypeId=\"2\" ParentId=\"3\" Body=\"abc\" "
    "OwnerDisplayName=\"guest\" />\n"
    "  <row Id=\"3\" PostTypeId=\"1\" Body=\"q\" OwnerUserId=\"8\" />\n"
    "  <row Id=\"5\" PostTypeId=\"5\" Body=\"a tag wiki\" OwnerUserId=\"7\" />\n"
    "  <row Id=\"6\" PostTypeId=\"2\" Body=\"lost\" OwnerUserId=\"7\" />\n"
    "  <row Id=\"7\" PostTypeId=\"1\" Body=\"\" />\n"
    "</posts>\n";
const char* const kSiteComments =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<comments>\n"
    "  <row Id=\"3\" PostId=\"1\" Text=\"x &lt; y\" UserId=\"8\" />\n"
    "  <row Id=\"1\" PostId=\"5\" Text=\"on a wiki\" UserId=\"7\" />\n"
    "  <row Id=\"2\" PostId=\"3\" Text=\"hm\" UserDisplayName=\"walker\" />\n"
    "</comments>\n";
const char* const kSiteUsers = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<users>\n"
                               "  <row Id=\"-1\" DisplayName=\"Community\" />\n"
                               "  <row Id=\"7\" DisplayName=\"Ann &amp; Co\" />\n"
                               "  <row Id=\"8\" DisplayName=\"Bob\" />\n"
                               "</users>\n";
const char* const kSiteBadges =
    "<?xml version=\"1.0\"?>\n<badges>\n  <row Id=\"1\" UserId=\"7\" />\n"
    "</badges>\n";

} // namespace

// A site's folder and its 7z archive, whose members come in the order of their names as the
// dumps have them (Users.xml last): handles from Users.xml, post and comment numbers apart, the
// sizes those of the unescaped HTML.
TEST_F(Dumps, SiteFolderAndArchive) {
    File("site/Badges.xml", kSiteBadges);
    File("site/Comments.xml", kSiteComments);
    File("site/Posts.xml", kSitePosts);
    File("site/Users.xml", kSiteUsers);
    const Outcome folder = ReadAll({dir_.File("site")});
    ASSERT_EQ(folder.result, LogRunResult::Completed) << folder.error;
    // "<p>café &amp;</p>" is 18 bytes, "<b>" 3; the comment on the tag wiki names no target.
    EXPECT_EQ(folder.stats.at("users/7"), "2/27 root 1/18 commented 2/8");
    EXPECT_EQ(folder.stats.at("users/-1"), "1/3 root 0/0 commented 0/0 users/7:1/3");
    EXPECT_EQ(folder.stats.at("users/8"), "2/6 root 1/1 commented 2/5 users/7:1/5");
    EXPECT_EQ(folder.handles.at("users/7"), "Ann & Co");
    EXPECT_EQ(folder.handles.at("users/-1"), "Community");
    EXPECT_EQ(folder.stats.at("guest"), "1/3 root 0/0 commented 0/0 users/8:1/3");
    EXPECT_EQ(folder.stats.at("walker"), "1/2 root 0/0 commented 0/0 users/8:1/2");
    EXPECT_EQ(folder.stats.at("(no author)"), "1/0 root 1/0 commented 0/0");
    EXPECT_EQ(folder.report.Counts[static_cast<size_t>(ImportIssue::NoId)], 1u); // post 6
    EXPECT_EQ(folder.says, 8);

    const std::string site7z = dir_.File("site.7z");
    WriteArchive(site7z, "7zip", "",
                 {{"Badges.xml", kSiteBadges},
                  {"Comments.xml", kSiteComments},
                  {"Posts.xml", kSitePosts},
                  {"Users.xml", kSiteUsers}});
    const Outcome archived = ReadAll({site7z});
    ASSERT_EQ(archived.result, LogRunResult::Completed) << archived.error;
    EXPECT_EQ(archived.stats, folder.stats);
    EXPECT_EQ(archived.handles, folder.handles);

    // Two sites in one run keep their numbers apart, and their users.
    const Outcome both = ReadAll({dir_.File("site"), site7z});
    ASSERT_EQ(both.result, LogRunResult::Completed) << both.error;
    EXPECT_EQ(both.commented, 2 * folder.commented);
    EXPECT_EQ(both.stats.at("site2/users/7"),
              folder.stats.at("users/7").substr(0, 4) + " root 1/18 commented 2/8");
}

TEST_F(Dumps, DamagedSiteTables) {
    const std::string ok(kSitePosts);
    struct Case {
        std::string text;
        bool completes;
        const char* why;
    };
    const Case cases[] = {
        {ok.substr(0, ok.find("<row Id=\"3\"")) + "<row Id=\"3\" Body=\"q", true,
         "not well-formed"},
        {"<?xml version=\"1.0\"?><!DOCTYPE posts [<!ENTITY a \"aaaa\">]><posts><row Id=\"1\" "
         "PostTypeId=\"1\" Body=\"&a;\"/></posts>",
         false, "document type"},
        {"<posts><row Id=\"1\" PostTypeId=\"1\" Body=\"x\"/><row", true, "not well-formed"},
    };
    for (const Case& c : cases) {
        const Outcome o = ReadAll({File("Posts.xml", c.text)}, InputFormat::StackExchange);
        EXPECT_EQ(o.result == LogRunResult::Completed, c.completes) << c.text << o.error;
        const std::string said =
            c.completes && !o.report.Cases.empty() ? o.report.Cases.back().Text : o.error;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
    }
}

// The key table against a map, with keys in order, out of order and repeated, through the
// merges of its side table.
TEST(NumberedKeys, AgreesWithAMap) {
    import::NumberedKeys keys;
    std::map<uint64_t, int32_t> expected;
    std::mt19937_64 rng(5);
    for (int32_t i = 0; i < 400000; ++i) {
        uint64_t key = 0;
        switch (rng() % 4) {
        case 0:
            key = 1 + rng() % 1000000; // anywhere, some repeated
            break;
        default:
            key = 1000000 + static_cast<uint64_t>(i) * 3; // in order
            break;
        }
        const bool fresh = expected.emplace(key, i).second;
        ASSERT_EQ(keys.Insert(key, i), fresh) << i;
    }
    EXPECT_EQ(keys.Size(), expected.size());
    for (const auto& [key, index] : expected) {
        ASSERT_EQ(keys.Find(key), index) << key;
    }
    EXPECT_EQ(keys.Find(999999999), -1);
    EXPECT_LE(keys.Bytes(), expected.size() * 16);
}

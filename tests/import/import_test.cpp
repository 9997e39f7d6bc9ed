// Imports: each format read into the member statistics, the member IDs and handles they get, and
// the readings of damaged and hostile inputs.
#include "GeneratedImport.h"
#include "ImportGen.h"
#include "Sanitizers.h"
#include "SjisText.h"
#include "import/Import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veldramor;

namespace {

// What one identity became, with its statistics and comment targets by identity.
struct Stats {
    std::string handle; // UTF-8
    int32_t say, volume, root, rootVolume, commented, commentedVolume;
    std::map<std::string, std::pair<int32_t, int32_t>> targets;
    bool operator==(const Stats&) const = default;
};

void PrintTo(const Stats& s, std::ostream* os) {
    *os << s.handle << " " << s.say << "/" << s.volume << " root " << s.root << "/" << s.rootVolume
        << " commented " << s.commented << "/" << s.commentedVolume << " targets";
    for (const auto& [id, t] : s.targets) {
        *os << " " << id << ":" << t.first << "/" << t.second;
    }
}

struct Imported {
    LogRunResult result;
    std::string error;
    std::map<std::string, Stats> byIdentity;
    MemberList members;
    std::vector<ImportIdentity> identities;
    ImportReport report;
};

Imported Import(std::string_view content, InputFormat format, const LogRunHooks& hooks = {},
                const ImportOptions& options = {}) {
    vdtest::TempDir dir;
    const std::string path = dir.File("input");
    vdtest::WriteFile(path, content);
    Imported r;
    ArticleList articles;
    r.result = RunImport(path, format, r.members, articles, r.identities, hooks, &r.error, options,
                         &r.report);
    std::map<std::string, std::string> identityOf;
    for (const auto& i : r.identities) {
        identityOf[i.ID] = i.Source;
    }
    for (const auto& m : r.members) {
        Stats s{vdtest::Utf8(m->Handle), m->SayCount,       m->SayVolume,       m->RootSayCount,
                m->RootSayVolume,        m->CommentedCount, m->CommentedVolume, {}};
        for (const auto& t : m->SayList) {
            s.targets[identityOf[t.ID]] = {t.SayCount, t.SayVolume};
        }
        r.byIdentity[identityOf[m->ID]] = s;
    }
    return r;
}

// The same read on that many threads, in pieces of that many bytes.
Imported ImportOnThreads(std::string_view content, InputFormat format, int threads,
                         size_t pieceBytes, bool strict = false) {
    ImportOptions options;
    options.Threads = threads;
    options.PieceBytes = pieceBytes;
    options.Strict = strict;
    return Import(content, format, {}, options);
}

// The same read strictly: the first issue fails the import.
Imported ImportStrict(std::string_view content, InputFormat format) {
    ImportOptions options;
    options.Strict = true;
    return Import(content, format, {}, options);
}

// The same small discussion in every format: alice opens (5 bytes), bob answers her (3), alice
// answers bob (4), carol answers a message that is not in the file (3).
const std::map<std::string, Stats> kDiscussion = {
    {"alice", {"Alice", 2, 9, 1, 5, 1, 3, {{"bob", {1, 4}}}}},
    {"bob", {"Bob", 1, 3, 0, 0, 1, 4, {{"alice", {1, 3}}}}},
    {"carol", {"carol", 1, 3, 0, 0, 0, 0, {}}},
};

struct FormatCase {
    InputFormat format;
    std::string content;
};

std::string Mail(std::string_view from, std::string_view id, std::string_view headers,
                 std::string_view body) {
    return "From " + std::string(from) + " Mon Jan  1 00:00:00 2024\nFrom: " + std::string(from) +
           "\nMessage-ID: <" + std::string(id) + ">\n" + std::string(headers) + "\n" +
           std::string(body);
}

std::string ChatMessage(std::string_view id, std::string_view author, std::string_view name,
                        std::string_view content, std::string_view parent = {}) {
    std::string m = R"({"id":")" + std::string(id) + R"(","content":")" + std::string(content) +
                    R"(","author":{"id":")" + std::string(author) + R"(","name":")" +
                    std::string(name) + R"(","nickname":null})";
    if (!parent.empty()) {
        m += R"(,"reference":{"messageId":")" + std::string(parent) + R"("})";
    }
    return m + "}";
}

const FormatCase kFormats[] = {
    {InputFormat::Csv, "id,author,handle,parent,body\r\n"
                       "m1,alice,Alice,,hello\r\nm2,bob,Bob,m1,yes\r\n"
                       "m3,alice,Alice2,m2,okay\r\nm4,carol,,zz,xyz\r\n"},
    {InputFormat::Chat, R"({"guild":{"id":"1","name":"g"},"messages":[)" +
                            ChatMessage("1", "alice", "Alice", "hello") + "," +
                            ChatMessage("2", "bob", "Bob", "yes", "1") + "," +
                            ChatMessage("3", "alice", "Alice", "okay", "2") + "," +
                            ChatMessage("4", "carol", "carol", "xyz", "99") +
                            R"(],"messageCount":4})"},
    {InputFormat::Dat, "Alice<><>2024/01/01 ID:alice<>hello<>title\n"
                       "Bob<><>2024/01/01 ID:bob<>&gt;&gt;1<>\n"
                       "Alice<><>2024/01/01 ID:alice<>>>2a<>\n"
                       "carol<><>2024/01/01 ID:carol<>>>9<>\n"},
    // Each body but the last ends with its line feed, and an empty line ends each message.
    {InputFormat::Mbox, Mail("Alice <ALICE@x.org>", "1@x", "", "hell\n") + "\n" +
                            Mail("Bob <bob@x.org>", "2@x", "In-Reply-To: <1@x>\n", "ye\n") + "\n" +
                            Mail("alice@X.ORG", "3@x", "References: <0@x> <2@x>\n", "oka\n") +
                            "\n" + Mail("carol@x.org", "4@x", "In-Reply-To: <zz@x>\n", "xyz")},
};

} // namespace

class EveryFormat : public ::testing::TestWithParam<FormatCase> {};

// Every format gives the statistics of the discussion through the counting passes of a log run:
// replies are comments, a reply to a missing message a comment without a target.
TEST_P(EveryFormat, GivesTheStatisticsOfTheDiscussion) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(DetectInputFormatOf(c.content), c.format);
    Imported r = Import(c.content, c.format);
    ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
    std::map<std::string, Stats> expected = kDiscussion;
    if (c.format == InputFormat::Dat) {
        // Identities of a thread are its ID: tokens.
        expected = {{"ID:alice", expected["alice"]},
                    {"ID:bob", expected["bob"]},
                    {"ID:carol", expected["carol"]}};
        expected["ID:alice"].targets = {{"ID:bob", {1, 4}}};
        expected["ID:bob"].targets = {{"ID:alice", {1, 3}}};
    }
    if (c.format == InputFormat::Mbox) {
        expected = {{"alice@x.org", expected["alice"]},
                    {"bob@x.org", expected["bob"]},
                    {"carol@x.org", expected["carol"]}};
        expected["alice@x.org"].targets = {{"bob@x.org", {1, 4}}};
        expected["bob@x.org"].targets = {{"alice@x.org", {1, 3}}};
    }
    EXPECT_EQ(r.byIdentity, expected);
    for (size_t i = 1; i < r.identities.size(); ++i) {
        EXPECT_LT(CompareId(r.identities[i - 1].ID, r.identities[i].ID), 0);
    }
    for (const auto& m : r.members) {
        EXPECT_TRUE(IsMemberId(m->ID)) << m->ID;
    }
}

INSTANTIATE_TEST_SUITE_P(Import, EveryFormat, ::testing::ValuesIn(kFormats), [](const auto& p) {
    return std::string(InputFormatName(p.param.format));
});

TEST(ImportDetect, ContentDecidesAndAForumLogStaysOne) {
    const std::string log = vdtest::WorkedExampleLog();
    const std::pair<std::string, InputFormat> cases[] = {
        {log, InputFormat::Log},
        {"From x\n" + log, InputFormat::Log},
        {"id,author,body\n" + log, InputFormat::Log},
        {"{\"messages\":[]}\n" + log, InputFormat::Log},
        {"From a@b Mon Jan  1 00:00:00 2024\nFrom: a@b\n\nx\n", InputFormat::Mbox},
        {"\xEF\xBB\xBF  {\"messages\":[]}", InputFormat::Chat},
        {"a<>b<>c<>d<>e\n", InputFormat::Dat},
        {"\xEF\xBB\xBF\"ID\",Author,size\n1,a,3\n", InputFormat::Csv},
        {"id,author,handle\n", InputFormat::Log}, // neither body nor size
        {"plain text\n", InputFormat::Log},
        {"", InputFormat::Log},
    };
    for (const auto& [head, format] : cases) {
        EXPECT_EQ(DetectInputFormatOf(head), format) << head.substr(0, 40);
    }
    for (const char* name : {"log", "mbox", "chat", "dat", "csv"}) {
        ASSERT_TRUE(InputFormatFromName(name).has_value());
        EXPECT_EQ(InputFormatName(*InputFormatFromName(name)), name);
    }
    EXPECT_FALSE(InputFormatFromName("json").has_value());
}

namespace {

// A text as UTF-16 with a zero byte beside each ASCII character.
std::string Utf16(std::string_view ascii, bool bigEndian) {
    std::string out;
    for (const char c : ascii) {
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

} // namespace

// What matches no reader is told apart from what matches one: text and binary data are read as a
// forum log but marked as not recognised, UTF-16 is refused by name, a table whose names give no
// roles is still CSV, and a thread file whose first post is longer than the first 64 KiB is one.
TEST(ImportDetect, UnrecognisedUtf16TablesAndLongFirstLines) {
    const std::string chat = R"({"messages":[{"id":"1","author":{"id":"a"},"content":"x"}]})";
    struct Case {
        const char* name;
        std::string content;
        InputFormat format;
        bool recognised;
        const char* refusal; // a part of it, or empty when the file is not refused
    };
    const Case cases[] = {
        {"account list", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/:/bin/sh\n",
         InputFormat::Log, false, ""},
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                     20),
         InputFormat::Log, false, ""},
        {"UTF-16 LE with a byte order mark", "\xFF\xFE" + Utf16(chat, false), InputFormat::Log,
         false, "UTF-16 text (with a byte order mark)"},
        {"UTF-16 BE with a byte order mark", "\xFE\xFF" + Utf16(chat, true), InputFormat::Log,
         false, "UTF-16 text (with a byte order mark)"},
        {"UTF-16 LE", Utf16(chat, false), InputFormat::Log, false, "UTF-16 text (without"},
        {"UTF-16 BE", Utf16("id,author,body\n1,a,x\n", true), InputFormat::Log, false,
         "UTF-16 text (without"},
        {"CSV whose names give no roles", "post,who,words\np1,a,hello\np2,b,\"yes, no\"\n",
         InputFormat::Csv, true, ""},
        {"CSV mixing ';' and TAB", "id;author\tbody\n1;a\tx\n2;b\ty\n", InputFormat::Csv, true, ""},
        {"prose with a comma in one line", "Hello, world.\nNothing else here\n", InputFormat::Log,
         false, ""},
        {"thread file", "a<>b<>c<>d<>e\n", InputFormat::Dat, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InputDetection d = DetectInputOf(c.content);
        EXPECT_EQ(d.Format, c.format);
        EXPECT_EQ(d.Recognised, c.recognised);
        EXPECT_NE(d.Refusal.find(c.refusal), std::string::npos) << d.Refusal;
        EXPECT_EQ(d.Refusal.empty(), *c.refusal == '\0');
    }
    EXPECT_NE(DetectInputOf(cases[1].content).Note.find("zero bytes"), std::string::npos);

    // Read from the file, detection goes on to the end of a long first line.
    vdtest::TempDir dir;
    const std::string path = dir.File("thread");
    const std::string longPost = "name<><>2024/01/01 ID:a<>" + std::string(100000, 'x') + "<>t\n";
    vdtest::WriteFile(path, longPost + "name<><>2024/01/01 ID:b<>>>1<>\n");
    EXPECT_EQ(DetectInputFormat(path), InputFormat::Dat);
    vdtest::WriteFile(path, std::string(100000, 'x') + "\n" + std::string(100000, 'y'));
    EXPECT_FALSE(DetectInput(path).Recognised);

    EXPECT_EQ(NothingFoundMessage("f.txt", InputFormat::Csv, nullptr),
              "no messages found in f.txt (read as csv)");
    const InputDetection binary = DetectInputOf(cases[1].content);
    EXPECT_EQ(NothingFoundMessage("a.out", InputFormat::Log, &binary),
              "no messages found in a.out (read as log: it reads as no mail archive, chat export, "
              "thread file or CSV either; it holds zero bytes, as binary data does)");
}

TEST(ImportIds, DeterministicCollisionFreeAndStableWhenMessagesAreAdded) {
    // Pinned: the same identity gives the same ID on every machine and run.
    std::vector<uint64_t> taken;
    const std::string alice = SyntheticMemberId("alice", taken);
    EXPECT_EQ(alice, "FSD29681");
    EXPECT_EQ(SyntheticMemberId("bob@x.org", taken), "YDS00523");
    // An identity whose ID is taken already gets another one.
    std::vector<uint64_t> none;
    std::vector<uint64_t> clash = taken;
    const std::string again = SyntheticMemberId("alice", clash);
    EXPECT_NE(again, alice);
    EXPECT_TRUE(IsMemberId(again));
    EXPECT_EQ(SyntheticMemberId("alice", none), alice);

    // A message added at the end changes no earlier ID.
    const std::string rows = "id,author,body\n1,a,x\n2,b,y\n3,c,z\n";
    const Imported before = Import(rows, InputFormat::Csv);
    const Imported after = Import(rows + "4,d,w\n5,a,v\n", InputFormat::Csv);
    ASSERT_EQ(after.result, LogRunResult::Completed) << after.error;
    for (const auto& i : before.identities) {
        const auto same = std::find_if(after.identities.begin(), after.identities.end(),
                                       [&](const auto& j) { return j.Source == i.Source; });
        ASSERT_NE(same, after.identities.end());
        EXPECT_EQ(same->ID, i.ID);
    }
}

TEST(ImportHandles, ShiftJisWithMissingCharactersAndACutAtACharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"Bob", "Bob"},
        {"佐藤", "佐藤"},
        {"a😀b", "a？b"},                            // not in CP932
        {"あいうえおかきくけ", "あいうえおかきく"}, // 18 bytes cut to 16
        {"aあいうえおかきく", "aあいうえおかき"},   // 17 bytes: never half a character
        {"tab\there\nx", "tab here x"},             // control characters
        {std::string("x\xFF\xC3y"), "x？？y"},      // not UTF-8
        {"0123456789abcdefghij", "0123456789abcdef"},
    };
    for (const auto& [utf8, sjis] : cases) {
        const std::string got = HandleToSjis(utf8);
        EXPECT_EQ(got, vdtest::Sjis(sjis)) << utf8;
        EXPECT_LE(got.size(), 16u);
    }
}

struct ErrorCase {
    InputFormat format;
    std::string content;
    std::string message; // a part of the error
};

class ImportErrors : public ::testing::TestWithParam<ErrorCase> {};

// Read strictly, a damaged or hostile file fails with a reason that says where; nothing is
// built.
TEST_P(ImportErrors, FailWithAReason) {
    const ErrorCase& c = GetParam();
    const Imported r = ImportStrict(c.content, c.format);
    EXPECT_EQ(r.result, LogRunResult::Failed);
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    EXPECT_TRUE(r.members.empty());
}

// Read leniently (the default), the same file fails with the same reason only when nothing could
// be read before the damage; otherwise it is read with the issue in the report.
TEST_P(ImportErrors, LenientlyFailTheSameOrReport) {
    const ErrorCase& c = GetParam();
    const Imported r = Import(c.content, c.format);
    if (r.result == LogRunResult::Failed) {
        // The damage names itself; a message skipped before it is in the report.
        EXPECT_TRUE(r.error.find(c.message) != std::string::npos || r.report.Skipped() > 0)
            << r.error;
        EXPECT_TRUE(r.members.empty());
        return;
    }
    ASSERT_EQ(r.result, LogRunResult::Completed);
    EXPECT_TRUE(r.report.Eventful() || r.members.empty()) << c.message;
    EXPECT_EQ(r.report.Messages, static_cast<uint64_t>(std::accumulate(
                                     r.members.begin(), r.members.end(), 0,
                                     [](int n, const auto& m) { return n + m->SayCount; })));
}

const ErrorCase kErrors[] = {
    {InputFormat::Csv, "", "empty"},
    {InputFormat::Csv, "id,handle,body\n1,a,b\n",
     "line 1: cannot tell which column is which (missing: author)"},
    {InputFormat::Csv, "id,author,body\n1,a,b\n2,a\n", "line 3: 2 fields"},
    {InputFormat::Csv, "id,author,body\n1,a,\"open\n2,a,b\n", "line 2: a quoted field"},
    {InputFormat::Csv, "id,author,body\n1,a,b\n1,c,d\n", "line 3: the id 1 was used before"},
    {InputFormat::Csv, "id,author,body\n,a,b\n", "line 2: the id is empty"},
    {InputFormat::Csv, "id,author,size\n1,a,-3\n", "line 2: the size"},
    {InputFormat::Csv, "id,author,body\n1,a,\xFF\n", "not UTF-8"},
    {InputFormat::Csv, "id,author,size\n1,a,2000000000\n2,b,2000000000\n",
     "line 3: the messages' sizes add up to more than 2147483647"},
    {InputFormat::Chat, R"({"guild":{}})", "no \"messages\" array"},
    {InputFormat::Chat, R"({"messages":[{"id":"1","author":{"id":"a"}},{"id":"2","aut)",
     "message 2: the file ends inside"},
    {InputFormat::Chat, R"({"messages":[{"id":"1","author":{"id":"a"}} {"id":"2"}]})",
     "message 1: ',' or ']' expected"},
    {InputFormat::Chat, R"({"messages":[{"id":"1","content":"x"}]})",
     "message 1: the message has no author id"},
    {InputFormat::Chat, R"({"messages":[{"author":{"id":"a"}}]})",
     "message 1: the message has no id"},
    {InputFormat::Chat, R"({"messages":[3]})", "message 1: not an object"},
    // What follows the array is read too: a second document or garbage is damage.
    {InputFormat::Chat,
     R"({"messages":[{"id":"1","author":{"id":"a"}}]} {"messages":[{"id":"2","author":{"id":"b"}}]})",
     "byte 47: the file goes on after the end of its JSON document"},
    {InputFormat::Chat, R"({"messages":[{"id":"1","author":{"id":"a"}}],"n":1}garbage)",
     "the file goes on after the end of its JSON document"},
    {InputFormat::Chat, "{\"messages\":[]}\n\n]", "the file goes on after the end"},
    {InputFormat::Chat, R"({"messages":[{"id":"1","author":{"id":"a"}}],"n":})",
     "the top-level object: unexpected '}'"},
    {InputFormat::Chat, R"({"messages":[{"id":"1","author":{"id":"a"}}])",
     "after the \"messages\" array: ',' expected before the end of the file"},
    {InputFormat::Chat,
     R"({"messages":[{"id":"1","author":{"id":"a"},"x":)" + std::string(100000, '[') + "]}",
     "message 1: values nested more than 64 levels deep"},
    {InputFormat::Chat,
     R"({"messages":[{"id":"1","author":{"id":"a"},"content":"bad \q escape"}]})", "message 1:"},
    // A message the parser rejects is reported before a later one the file cuts short.
    {InputFormat::Chat,
     R"({"messages":[{"id":"1","author":{"id":"a"},"content":"bad \q"},{"id":"2","aut)",
     "message 1: "},
    // Past the first megabyte, messages keep their numbers.
    {InputFormat::Chat,
     R"({"messages":[)" + ChatMessage("1", "a", "A", std::string(600000, 'x')) + "," +
         ChatMessage("2", "a", "A", std::string(600000, 'x')) + "," +
         ChatMessage("3", "a", "A", std::string(600000, 'x')) + R"(,{"id":"4"}]})",
     "message 4: the message has no author id"},
    {InputFormat::Dat, "a<>b<>c<>d<>\nbroken line\n", "line 2: not a post line"},
    {InputFormat::Mbox, "Subject: x\n\nbody\n", "line 1: an mbox file starts"},
    {InputFormat::Mbox, "From a\nSubject: x\n\nbody\n", "line 1, message 1: no From address"},
    {InputFormat::Mbox,
     "From a\nFrom: a@b\n\nx\nFrom b\n\nFrom c Mon Jan  1 00:00:00 2024\nSubject: x\n\nbody\n",
     "line 7, message 2: no From address"},
    {InputFormat::Mbox, "From a\nSubject: x\n\nbody\n", "message 1: no From address"},
    {InputFormat::Mbox,
     "From a\nFrom: a@b\n\nx\n\nFrom b Mon Jan  1 00:00:00 2024\nX-Big: " +
         std::string(2 << 20, 'h') + "\n\nbody\n",
     "line 6, message 2: its header is larger than 1 MiB"},
};

INSTANTIATE_TEST_SUITE_P(Import, ImportErrors, ::testing::ValuesIn(kErrors));

// Replies that point nowhere sensible have one reading each: a message answering itself is a
// comment without a target, a cycle is two comments, and replies to a duplicated ID go to its
// first message while both messages count.
TEST(ImportReplies, SelfCycleAndDuplicateIds) {
    const std::string chat =
        R"({"messages":[)" + ChatMessage("1", "a", "A", "self", "1") + "," +
        ChatMessage("2", "b", "B", "bb", "3") + "," + ChatMessage("3", "c", "C", "ccc", "2") + "," +
        ChatMessage("4", "d", "D", "dddd") + "," + ChatMessage("4", "e", "E", "eeeee") + "," +
        ChatMessage("5", "a", "A", "x", "4") + "]}";
    const Imported r = Import(chat, InputFormat::Chat);
    ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
    const std::map<std::string, Stats> expected = {
        {"a", {"A", 2, 5, 0, 0, 0, 0, {{"d", {1, 1}}}}},
        {"b", {"B", 1, 2, 0, 0, 1, 3, {{"c", {1, 2}}}}},
        {"c", {"C", 1, 3, 0, 0, 1, 2, {{"b", {1, 3}}}}},
        {"d", {"D", 1, 4, 1, 4, 1, 1, {}}},
        {"e", {"E", 1, 5, 1, 5, 0, 0, {}}},
    };
    EXPECT_EQ(r.byIdentity, expected);
}

// Replies find their parents across an export too large to be read in one piece.
TEST(ImportChat, RepliesAcrossALargeExport) {
    const std::string big(600000, 'x');
    const std::string chat = R"({"messages":[)" + ChatMessage("1", "a", "A", big) + "," +
                             ChatMessage("2", "b", "B", big, "1") + "," +
                             ChatMessage("3", "c", "C", big, "2") + "," +
                             ChatMessage("4", "a", "A", "y", "3") + "]}";
    const Imported r = Import(chat, InputFormat::Chat);
    ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
    const std::map<std::string, Stats> expected = {
        {"a", {"A", 2, 600001, 1, 600000, 1, 600000, {{"c", {1, 1}}}}},
        {"b", {"B", 1, 600000, 0, 0, 1, 600000, {{"a", {1, 600000}}}}},
        {"c", {"C", 1, 600000, 0, 0, 1, 1, {{"b", {1, 600000}}}}},
    };
    EXPECT_EQ(r.byIdentity, expected);
}

// A long chain of replies, each to the message before it, between two authors.
TEST(ImportChat, LongReplyChain) {
    std::string chat = R"({"messages":[)" + ChatMessage("1", "a", "A", "x");
    for (int k = 2; k <= 20; ++k) {
        chat += "," + ChatMessage(std::to_string(k), k % 2 == 1 ? "a" : "b", k % 2 == 1 ? "A" : "B",
                                  "x", std::to_string(k - 1));
    }
    const Imported r = Import(chat + "]}", InputFormat::Chat);
    ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
    const std::map<std::string, Stats> expected = {
        {"a", {"A", 10, 10, 1, 1, 10, 10, {{"b", {9, 9}}}}},
        {"b", {"B", 10, 10, 0, 0, 9, 9, {{"a", {10, 10}}}}},
    };
    EXPECT_EQ(r.byIdentity, expected);
}

TEST(ImportMbox, EncodedNamesQuotingAndDecodedBodies) {
    const std::string mbox =
        // ISO-2022-JP encoded word: 佐藤.
        Mail("=?ISO-2022-JP?B?GyRCOjRGIxsoQg==?= <sato@x.org>", "1@x", "",
             ">From the start\n>>From quoted\nline\n") +
        "\n" +
        // Shift_JIS encoded word (鈴木), a base64 body "hello" and quoted-printable.
        Mail("=?Shift_JIS?B?l+mW2A==?= <suzuki@x.org>", "2@x",
             "In-Reply-To: <1@x>\nContent-Transfer-Encoding: base64\n", "aGVsbG8=\n") +
        "\n" +
        // A multipart message: only its plain text counts, not the attachment.
        Mail("Ann <ann@x.org>", "3@x",
             "References: <1@x> <2@x>\nMIME-Version: 1.0\n"
             "Content-Type: multipart/mixed; boundary=\"b\"\n",
             "--b\nContent-Type: text/plain\n\nabc\n--b\nContent-Type: application/octet-stream\n"
             "Content-Disposition: attachment; filename=a.bin\n\nxxxxxxxxxxxxxxxxxxxx\n--b--\n");
    // The same text in each transfer encoding and as the part of a multipart message.
    const std::string text = "Grüße, 日本\n>From here\n";
    const std::string parts = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n";
    const std::string encodings =
        Mail("e1@x.org", "e1", "Content-Type: text/plain; charset=utf-8\n", text) + "\n" +
        Mail("e2@x.org", "e2", "Content-Transfer-Encoding: base64\n",
             "R3LDvMOfZSwg5pel5pysCkZyb20gaGVyZQo=\n") +
        "\n" +
        Mail("e3@x.org", "e3", "Content-Transfer-Encoding: quoted-printable\n",
             "Gr=C3=BC=C3=9Fe, =E6=97=A5=E6=9C=AC\n>From here\n") +
        "\n" +
        Mail("e4@x.org", "e4", parts,
             "--b\nContent-Type: text/plain; charset=utf-8\n\n" + text + "\n--b--\n");
    const Imported e = Import(encodings, InputFormat::Mbox);
    ASSERT_EQ(e.result, LogRunResult::Completed) << e.error;
    for (const char* who : {"e1@x.org", "e2@x.org", "e3@x.org", "e4@x.org"}) {
        EXPECT_EQ(e.byIdentity.at(who).volume, 26) << who;
    }

    const Imported r = Import(mbox, InputFormat::Mbox);
    ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
    ASSERT_EQ(r.byIdentity.size(), 3u);
    const Stats& sato = r.byIdentity.at("sato@x.org");
    EXPECT_EQ(sato.handle, "佐藤");
    // ">From" and ">>From" lines lose one quote: "From the start\n>From quoted\nline\n".
    EXPECT_EQ(sato.volume, 33);
    const Stats& suzuki = r.byIdentity.at("suzuki@x.org");
    EXPECT_EQ(suzuki.handle, "鈴木");
    EXPECT_EQ(suzuki.volume, 5);
    EXPECT_EQ(suzuki.targets.at("sato@x.org").first, 1);
    const Stats& ann = r.byIdentity.at("ann@x.org");
    EXPECT_EQ(ann.targets.count("suzuki@x.org"), 1u); // the last References entry
    EXPECT_LE(ann.volume, 5);
    EXPECT_GE(ann.volume, 3);
}

// The header and the body are read in one pass over each message's lines: CRLF line ends, names
// in any case and with blanks before the colon, folded fields, lines that only start like a
// "From " line, quoted "From " lines at the start and the end of a body, a message ID longer
// than 64 bytes and one in the file's last bytes, read whole or in pieces on threads.
TEST(ImportMbox, HeaderAndBodyLinesInOnePass) {
    const std::string longId = std::string(60, 'a') + ".id@x.org"; // 69 bytes, a plain ID
    const std::string mbox =
        "From a\r\nFROM : Alice <alice@x.org>\r\nmessage-id:\t<" + longId +
        ">\r\n\r\n>From start\r\nbody\r\n>>From end\r\n\r\n"
        "From b Mon Jan  1 00:00:00 2024\nFrom: Bob\n <bob@x.org>\nMessage-ID: <2@x>\nIn-Reply-To: "
        "<" +
        longId +
        ">\n\nFromage\n>From\n>Fro\nF\n>\nFrom\n\n"
        "From c Mon Jan  1 00:00:00 2024\nfrom: Carol <carol@x.org>\nMessage-Id: <3@x>\n"
        "References: <1@x>\n <2@x>\nContent-Transfer-Encoding\t: BASE64\n\n"
        "aGVsbG8=\n\n"
        "From d Mon Jan  1 00:00:00 2024\nFrom: d@x.org\nMessage-ID: <4@x>\nIn-Reply-To: "
        "<3@x>\n\nxyz";
    // Alice's body is 31 bytes with two quoted lines, Bob's 28 bytes, Carol's base64 "hello".
    const std::map<std::string, Stats> expected = {
        {"alice@x.org", {"Alice", 1, 29, 1, 29, 1, 28, {}}},
        {"bob@x.org", {"Bob", 1, 28, 0, 0, 1, 5, {{"alice@x.org", {1, 28}}}}},
        {"carol@x.org", {"Carol", 1, 5, 0, 0, 1, 3, {{"bob@x.org", {1, 5}}}}},
        {"d@x.org", {"d", 1, 3, 0, 0, 0, 0, {{"carol@x.org", {1, 3}}}}},
    };
    for (const auto& [threads, piece] :
         {std::pair{1, size_t{0}}, {2, size_t{1}}, {3, size_t{90}}}) {
        const Imported r = ImportOnThreads(mbox, InputFormat::Mbox, threads, piece);
        ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
        EXPECT_EQ(r.byIdentity, expected) << threads << " threads, pieces of " << piece;
    }
}

// The lines are found in blocks of 16 and 64 bytes: wherever the blocks cut the header lines, the
// quoted lines, the next "From " line and the file's end, the reading is the same.
TEST(ImportMbox, LinesAtEveryPlaceOfTheBlocks) {
    for (size_t shift = 0; shift <= 80; ++shift) {
        const std::string subject = "Subject: " + std::string(shift, 's') + "\n";
        const std::string mbox = "From a\n" + subject + "From: a@x.org\nMessage-ID: <1@x>\n\n" +
                                 std::string(shift, 'x') +
                                 "\n>From q\n\nFrom b Mon Jan  1 00:00:00 2024\n" + subject +
                                 "From: b@x.org\nIn-Reply-To: <1@x>\n\n>From r\nF\n";
        const auto size = static_cast<int32_t>(shift) + 8;
        const std::map<std::string, Stats> expected = {
            {"a@x.org", {"a", 1, size, 1, size, 1, 8, {}}},
            {"b@x.org", {"b", 1, 8, 0, 0, 0, 0, {{"a@x.org", {1, 8}}}}},
        };
        const Imported r = Import(mbox, InputFormat::Mbox);
        ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
        EXPECT_EQ(r.byIdentity, expected) << "shifted by " << shift;
    }
}

// A "From " line separates messages only after an empty line and shaped as an envelope line
// (sender, date with time and year); any other, quoted or not, is a line of the message and
// counts in its size. Read whole and in pieces on threads, which are cut at separators only.
TEST(ImportMbox, FromLinesInBodiesStayInTheirMessage) {
    const std::string date = " Mon Jan  1 00:00:00 2024\n";
    struct Case {
        const char* name;
        std::string body; // of the first message, before the empty line that ends it
        int messages;
    };
    const Case cases[] = {
        {"mid-paragraph", "first line\nFrom here on, it is one message\n", 2},
        {"after an empty line, no envelope", "first\n\nFrom my point of view\nyes\n", 2},
        {"after an empty line, no date", "first\n\nFrom ann@x.org\nyes\n", 2},
        {"after an empty line, no year", "first\n\nFrom ann@x.org Mon Jan  1 00:00:00\nyes\n", 2},
        {"an envelope, not after an empty line", "first\nFrom ann@x.org" + date + "yes\n", 2},
        {"CRLF lines", "first\r\nFrom here\r\n", 2},
        {"an envelope after an empty line", "first\n\nFrom c@x.org" + date + "From: c@x.org\n\nc\n",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mbox = "From a@x.org" + date + "From: a@x.org\nMessage-ID: <1@x>\n\n" +
                                 c.body + "\nFrom b@x.org" + date +
                                 "From: b@x.org\nIn-Reply-To: <1@x>\n\nok\n";
        for (const auto& [threads, piece] :
             {std::pair{1, size_t{0}}, {2, size_t{1}}, {3, size_t{40}}}) {
            const Imported r = ImportOnThreads(mbox, InputFormat::Mbox, threads, piece);
            ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
            int messages = 0;
            for (const auto& [who, stats] : r.byIdentity) {
                messages += stats.say;
            }
            EXPECT_EQ(messages, c.messages) << threads << " threads";
            if (c.messages == 2) {
                EXPECT_EQ(r.byIdentity.at("a@x.org").volume, static_cast<int32_t>(c.body.size()));
                EXPECT_EQ(r.byIdentity.at("b@x.org").targets.count("a@x.org"), 1u);
            }
        }
    }
}

TEST(ImportDat, ShiftJisIdentitiesAnchorsAndEntities) {
    const std::string utf8 =
        "名無し<>sage<>2024/01/01(月) 00:00:00.00 ID:Abc<>本文 <br> &amp; &#x41;<>スレ\n"
        "</b>コテ ◆Trip1 <b><><>2024/01/01(月) 00:00:01.00<>"
        "<a href=\"../test/read.cgi/x/1/1\" target=\"_blank\">&gt;&gt;1</a> ＞＞2 >>1<>\n"
        "名無し<><>2024/01/01(月)<>&gt;&gt;2-3 &gt;&gt;1<>\n"
        "名無し<><>2024/01/01(月)<>>>0 >>999999999999<>\n";
    for (const std::string& content : {utf8, vdtest::Sjis(utf8)}) {
        const Imported r = Import(content, InputFormat::Dat);
        ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
        ASSERT_EQ(r.byIdentity.size(), 3u);
        const Stats& first = r.byIdentity.at("ID:Abc");
        // "本文 \n & A" in UTF-8: the line break and the entities decoded.
        EXPECT_EQ(first.volume, 12);
        EXPECT_EQ(first.commented, 1);
        const Stats& trip = r.byIdentity.at("◆Trip1");
        EXPECT_EQ(trip.handle, "コテ ◆Trip1");
        EXPECT_EQ(trip.targets.at("ID:Abc").first, 1);
        const Stats& anonymous = r.byIdentity.at("名無し");
        EXPECT_EQ(anonymous.say, 2);
        EXPECT_EQ(anonymous.root, 0); // both answer something, one of them nothing in the thread
        EXPECT_EQ(anonymous.targets.at("◆Trip1").first, 1);
    }
}

// A thread file in one encoding with lines of the other: each line valid in one and not in the
// other is read in that one, a line valid in both as the lines around it. Both mixes.
TEST(ImportDat, LinesOfTheOtherEncodingAreReadInTheirOwn) {
    const std::string sjisLine = vdtest::Sjis("名無し<>sage<>2024/01/01(月) ID:aaa<>本文<>スレ\n");
    // "太郎" in UTF-8 is no Shift-JIS: its last byte before "<" is a lead byte.
    const std::string utf8Line = "太郎<>sage<>2024/01/01(月) ID:bbb<>返事<>\n";
    // Half-width "ﾃｽ" in Shift-JIS (C3 BD) is also UTF-8 ("ý").
    const std::string both = "\xC3\xBD<>sage<>2024/01/01 ID:ccc<>ok<>\n";
    struct Case {
        const char* name;
        std::string content;
        std::map<std::string, std::string> handles; // identity -> handle
    };
    const Case cases[] = {
        {"UTF-8 line in a Shift-JIS file",
         sjisLine + both + utf8Line + sjisLine,
         {{"ID:aaa", "名無し"}, {"ID:bbb", "太郎"}, {"ID:ccc", "ﾃｽ"}}},
        {"Shift-JIS line in a UTF-8 file",
         utf8Line + both + sjisLine + utf8Line,
         {{"ID:aaa", "名無し"}, {"ID:bbb", "太郎"}, {"ID:ccc", "?"}}},
        {"a line both read, before the first that tells",
         both + sjisLine,
         {{"ID:aaa", "名無し"}, {"ID:ccc", "ﾃｽ"}}},
        {"only lines both read", both, {{"ID:ccc", "?"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported r = Import(c.content, InputFormat::Dat);
        ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
        std::map<std::string, std::string> handles;
        for (const auto& [identity, stats] : r.byIdentity) {
            handles[identity] = stats.handle;
        }
        // "ý" has no Shift-JIS form: the handle shows "？" for it.
        for (auto& [identity, handle] : handles) {
            handle = handle == "？" ? "?" : handle;
        }
        EXPECT_EQ(handles, c.handles);
    }
}

// An aborted import leaves nothing built, as a failed one does.
TEST(ImportRun, AbortLeavesTheListsAsTheyWere) {
    bool abort = false;
    int yields = 0;
    LogRunHooks hooks;
    hooks.abortFlag = &abort;
    hooks.yield = [&] { abort = ++yields == 2; };
    const Imported r = Import(kFormats[0].content, InputFormat::Csv, hooks);
    EXPECT_EQ(r.result, LogRunResult::Aborted);
    EXPECT_TRUE(r.members.empty());
    EXPECT_TRUE(r.identities.empty());
}

// CSV files as people have them: the roles of the columns come from their names, whatever else
// the file holds, with ",", ";" or TAB between the fields.
TEST(ImportCsvColumns, CommonHeadersAndSeparators) {
    const std::string stackExchange =
        "Id,PostTypeId,AcceptedAnswerId,ParentId,CreationDate,Score,ViewCount,Body,OwnerUserId,"
        "OwnerDisplayName,LastEditorUserId,LastEditorDisplayName,LastEditDate,LastActivityDate,"
        "Title,Tags,AnswerCount,CommentCount,FavoriteCount,ClosedDate,CommunityOwnedDate,"
        "ContentLicense\n"
        "1,1,,,2024-01-01,5,10,hello,alice,Alice,9,Ed,,,Q,<t>,1,0,0,,,CC BY-SA 4.0\n"
        "2,2,,1,2024-01-01,1,,yes,bob,Bob,,,,,,,,,,,,CC BY-SA 4.0\n"
        "3,2,,2,2024-01-01,0,,okay,alice,Alice,,,,,,,,,,,,CC BY-SA 4.0\n"
        "4,2,,zz,2024-01-01,0,,xyz,carol,,,,,,,,,,,,,CC BY-SA 4.0\n";
    const std::string cases[] = {
        stackExchange,
        "message_id,user,reply_to,text\n1,alice,,hello\n2,bob,1,yes\n3,alice,2,okay\n"
        "4,carol,zz,xyz\n",
        "番号,投稿者,名前,返信先,本文\n1,alice,Alice,,hello\n2,bob,Bob,1,yes\n3,alice,A,2,okay\n"
        "4,carol,,zz,xyz\n",
        "Message ID;User;Username;In-Reply-To ID;Text\n1;alice;Alice;;hello\n2;bob;Bob;1;yes\n"
        "3;alice;Alice;2;okay\n4;carol;;zz;xyz\n",
        "post_id\tuser_id\tname\tparent_"
        "id\tcontent\n1\talice\tAlice\t\thello\n2\tbob\tBob\t1\tyes\n"
        "3\talice\tAlice\t2\tokay\n4\tcarol\t\tzz\txyz\n",
    };
    const auto withoutHandles = [](std::map<std::string, Stats> m) {
        for (auto& [id, s] : m) {
            s.handle.clear();
        }
        return m;
    };
    for (const std::string& csv : cases) {
        SCOPED_TRACE(csv.substr(0, csv.find('\n')));
        EXPECT_EQ(DetectInputFormatOf(csv), InputFormat::Csv);
        const Imported r = Import(csv, InputFormat::Csv);
        ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
        EXPECT_EQ(withoutHandles(r.byIdentity), withoutHandles(kDiscussion));
    }
    EXPECT_EQ(Import(cases[0], InputFormat::Csv).byIdentity.at("alice").handle, "Alice");
}

// Where the names do not tell, the error lists the columns and how to name them; the override
// names them.
TEST(ImportCsvColumns, AmbiguousMissingAndOverride) {
    const std::string twoIds = "id,message_id,author,text\n1,m1,a,hello\n2,m2,b,yes\n";
    const Imported ambiguous = Import(twoIds, InputFormat::Csv);
    EXPECT_EQ(ambiguous.result, LogRunResult::Failed);
    for (const char* part :
         {"which is id (id or message_id)", "The columns are: id, message_id, author, text",
          "--csv-columns id=COL,author=COL"}) {
        EXPECT_NE(ambiguous.error.find(part), std::string::npos) << ambiguous.error;
    }
    const Imported chosen = Import(twoIds, InputFormat::Csv, {}, {"id=message_id"});
    ASSERT_EQ(chosen.result, LogRunResult::Completed) << chosen.error;
    EXPECT_EQ(chosen.byIdentity.size(), 2u);

    const std::string odd = "post,who,words,re\np1,a,hello,\np2,b,yes,p1\n";
    EXPECT_NE(Import(odd, InputFormat::Csv).error.find("missing: id, author, body or size"),
              std::string::npos);
    const Imported named =
        Import(odd, InputFormat::Csv, {}, {"id=post,author=who,body=words,parent=re"});
    ASSERT_EQ(named.result, LogRunResult::Completed) << named.error;
    EXPECT_EQ(named.byIdentity.at("b").targets.at("a").first, 1);
    EXPECT_NE(Import(odd, InputFormat::Csv, {}, {"id=nothing"}).error.find("no column nothing"),
              std::string::npos);
    EXPECT_NE(Import(odd, InputFormat::Csv, {}, {"who=post"}).error.find("ROLE=COLUMN"),
              std::string::npos);
}

// Rows of deleted accounts are one identity, so replies to them still count.
// Quoted values are read as their text: doubled quotes count once in a body's size, and an id
// or a parent with doubled quotes finds its message.
TEST(ImportCsvColumns, QuotedValuesWithDoubledQuotes) {
    const Imported r = Import("id,author,parent,body,note\n"
                              "\"m\"\"1\",a,,\"say \"\"hi\"\"\",\"x\"\"\"\"y\"\n"
                              "m2,b,\"m\"\"1\",\"two\nlines\",\n",
                              InputFormat::Csv);
    ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
    EXPECT_EQ(r.byIdentity.at("a").volume, 8); // say "hi"
    EXPECT_EQ(r.byIdentity.at("b").volume, 9); // two\nlines
    EXPECT_EQ(r.byIdentity.at("b").targets.at("a"), std::make_pair(1, 9));
}

// A record of a CSV file or a post line of a thread file over 32 MiB is refused with its line,
// as mail and chat messages are, whether the field is used or not, quoted or not; what lies past
// the bound is not searched. Records below it are read.
TEST(ImportBounds, RecordsOver32MiBAreRefusedWithTheirLine) {
    const std::string big(size_t{33} << 20, 'x');
    const std::string fine(size_t{1} << 20, 'x');
    struct Case {
        const char* name;
        InputFormat format;
        std::string content;
        const char* message; // empty when the file is read
    };
    const Case cases[] = {
        {"quoted, unused column", InputFormat::Csv,
         "id,author,body,note\n1,a,x,y\n2,b,y,\"" + big + "\"\n",
         "line 3: the record is larger than 32 MiB"},
        {"quoted, never closed", InputFormat::Csv, "id,author,body\n1,a,\"" + big,
         "line 2: the record is larger than 32 MiB"},
        {"unquoted body", InputFormat::Csv, "id,author,body\n1,a,x\n2,b," + big + "\n",
         "line 3: the record is larger than 32 MiB"},
        {"1 MiB fields", InputFormat::Csv,
         "id,author,body,note\n1,a," + fine + ",\"" + fine + "\"\n", ""},
        {"thread file", InputFormat::Dat, "a<>b<>c ID:x<>d<>\na<>b<>c ID:y<>" + big + "<>\n",
         "line 2: larger than 32 MiB"},
        {"thread file, 1 MiB post", InputFormat::Dat, "a<>b<>c ID:x<>" + fine + "<>\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported r = ImportStrict(c.content, c.format);
        if (*c.message == '\0') {
            EXPECT_EQ(r.result, LogRunResult::Completed) << r.error;
            EXPECT_EQ(r.members.at(0)->SayVolume, int32_t{1} << 20);
            continue;
        }
        EXPECT_EQ(r.result, LogRunResult::Failed);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        // Leniently, the reading stops there keeping what it read, unless it read nothing.
        const Imported lenient = Import(c.content, c.format);
        if (lenient.result == LogRunResult::Failed) {
            EXPECT_NE(lenient.error.find(c.message), std::string::npos) << lenient.error;
        } else {
            ASSERT_EQ(lenient.report.Stops.size(), 1u);
            EXPECT_EQ(lenient.report.Messages, 1u);
            EXPECT_NE(lenient.report.Stops[0].Text.find(c.message), std::string::npos)
                << lenient.report.Stops[0].Text;
        }
    }
}

TEST(ImportCsvColumns, RowsWithoutAnAuthor) {
    const Imported r = Import("id,author,body\n1,,gone\n2,b,yes\n3,,also\n", InputFormat::Csv);
    ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
    EXPECT_EQ(r.byIdentity.at("(no author)").say, 2);
    const Imported replies =
        Import("id,author,parent,body\n1,,,gone\n2,b,1,yes\n", InputFormat::Csv);
    EXPECT_EQ(replies.byIdentity.at("b").targets.at("(no author)").first, 1);
}

// The guess the window shows: each column's role by its name, the first of two claimants taking
// the role, and the first rows; the override of a chosen mapping imports the file.
TEST(ImportCsvColumns, GuessPreviewAndOverrideOfAMapping) {
    struct Case {
        std::string csv;
        std::vector<int> roles;
        bool certain;
        size_t previewRows;
    };
    const Case cases[] = {
        {"message_id,user,reply_to,text\n1,a,,hi\n2,b,1,yo\n", {0, 1, 3, 4}, true, 2},
        {"\xEF\xBB\xBFid;message_id;author;text\n1;m1;a;\"x;\n\"\"y\"\"\"\n2;m2;b;z\n",
         {0, -1, 1, 4},
         false,
         2},
        {"post,who,words\np1,a,hello\n\np2,b,yes\np3,c,!\n", {-1, -1, -1}, false, 2},
        {"id,author,body\n1,a,\"not closed\n", {0, 1, 4}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        vdtest::TempDir dir;
        const std::string path = dir.File("in.csv");
        vdtest::WriteFile(path, c.csv);
        const CsvColumnGuess guess = GuessCsvColumns(path, 2);
        EXPECT_EQ(guess.Roles, c.roles);
        EXPECT_EQ(guess.Certain, c.certain);
        EXPECT_EQ(guess.Preview.size(), c.previewRows);
    }
    vdtest::TempDir dir;
    const std::string path = dir.File("q.csv");
    vdtest::WriteFile(path, "id,message_id,author,text\n1,m1,a,\"x,\"\"y\"\"\"\n");
    EXPECT_EQ(GuessCsvColumns(path, 5).Preview.at(0).at(3), "x,\"y\"");
    EXPECT_EQ(CsvColumnsOverride({"id", "message_id", "author", "text"}, {-1, 0, 1, 4}),
              "id=message_id,author=author,handle=,parent=,body=text,size=");
    // Columns left out are left out even where their names claim a role twice.
    const Imported noParent = Import(
        "id,author,parent,reply_to,text\n1,a,,,x\n2,b,1,1,y\n", InputFormat::Csv, {},
        {CsvColumnsOverride({"id", "author", "parent", "reply_to", "text"}, {0, 1, -1, -1, 4})});
    ASSERT_EQ(noParent.result, LogRunResult::Completed) << noParent.error;
    EXPECT_TRUE(noParent.byIdentity.at("b").targets.empty());
    const std::string twoIds = "id,message_id,author,text\n1,m1,a,hello\n2,m2,b,yes\n";
    const Imported chosen =
        Import(twoIds, InputFormat::Csv, {},
               {CsvColumnsOverride({"id", "message_id", "author", "text"}, {-1, 0, 1, 4})});
    EXPECT_EQ(chosen.result, LogRunResult::Completed) << chosen.error;

    vdtest::WriteFile(path, std::string(300 << 10, 'a'));
    EXPECT_THROW(GuessCsvColumns(path, 5), ImportError);
    vdtest::WriteFile(path, "");
    EXPECT_THROW(GuessCsvColumns(path, 5), ImportError);
}

namespace {

// Everything an import gives, as text: its result and error, the identities, and each member
// with its statistics and comment targets.
std::string Outcome(std::string_view content, InputFormat format, int threads, size_t pieceBytes,
                    bool strict = false) {
    const Imported r = ImportOnThreads(content, format, threads, pieceBytes, strict);
    std::ostringstream out;
    // The error without the path of the temporary file.
    out << static_cast<int>(r.result) << " "
        << r.error.substr(std::min(r.error.size(), r.error.find("input"))) << "\n";
    // The report, without the file.
    out << "read " << r.report.Messages;
    for (size_t i = 0; i < kImportIssueCount; ++i) {
        out << " " << r.report.Counts[i];
    }
    out << "\n";
    for (const auto* cases : {&r.report.Cases, &r.report.Stops}) {
        for (const ImportCase& c : *cases) {
            out << ImportIssueName(c.Issue) << " " << c.Message << " @" << c.Offset << " " << c.Text
                << "\n";
        }
    }
    for (const auto& i : r.identities) {
        out << i.Source << "\t" << i.ID << "\t" << i.Handle << "\n";
    }
    for (const auto& m : r.members) {
        out << m->ID << " " << m->Handle << " " << m->SayCount << "/" << m->SayVolume << " "
            << m->RootSayCount << "/" << m->RootSayVolume << " " << m->CommentedCount << "/"
            << m->CommentedVolume;
        for (const auto& t : m->SayList) {
            out << " " << t.ID << ":" << t.SayCount << "/" << t.SayVolume;
        }
        out << "\n";
    }
    return out.str();
}

std::string Generated(tools::ImportGenFormat format, int64_t messages) {
    return vdtest::GeneratedImport(format, messages, 7, 9);
}

// The generated chat export with a message put in before its closing "]}".
std::string ChatWith(const std::string& chat, const std::string& message) {
    const size_t end = chat.rfind(']');
    return chat.substr(0, end) + "," + message + chat.substr(end);
}

} // namespace

// A large archive or export is read in pieces on several threads; whatever the threads and the
// size of the pieces, the members, IDs, handles and statistics are those of one reading, and an
// error names the same message. The cases include a text inside a message that looks like the
// start of one, replies to later and duplicated IDs, and errors far into the file.
TEST(ImportThreads, PiecesOnThreadsGiveTheResultOfOneReading) {
    using tools::ImportGenFormat;
    const std::string chat = Generated(ImportGenFormat::Chat, 300);
    const std::string mbox = Generated(ImportGenFormat::Mbox, 300);
    const size_t mid = chat.size() / 2;
    const size_t chatSplit = chat.find(",\n", mid) + 1;
    const size_t mboxSplit = mbox.find("\nFrom ", mbox.size() / 2) + 1;
    struct Case {
        InputFormat format;
        std::string content;
        bool fails;
    };
    std::vector<Case> cases = {
        {InputFormat::Chat, chat, false},
        // Texts that look like the start of a message, with a ',' and a '}' before them.
        {InputFormat::Chat,
         chat.substr(0, chatSplit) + ChatMessage("x1", "q", "Q", "a}, {") + "," +
             ChatMessage("x2", "q", "Q", "b}, {", "x1") + "," + chat.substr(chatSplit),
         false},
        // A reply to a later message, a duplicated ID and a message answering itself.
        {InputFormat::Chat,
         ChatWith(ChatWith(ChatWith(chat, ChatMessage("y1", "r", "R", "fwd", "y2")),
                           ChatMessage("y2", "s", "S", "dup", "y2")),
                  ChatMessage("5", "s", "S", "dup again", "y1")),
         false},
        // An error in the middle, and one at the end.
        {InputFormat::Chat,
         chat.substr(0, chatSplit) + R"({"id":"z","content":"no author"},)" +
             chat.substr(chatSplit),
         true},
        {InputFormat::Chat, chat.substr(0, chat.rfind(']')), true},
        {InputFormat::Mbox, mbox, false},
        {InputFormat::Mbox,
         mbox.substr(0, mboxSplit) +
             "From x Mon Jan  1 00:00:00 2024\nSubject: no sender\n\nbody\n\n" +
             mbox.substr(mboxSplit),
         true},
        {InputFormat::Mbox,
         mbox + Mail("late@x.org", "late@x", "In-Reply-To: <1.list@example.org>\n", "late"), false},
    };
    for (const ErrorCase& e : kErrors) {
        if (e.format == InputFormat::Chat || e.format == InputFormat::Mbox) {
            cases.push_back({e.format, e.content, true});
        }
    }
    for (const Case& c : cases) {
        // Strictly, an issue fails the import; leniently it is reported, and the report is the
        // same whatever the pieces.
        for (const bool strict : {true, false}) {
            const std::string serial = Outcome(c.content, c.format, 1, 0, strict);
            if (strict) {
                EXPECT_EQ(serial.rfind(c.fails ? "2 " : "0 ", 0), 0u)
                    << "case " << (&c - cases.data()) << ": " << serial.substr(0, 200);
            }
            for (const int threads : {2, 5}) {
                for (const size_t piece : {size_t{1}, size_t{300}, size_t{4000}}) {
                    EXPECT_EQ(Outcome(c.content, c.format, threads, piece, strict), serial)
                        << InputFormatName(c.format) << " case " << (&c - cases.data()) << ", "
                        << threads << " threads, pieces of " << piece << (strict ? ", strict" : "");
                }
            }
        }
    }
}

// An abort while the pieces are being read stops the threads and leaves nothing built.
TEST(ImportThreads, AbortWhileReadingPieces) {
    for (const auto format : {tools::ImportGenFormat::Mbox, tools::ImportGenFormat::Chat}) {
        bool abort = false;
        int yields = 0;
        LogRunHooks hooks;
        hooks.abortFlag = &abort;
        hooks.yield = [&] { abort = ++yields == 3; };
        ImportOptions options;
        options.Threads = 3;
        options.PieceBytes = 200;
        const Imported r =
            Import(Generated(format, 200),
                   format == tools::ImportGenFormat::Mbox ? InputFormat::Mbox : InputFormat::Chat,
                   hooks, options);
        EXPECT_EQ(r.result, LogRunResult::Aborted);
        EXPECT_EQ(yields, 3);
        EXPECT_TRUE(r.members.empty());
        EXPECT_TRUE(r.identities.empty());
    }
}

// A file that shrinks, grows or is rewritten while it is read fails whole with that reason, on
// one thread and on several, and the lists stay as they were; the change is made from the run's
// yield, after the first messages have been taken. A file cut short under the reader's mapping
// would otherwise end the process with SIGBUS. ThreadSanitizer takes the zeros mapped in place
// of the lost pages for a write racing with the other readers' reads of those pages (which read
// what no file holds, by design, in a run that fails): under it, files are cut short on one
// thread only.
TEST(ImportChangedFile, ShrinkGrowOrRewriteWhileReadingFails) {
    using tools::ImportGenFormat;
    struct Change {
        const char* name;
        std::function<void(const std::string&)> apply;
        const char* message;
        bool cutShort = false;
    };
    const Change changes[] = {
        {"cut to nothing", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); },
         "while it was read", true},
        {"cut to its first bytes",
         [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 100), 0); },
         "while it was read", true},
        {"grown",
         [](const std::string& p) {
             std::ofstream(p, std::ios::app | std::ios::binary) << "more\n";
         },
         "changed while it was read (from "},
        {"rewritten in place",
         [](const std::string& p) {
             const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         },
         "changed while it was read"},
    };
    const std::pair<ImportGenFormat, InputFormat> formats[] = {
        {ImportGenFormat::Mbox, InputFormat::Mbox},
        {ImportGenFormat::Chat, InputFormat::Chat},
        {ImportGenFormat::Dat, InputFormat::Dat},
        {ImportGenFormat::Csv, InputFormat::Csv},
    };
    for (const auto& [gen, format] : formats) {
        const std::string content = Generated(gen, 2000);
        for (const Change& change : changes) {
            for (const int threads : {1, 3}) {
                if (vdtest::kThreadSanitizer && change.cutShort && threads > 1) {
                    continue;
                }
                SCOPED_TRACE(std::string(InputFormatName(format)) + ", " + change.name + ", " +
                             std::to_string(threads) + " threads");
                vdtest::TempDir dir;
                const std::string path = dir.File("input");
                vdtest::WriteFile(path, content);
                int yields = 0;
                LogRunHooks hooks;
                hooks.yield = [&] {
                    if (++yields == 2) {
                        change.apply(path);
                    }
                };
                ImportOptions options;
                options.Threads = threads;
                options.PieceBytes = 4000;
                MemberList members;
                members.push_back(std::make_unique<Member>());
                const Member* before = members[0].get();
                ArticleList articles;
                std::vector<ImportIdentity> identities;
                std::string error;
                EXPECT_EQ(
                    RunImport(path, format, members, articles, identities, hooks, &error, options),
                    LogRunResult::Failed);
                EXPECT_GE(yields, 2);
                EXPECT_NE(error.find(change.message), std::string::npos) << error;
                ASSERT_EQ(members.size(), 1u);
                EXPECT_EQ(members[0].get(), before);
            }
        }
    }
}

// The guard of the readers' mappings takes only their own pages: a bus error anywhere else still
// ends the process as it would without it.
TEST(ImportChangedFileDeathTest, BusErrorsElsewhereStillEndTheProcess) {
    EXPECT_EXIT(
        {
            Import("id,author,body\n1,a,x\n", InputFormat::Csv);
            std::raise(SIGBUS);
        },
        // Killed by the signal; under a sanitizer, its report ends the process instead (with an
        // exit code, or by SIGABRT with abort_on_error).
        [](int status) {
            return vdtest::kAddressSanitizer || vdtest::kThreadSanitizer
                       ? WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                       : WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
        },
        "");
}

namespace {

// One message of an archive: its envelope sender, its header lines and body.
std::string Envelope(std::string_view sender, std::string_view headers, std::string_view body) {
    return "From " + std::string(sender) + " Mon Jan  1 00:00:00 2024\n" + std::string(headers) +
           "\n" + std::string(body) + "\n\n";
}

struct LenientCase {
    const char* name;
    InputFormat format;
    std::string content;
    std::map<ImportIssue, uint64_t> counts; // the issues noted, leniently
    uint64_t messages;                      // the messages read, leniently
    std::string strictMessage;              // a part of the strict failure; empty: it completes
    std::map<std::string, std::string> handles = {}; // identity -> handle (UTF-8), leniently
};

std::string Chat(const std::vector<std::string>& items) {
    std::string text = R"({"messages":[)";
    for (size_t i = 0; i < items.size(); ++i) {
        text += (i > 0 ? "," : "") + items[i];
    }
    return text + "]}";
}

} // namespace

// The leniency table: each reason a message is skipped or read by a fallback, the order of the
// mail sender's fallbacks, damage that ends a reading keeping what was read, and the strict
// reading that fails at the first of them.
TEST(ImportLenient, EachReasonFallbackOrderAndStrictMode) {
    const std::string hello =
        Envelope("ann@x.org", "From: Ann <ann@x.org>\nMessage-ID: <1@x>", "hi");
    const std::string bigHeader = "X-Big: " + std::string(size_t{2} << 20, 'h');
    const LenientCase cases[] = {
        {"From: missing, Sender: taken",
         InputFormat::Mbox,
         hello + Envelope("env@x.org", "Sender: Sam <SAM@x.org>\nReply-To: r@x.org", "b"),
         {{ImportIssue::SenderField, 1}},
         2,
         "line 6, message 2: no From address",
         {{"sam@x.org", "Sam"}}},
        {"no mailbox in From: or Sender:, Reply-To: taken",
         InputFormat::Mbox,
         hello + Envelope("env@x.org",
                          "From: undisclosed-recipients:;\nSender: list:;\nReply-To: Rae "
                          "<rae@x.org>",
                          "b"),
         {{ImportIssue::ReplyTo, 1}},
         2,
         "message 2: no From address",
         {{"rae@x.org", "Rae"}}},
        {"the separator's sender, case-folded",
         InputFormat::Mbox,
         hello + Envelope("Env@X.ORG", "Subject: none", "b"),
         {{ImportIssue::Separator, 1}},
         2,
         "message 2: no From address",
         {{"env@x.org", "Env"}}},
        {"no sender anywhere: skipped",
         InputFormat::Mbox,
         "From \nSubject: none\n\nbody\n\n" + hello,
         {{ImportIssue::NoSender, 1}},
         1,
         "line 1, message 1: no From address"},
        {"a malformed encoded word stays as it stands",
         InputFormat::Mbox,
         hello + Envelope("b@x.org", "From: =?UTF-8?B?5L2Q6Jek <b@x.org>", "b"),
         {{ImportIssue::RawEncodedWord, 1}},
         2,
         "",
         {{"b@x.org", "=?UTF-8?B?5L2Q6J"}}},
        {"an unknown charset is read as Latin-1",
         InputFormat::Mbox,
         hello + Envelope("b@x.org", "From: =?x-unknown?Q?a=D7b?= <b@x.org>", "b"),
         {{ImportIssue::UnknownCharset, 1}},
         2,
         "",
         {{"b@x.org", "a×b"}}},
        {"a header over 1 MiB",
         InputFormat::Mbox,
         hello + Envelope("b@x.org", "From: b@x.org\n" + bigHeader, "b") + hello,
         {{ImportIssue::TooLarge, 1}},
         2,
         "message 2: its header is larger than 1 MiB"},
        {"chat: no id, no author, not an object, not JSON",
         InputFormat::Chat,
         Chat({ChatMessage("1", "a", "A", "x"), R"({"content":"x","author":{"id":"b"}})",
               R"({"id":"3","content":"x"})", "17", R"({"id":"5","content":"bad \q"})",
               ChatMessage("6", "a", "A", "y", "1")}),
         {{ImportIssue::NoId, 1}, {ImportIssue::NoSender, 1}, {ImportIssue::NotAnObject, 2}},
         2,
         "message 2: the message has no id"},
        {"chat: damage ends the reading, keeping what was read",
         InputFormat::Chat,
         R"({"messages":[)" + ChatMessage("1", "a", "A", "x") + "," +
             ChatMessage("2", "b", "B", "y") + R"(,{"id":"3","aut)",
         {{ImportIssue::Damage, 1}},
         2,
         "message 3: the file ends inside"},
        {"chat: damage after the messages",
         InputFormat::Chat,
         Chat({ChatMessage("1", "a", "A", "x")}) + " trailing",
         {{ImportIssue::Damage, 1}},
         1,
         "the file goes on after the end of its JSON document"},
        {"thread file: a line that is no post",
         InputFormat::Dat,
         "a<>b<>2024/01/01 00:00:00 ID:x<>d<>\nnot a post\na<>b<>2024/01/01 00:00:01 "
         "ID:y<>&gt;&gt;1<>\n\n",
         {{ImportIssue::NotAPost, 1}},
         2,
         "line 2: not a post line"},
        {"CSV: fields, id, duplicate, size, UTF-8",
         InputFormat::Csv,
         "id,author,size\n1,a,3\n2,b\n,c,4\n1,d,5\n5,e,x\n6,f,\xFF\n7,g,9\n",
         {{ImportIssue::FieldCount, 1},
          {ImportIssue::NoId, 1},
          {ImportIssue::DuplicateId, 1},
          {ImportIssue::BadSize, 1},
          {ImportIssue::NotUtf8, 1}},
         2,
         "line 3: 2 fields, the header has 3"},
        {"CSV: an unclosed quote ends the reading",
         InputFormat::Csv,
         "id,author,body\n1,a,x\n2,b,\"open\n3,c,y\n",
         {{ImportIssue::Damage, 1}},
         1,
         "line 3: a quoted field is not closed"},
    };
    for (const LenientCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported r = Import(c.content, c.format);
        ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
        std::map<ImportIssue, uint64_t> counts;
        for (size_t i = 0; i < kImportIssueCount; ++i) {
            if (r.report.Counts[i] != 0) {
                counts[static_cast<ImportIssue>(i)] = r.report.Counts[i];
            }
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(r.report.Messages, c.messages);
        EXPECT_TRUE(r.report.Eventful());
        for (const auto& [identity, handle] : c.handles) {
            ASSERT_EQ(r.byIdentity.count(identity), 1u) << identity;
            EXPECT_EQ(r.byIdentity.at(identity).handle, handle);
        }
        // Every case is in the report with its message and where it starts.
        uint64_t noted = 0;
        for (const auto& [issue, n] : c.counts) {
            noted += n;
        }
        ASSERT_EQ(r.report.Cases.size(), noted);
        for (const ImportCase& k : r.report.Cases) {
            // Damage after the last message is at none.
            EXPECT_GE(k.Message, k.Issue == ImportIssue::Damage ? 0u : 1u);
            EXPECT_LT(k.Offset, c.content.size());
            EXPECT_FALSE(k.Text.empty());
        }
        const Imported strict = ImportStrict(c.content, c.format);
        if (c.strictMessage.empty()) {
            EXPECT_EQ(strict.result, LogRunResult::Completed) << strict.error;
            EXPECT_EQ(strict.report.Messages, c.messages);
        } else {
            EXPECT_EQ(strict.result, LogRunResult::Failed);
            EXPECT_NE(strict.error.find(c.strictMessage), std::string::npos) << strict.error;
        }
    }
}

// The report's offsets and numbers: the cases name their message and where it starts, the
// summary line counts by reason, and the JSON report holds both.
TEST(ImportLenient, ReportSummaryAndJson) {
    const std::string first = Envelope("a@x.org", "From: a@x.org\nMessage-ID: <1@x>", "one");
    const std::string second = Envelope("b@x.org", "Subject: no From", "two");
    const std::string third = Envelope("", "Subject: nothing", "three");
    const Imported r = Import(first + second + third + first, InputFormat::Mbox);
    ASSERT_EQ(r.result, LogRunResult::Completed) << r.error;
    ASSERT_EQ(r.report.Cases.size(), 2u);
    EXPECT_EQ(r.report.Cases[0].Issue, ImportIssue::Separator);
    EXPECT_EQ(r.report.Cases[0].Message, 2u);
    EXPECT_EQ(r.report.Cases[0].Offset, first.size());
    EXPECT_EQ(r.report.Cases[1].Issue, ImportIssue::NoSender);
    EXPECT_EQ(r.report.Cases[1].Message, 3u);
    EXPECT_EQ(r.report.Cases[1].Offset, first.size() + second.size());
    EXPECT_EQ(ImportReportSummary(r.report),
              "read 3 messages; skipped 1 (1 without a sender); 1 sender taken from the "
              "separator line");
    const std::string json = ImportReportJson(r.report);
    EXPECT_NE(json.find(R"("messages": 3,)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("counts": {"no-sender": 1, "sender-from-separator": 1})"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("kind": "skip")"), std::string::npos) << json;

    ImportReport many;
    many.Messages = 12345;
    for (int i = 0; i < 150; ++i) {
        many.Add({i % 3 == 0 ? ImportIssue::NoId : ImportIssue::NoSender, "f", 1, 0, "x"});
    }
    for (int i = 0; i < 5; ++i) {
        many.Add({ImportIssue::Separator, "f\xFF\"", 1, 0, "x"});
    }
    EXPECT_EQ(many.Cases.size(), ImportReport::kMaxCases);
    EXPECT_EQ(ImportReportSummary(many),
              "read 12,345 messages; skipped 150 (100 without a sender, 50 "
              "without an id); 5 senders taken from the separator line");
    // Damage in very many inputs of one run: the first stops are kept and named, the rest
    // counted, in the report and in its one line.
    ImportReport damaged;
    damaged.Messages = 2;
    for (int i = 0; i < 1000; ++i) {
        damaged.Add({ImportIssue::Damage, "in" + std::to_string(i), 0, 0, "cut off"});
    }
    ImportReport merged;
    merged.Merge(damaged);
    for (const ImportReport* each : {&damaged, &merged}) {
        EXPECT_EQ(each->Stops.size(), ImportReport::kMaxCases);
        EXPECT_EQ(each->Count(ImportIssue::Damage), 1000u);
        EXPECT_EQ(ImportReportSummary(*each),
                  "read 2 messages; the reading of in0 stopped at damage: cut off; the reading of "
                  "in1 stopped at damage: cut off; the reading of in2 stopped at damage: cut off; "
                  "997 more readings stopped at damage");
    }
    ImportReport clean;
    clean.Messages = 1;
    EXPECT_FALSE(clean.Eventful());
    EXPECT_EQ(ImportReportSummary(clean), "read 1 message");
}

// An empty file of any format holds no message: the import completes with none (the session
// refuses it as nothing found).
TEST(ImportLenient, EmptyFilesHoldNoMessage) {
    for (const InputFormat format : {InputFormat::Mbox, InputFormat::Pipermail, InputFormat::Chat,
                                     InputFormat::Dat, InputFormat::Csv}) {
        for (const std::string content : {"", "\n \n"}) {
            const Imported r = Import(content, format);
            EXPECT_EQ(r.result, LogRunResult::Completed) << InputFormatName(format) << r.error;
            EXPECT_TRUE(r.members.empty());
            EXPECT_EQ(r.report.Messages, 0u);
        }
    }
}

namespace {

// One month of a Mailman 2 archive's text form: addresses with " at " for '@'.
std::string PipermailMessage(std::string_view user, std::string_view domain, std::string_view name,
                             std::string_view id, std::string_view headers, std::string_view body) {
    return "From " + std::string(user) + " at " + std::string(domain) +
           "  Mon Jan  1 00:00:00 2024\nFrom: " + std::string(user) + " at " + std::string(domain) +
           " (" + std::string(name) + ")\nDate: Mon, 1 Jan 2024\n" + "Subject: [list] x\n" +
           std::string(headers) + "Message-ID: <" + std::string(id) + ">\n\n" + std::string(body) +
           "\n\n";
}

} // namespace

// Mailman 2 ("pipermail") text archives are told by their separator line; their addresses are
// the same identities as in a plain mbox, and months read together answer each other.
TEST(ImportPipermail, DetectionIdentitiesAndRepliesAcrossMonths) {
    const std::string january =
        PipermailMessage("Ann.Lee", "Example.ORG", "Ann Lee", "1@x", "", "hello") +
        PipermailMessage("bob", "example.org", "=?utf-8?q?B=C3=B6b?=", "2@x",
                         "In-Reply-To: <1@x>\n", "yes");
    const std::string february =
        PipermailMessage("ann.lee", "example.org", "Ann Lee", "3@x",
                         "In-Reply-To: <2@x>\nReferences: <1@x> <2@x>\n", "okay");
    const InputDetection d = DetectInputOf(january);
    EXPECT_TRUE(d.Recognised);
    EXPECT_EQ(d.Format, InputFormat::Pipermail);
    EXPECT_EQ(InputFormatFromName("pipermail"), InputFormat::Pipermail);
    EXPECT_EQ(InputFormatName(InputFormat::Pipermail), "pipermail");
    EXPECT_EQ(DetectInputFormatOf(Mail("a@x.org", "1@x", "", "b")), InputFormat::Mbox);
    EXPECT_EQ(DetectInputFormatOf("From a at b\n"), InputFormat::Mbox);

    const Imported months = Import(january + february, InputFormat::Pipermail);
    ASSERT_EQ(months.result, LogRunResult::Completed) << months.error;
    EXPECT_FALSE(months.report.Eventful());
    const std::map<std::string, Stats> expected = {
        // Each body with its line feed: 6, 4 and 5 bytes.
        {"ann.lee@example.org", {"Ann Lee", 2, 11, 1, 6, 1, 4, {{"bob@example.org", {1, 5}}}}},
        {"bob@example.org", {"Böb", 1, 4, 0, 0, 1, 5, {{"ann.lee@example.org", {1, 4}}}}},
    };
    // "Böb" has no Shift-JIS "ö".
    std::map<std::string, Stats> got = months.byIdentity;
    got["bob@example.org"].handle = expected.at("bob@example.org").handle;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(months.byIdentity.at("bob@example.org").handle, "B？b");

    // The same people in a plain mbox are the same identities and member IDs.
    const std::string plain = Mail("Ann Lee <ann.lee@example.org>", "1@x", "", "hello\n") + "\n" +
                              Mail("bob@EXAMPLE.org", "2@x", "In-Reply-To: <1@x>\n", "yes\n") +
                              "\n" +
                              Mail("ann.lee@example.org", "3@x", "In-Reply-To: <2@x>\n", "okay\n");
    const Imported mbox = Import(plain, InputFormat::Mbox);
    ASSERT_EQ(mbox.result, LogRunResult::Completed) << mbox.error;
    ASSERT_EQ(mbox.identities.size(), months.identities.size());
    for (size_t i = 0; i < mbox.identities.size(); ++i) {
        EXPECT_EQ(mbox.identities[i].Source, months.identities[i].Source);
        EXPECT_EQ(mbox.identities[i].ID, months.identities[i].ID);
    }

    // Without a From: field, the separator line's hidden address is the sender.
    const std::string bare = "From carol at example.org  Mon Jan  1 00:00:00 2024\n"
                             "Subject: x\nMessage-ID: <9@x>\n\nbody\n";
    const Imported fallback = Import(january + bare, InputFormat::Pipermail);
    ASSERT_EQ(fallback.result, LogRunResult::Completed) << fallback.error;
    EXPECT_EQ(fallback.report.Count(ImportIssue::Separator), 1u);
    EXPECT_EQ(fallback.byIdentity.count("carol@example.org"), 1u);

    // Read on threads in pieces, the result is that of one reading.
    const std::string year = [&] {
        std::string text;
        for (int i = 0; i < 200; ++i) {
            text += PipermailMessage(
                "u" + std::to_string(i % 7), "example.org", "U", std::to_string(i) + "@x",
                i > 0 ? "In-Reply-To: <" + std::to_string(i / 2) + "@x>\n" : std::string(),
                "body " + std::to_string(i));
        }
        return text;
    }();
    const std::string serial = Outcome(year, InputFormat::Pipermail, 1, 0);
    EXPECT_EQ(serial.rfind("0 ", 0), 0u) << serial.substr(0, 200);
    EXPECT_EQ(Outcome(year, InputFormat::Pipermail, 3, 500), serial);
}

// Telegram Desktop and Slack workspace exports: the styles of their message objects, chats and
// channels as channels of the discussion, the channels each identity wrote in, the choice of
// channels, and the readers held to a plain counting of generated exports.
#include "ArchiveFiles.h"
#include "ImportGen.h"
#include "SjisText.h"
#include "import/Import.h"
#include "import/ImportSink.h"
#include "import/JsonScan.h"

#include <gtest/gtest.h>

#include <simdjson.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

using namespace veldramor;

namespace {

// What one identity became.
struct Got {
    // Members hold the handle as HandleToSjis gives it, so it is turned back into UTF-8 for
    // comparison. say, volume, root and commented copy SayCount, SayVolume, RootSayCount and
    // CommentedCount.
    std::string handle; // UTF-8
    int32_t say = 0, volume = 0, root = 0, commented = 0;
    // Keyed by the target's identity as the export names it, not by member ID.
    std::map<std::string, int32_t> targets; // comments by target identity
    std::vector<std::string> channels;
    // The defaulted comparison lets EXPECT_EQ compare whole maps of Got.
    bool operator==(const Got&) const = default;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a Got in failure
// messages.
void PrintTo(const Got& m, std::ostream* os) {
    *os << m.handle << " " << m.say << "/" << m.volume << " root " << m.root << " commented "
        << m.commented << " targets";
    for (const auto& [who, n] : m.targets) {
        *os << " " << who << ":" << n;
    }
    *os << " channels";
    for (const std::string& c : m.channels) {
        *os << " " << c;
    }
}

struct Outcome {
    LogRunResult result = LogRunResult::Failed;
    std::string error;
    std::map<std::string, Got> members; // by identity
    ImportReport report;
    ImportSummary summary;
};

Outcome Read(const std::vector<std::string>& paths, std::optional<InputFormat> format = {},
             const ImportOptions& options = {}) {
    Outcome o;
    MemberList members;
    ArticleList articles;
    std::vector<ImportIdentity> identities;
    // RunImports fills members and identities, and writes the error, summary and report through
    // the pointers given.
    o.result = RunImports(paths, format, members, articles, identities, {}, &o.error, options,
                          &o.summary, &o.report);
    // byId points into identities, which is not changed afterwards, so the pointers stay valid.
    std::map<std::string, const ImportIdentity*> byId;
    for (const ImportIdentity& i : identities) {
        byId[i.ID] = &i;
    }
    EXPECT_EQ(identities.size(), members.size()) << "an identity without its member";
    for (const auto& m : members) {
        // at throws if no identity has the member's ID, so such a member fails the test at once.
        const ImportIdentity& i = *byId.at(m->ID);
        Got r{vdtest::Utf8(m->Handle), m->SayCount, m->SayVolume, m->RootSayCount,
              m->CommentedCount,       {},          i.Channels};
        for (const auto& t : m->SayList) {
            // Targets are translated the same way, so a comment on a member without an identity
            // also throws.
            r.targets[byId.at(t.ID)->Source] = t.SayCount;
        }
        // Members are keyed by Source, the identity as the export writes it, such as user1 or U1.
        o.members[i.Source] = r;
    }
    return o;
}

Outcome ReadText(const std::string& content, const std::string& name = "result.json",
                 std::optional<InputFormat> format = {}, const ImportOptions& options = {}) {
    // Each call uses a fresh directory. The name may hold folders, and these are created because a
    // Slack day file takes its channel from the folder it sits in.
    vdtest::TempDir dir;
    const std::string path = dir.File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    vdtest::WriteFile(path, content);
    return Read({path}, format, options);
}

std::string TelegramChat(const std::string& name, int64_t id, const std::string& messages) {
    // Builds one chat in the shape of a single-chat Telegram export: name, type, id, then its
    // messages array.
    return R"({"name": ")" + name + R"(", "type": "private_group", "id": )" + std::to_string(id) +
           R"(, "messages": [)" + messages + "]}";
}

// One style of a message after a first one of 5 bytes, and what it gives: who it is (empty when
// it is passed over), its bytes, whether it answers the first; or why it is passed over.
struct StyleCase {
    // issue is read only when identity is empty; the cases that are kept put Damage there, and it
    // is not checked.
    const char* name;
    std::string item;
    std::string identity;
    int32_t bytes;
    bool answers;
    ImportIssue issue;
};

void CheckStyle(const StyleCase& c, const Outcome& o, const std::string& first,
                const std::string& channel) {
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    // Every first message here is "hello", which is 5 bytes, so its author's volume is 5 in every
    // case.
    EXPECT_EQ(o.members.at(first).volume, 5);
    // A passed-over message leaves the first author as the only member, and it is counted once
    // under its issue.
    if (c.identity.empty()) {
        EXPECT_EQ(o.members.size(), 1u);
        EXPECT_EQ(o.report.Count(c.issue), 1u);
        return;
    }
    ASSERT_EQ(o.members.count(c.identity), 1u);
    const Got& m = o.members.at(c.identity);
    EXPECT_EQ(m.volume, c.bytes);
    EXPECT_EQ(m.targets.count(first), c.answers ? 1u : 0u);
    // Each case is read from one chat or folder, so the author's channels are that one alone.
    EXPECT_EQ(m.channels, std::vector<std::string>{channel});
}

constexpr std::string_view kAlice =
    R"({"id": 1, "type": "message", "date": "2024-01-31T09:15:02", "from": "Alice",
        "from_id": "user1", "text": "hello"})";

} // namespace

// Each style of a Telegram message after a first one by Alice (5 bytes): who it is, its bytes,
// whether it answers Alice, or why it is passed over.
TEST(Telegram, MessageStyles) {
    // Bytes are the UTF-8 bytes of the text, so "héllo\n" is 7 because é takes two. Text in parts
    // adds 2, 2 and 8, and nothing for the custom emoji, which has no text, for 12. A numeric
    // from_id 2 becomes user2, the same identity as the string form. A photo with empty text is
    // still a message, of 0 bytes. A reply answers user1 only when its parent is in the export.
    const StyleCase cases[] = {
        {"plain text", R"({"id": 2, "type": "message", "from": "Bob", "from_id": "user2",
           "text": "héllo\n"})",
         "user2", 7, false, ImportIssue::Damage},
        {"an older export's number for the user", R"({"id": 2, "type": "message",
           "from": "Bob", "from_id": 2, "text": "x"})",
         "user2", 1, false, ImportIssue::Damage},
        {"text in parts with entities", R"({"id": 2, "type": "message", "from": "Bob",
           "from_id": "user2", "text": ["a ", {"type": "bold", "text": "bc"},
           {"type": "link", "text": "http://x"}, {"type": "custom_emoji"}]})",
         "user2", 12, false, ImportIssue::Damage},
        {"a photo without text", R"({"id": 2, "type": "message", "from": "Bob",
           "from_id": "user2", "photo": "photos/1.jpg", "text": ""})",
         "user2", 0, false, ImportIssue::Damage},
        {"a reply", R"({"id": 2, "type": "message", "from": "Bob", "from_id": "user2",
           "reply_to_message_id": 1, "text": "yes"})",
         "user2", 3, true, ImportIssue::Damage},
        {"a reply to a message not exported", R"({"id": 2, "type": "message", "from": "Bob",
           "from_id": "user2", "reply_to_message_id": 77, "text": "yes"})",
         "user2", 3, false, ImportIssue::Damage},
        {"a channel's post", R"({"id": 2, "type": "message", "from": "News",
           "from_id": "channel9", "text": "x"})",
         "channel9", 1, false, ImportIssue::Damage},
        {"a service message", R"({"id": 2, "type": "service", "actor": "Bob",
           "actor_id": "user2", "action": "pin_message", "message_id": 1, "text": ""})",
         "", 0, false, ImportIssue::SystemMessage},
        {"no from_id", R"({"id": 2, "type": "message", "from": null, "text": "x"})", "", 0, false,
         ImportIssue::NoSender},
        {"no id", R"({"type": "message", "from": "Bob", "from_id": "user2", "text": "x"})", "", 0,
         false, ImportIssue::NoId},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = TelegramChat("c", 7, std::string(kAlice) + "," + c.item);
        // Detection works from the text alone, before the file is read.
        EXPECT_EQ(DetectInputFormatOf(content), InputFormat::Telegram);
        const Outcome o = ReadText(content);
        CheckStyle(c, o, "user1", "c");
        if (!c.identity.empty()) {
            // A reply is a comment, whether its parent was exported or not.
            EXPECT_EQ(o.members.at(c.identity).root,
                      c.item.find("reply_to") != std::string::npos ? 0 : 1);
        }
    }
    // A service message is no failure of a strict import; a message without its sender is.
    ImportOptions strict;
    strict.Strict = true;
    // cases[7] is the service message and cases[8] is the one with a null from. Under Strict the
    // first still completes and the second fails the run.
    EXPECT_EQ(ReadText(TelegramChat("c", 7, std::string(kAlice) + "," + cases[7].item),
                       "result.json", {}, strict)
                  .result,
              LogRunResult::Completed);
    EXPECT_EQ(ReadText(TelegramChat("c", 7, std::string(kAlice) + "," + cases[8].item),
                       "result.json", {}, strict)
                  .result,
              LogRunResult::Failed);
}

// A whole account: message ids repeat from chat to chat, a reply stays in its chat (or names
// another's peer), a chat may name itself after its messages, and the channels chosen leave the
// others out as if the export did not hold them.
TEST(Telegram, AccountExportChatsAreChannels) {
    // Both chats use message ids 1 and 2, so a reply is looked up in its own chat unless it names
    // another chat through reply_to_peer_id.
    const std::string work = TelegramChat("work", 100,
                                          R"({"id": 1, "type": "message", "from": "A",
            "from_id": "user1", "text": "aaaa"},
          {"id": 2, "type": "message", "from": "B", "from_id": "user2",
            "reply_to_message_id": 1, "text": "bb"})");
    // This personal chat gives its name and id after its messages, and its second message uses the
    // numeric from_id.
    const std::string home = R"({"type": "personal_chat", "messages": [
          {"id": 1, "type": "message", "from": "C", "from_id": "user3", "text": "c"},
          {"id": 2, "type": "message", "from": "B", "from_id": 2, "reply_to_message_id": 1,
            "text": "bbb"},
          {"id": 3, "type": "message", "from": "C", "from_id": "user3",
            "reply_to_peer_id": "channel100", "reply_to_message_id": 2, "text": "cc"}],
        "name": "home", "id": 200})";
    // The account holds the chats in chats.list beside other sections, which the reader passes
    // over.
    const std::string account =
        R"({"about": "x", "personal_information": {"user_id": 1}, "contacts": {"list": []},
          "chats": {"about": "y", "list": [)" +
        work + "," + home + R"(]}, "left_chats": {"list": []}})";
    EXPECT_EQ(DetectInputFormatOf(account), InputFormat::Telegram);
    const Outcome all = ReadText(account);
    ASSERT_EQ(all.result, LogRunResult::Completed) << all.error;
    // user2's "bbb" answers user3 in home. user3's "cc" answers user2's work message through the
    // peer id channel100, which matches the work chat's id of 100. So user2 and user3 are each
    // commented on once, neither reply is a root, and channels come out sorted.
    const std::map<std::string, Got> expected = {
        {"user1", {"A", 1, 4, 1, 1, {}, {"work"}}},
        {"user2", {"B", 2, 5, 0, 1, {{"user1", 1}, {"user3", 1}}, {"home", "work"}}},
        {"user3", {"C", 2, 3, 1, 1, {{"user2", 1}}, {"home"}}},
    };
    EXPECT_EQ(all.members, expected);

    ImportOptions only;
    only.Channels = {"home"};
    const Outcome home1 = ReadText(account, "result.json", {}, only);
    ASSERT_EQ(home1.result, LogRunResult::Completed) << home1.error;
    // With home alone, user2 has only "bbb" (3 bytes), and nobody answers it, because the reply to
    // user2 was to a message in work.
    const std::map<std::string, Got> homeOnly = {
        {"user2", {"B", 1, 3, 0, 0, {{"user3", 1}}, {"home"}}},
        {"user3", {"C", 2, 3, 1, 1, {}, {"home"}}}, // the answer to work is one without target
    };
    EXPECT_EQ(home1.members, homeOnly);
    only.Channels = {"nowhere"};
    // A channel that matches no chat leaves no members.
    EXPECT_TRUE(ReadText(account, "result.json", {}, only).members.empty());
}

// Damage and hostile shapes: a clear error or what was read before the damage, never more.
TEST(Telegram, DamagedExports) {
    // two holds user1's message and a second one, by user2, with no from name; user2 still becomes
    // a member when the export is whole.
    const std::string two = TelegramChat("c", 7, std::string(kAlice) + R"(, {"id": 2,
        "type": "message", "from_id": "user2", "text": "x"})");
    struct Case {
        const char* name;
        std::string content;
        bool completes;
        size_t members;
    };
    // A cut inside the second message keeps user1 and completes with no error. A cut before any
    // message, a document with neither messages nor chats, a chat list that is not an array, and
    // values nested 200 deep each fail with an error and no members. Text after the document is
    // ignored.
    const Case cases[] = {
        {"cut inside the second message", two.substr(0, two.size() - 12), true, 1},
        {"cut before any message", two.substr(0, 60), false, 0},
        {"no messages and no chats", R"({"name": "c", "type": "x", "id": 1})", false, 0},
        {"a list of chats that is no array", R"({"chats": {"list": 5}})", false, 0},
        {"something after the document", two + " {}", true, 2},
        {"deeply nested values",
         R"({"name": "c", "type": "x", "id": 1, "messages": [{"id": 1, "from_id": "u",
           "text": )" +
             std::string(200, '[') + std::string(200, ']') + "}]}",
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ReadText(c.content, "result.json", InputFormat::Telegram);
        EXPECT_EQ(o.result, c.completes ? LogRunResult::Completed : LogRunResult::Failed)
            << o.error;
        EXPECT_EQ(o.members.size(), c.members);
        // An error is given exactly when the run does not complete.
        EXPECT_EQ(o.error.empty(), c.completes) << o.error;
    }
}

// The scanner passes over containers a block of bytes at a time: every awkward byte (an escaped
// quote, a run of backslashes, a bracket inside a string) is tried at each place around a block's
// edge, and the value must end exactly where it does.
TEST(JsonScanner, ContainersEndWhereTheyDo) {
    using veldramor::import::json::Scanner;
    // Each part puts an escaped quote, a run of backslashes or a bracket inside a string, where a
    // scanner reading blocks could misread it.
    const std::string awkward[] = {
        R"("a \" ] } quote")",  R"("\\")",       R"("\\\"]")", R"("\\\\")", R"("[{" )",
        R"([ "]" , {"}":1} ])", R"("\u005d\"")",
    };
    for (const std::string& part : awkward) {
        // Leads of 0 to 69 bytes slide the part forward one byte at a time, so it meets a block's
        // edge at many offsets.
        for (size_t lead = 0; lead < 70; ++lead) {
            SCOPED_TRACE(part + " after " + std::to_string(lead) + " bytes");
            const std::string value =
                "{\"p\": \"" + std::string(lead, 'x') + "\", \"q\": [" + part + "], \"r\": 1}";
            const std::string text = value + " ,{\"next\": \"]\"}";
            Scanner s(text);
            s.SkipValue(1, veldramor::import::Place{"test"});
            // pos must stop right after the closing brace, before the space and comma that follow.
            EXPECT_EQ(s.pos, value.size());
            // Cut anywhere inside, the value is not taken for whole.
            const std::string cut = value.substr(0, value.size() - 1 - lead % 9);
            Scanner t(cut);
            EXPECT_THROW(t.SkipValue(1, veldramor::import::Place{"test"}), veldramor::ImportError);
        }
    }
    const std::string open = "{\"a\": \"no end";
    Scanner s(open);
    // The error for an unterminated string must say that the text ends inside a string.
    try {
        s.SkipValue(1, veldramor::import::Place{"test"});
        ADD_FAILURE() << "a string without its end was taken";
    } catch (const veldramor::ImportError& e) {
        EXPECT_NE(std::string(e.what()).find("ends inside a string"), std::string::npos);
    }
}

TEST(Telegram, DatesAreReadAsUtc) {
    int64_t t = 0;
    // The date is read as written, with no zone offset applied, and gives these Unix seconds.
    EXPECT_TRUE(import::TelegramLocalDate("2024-01-31T09:15:02", t));
    EXPECT_EQ(t, 1706692502);
    // A day beyond the month's end, a space in place of the T, hour 24, a one-digit month and the
    // empty string are all refused.
    for (const char* bad : {"2024-02-30T00:00:00", "2024-01-31 09:15:02", "2024-01-31T24:00:00",
                            "2024-1-31T09:15:02", ""}) {
        EXPECT_FALSE(import::TelegramLocalDate(bad, t)) << bad;
    }
    // A Slack ts keeps its whole seconds and drops the fraction; there must be digits before the
    // point, and digits only.
    EXPECT_TRUE(import::SlackTsSeconds("1706692502.000200", t));
    EXPECT_EQ(t, 1706692502);
    EXPECT_FALSE(import::SlackTsSeconds(".5", t));
    EXPECT_FALSE(import::SlackTsSeconds("17x.1", t));
}

namespace {

using Files = std::vector<std::pair<std::string, std::string>>; // path in the export, content

// The general day holds two system notices (a join and a pin), a thread reply, a broadcast into
// the thread, a user not in users.json, and two bot messages, one with a bot_id and one without.
// The message in random names itself as a thread's parent. canvas.json, channels.json and
// integration_logs.json are side files.
const Files kSlack = {
    {"general/2024-01-01.json", R"([
      {"type": "message", "subtype": "channel_join", "user": "U1", "text": "joined",
       "ts": "1704067200.000100"},
      {"type": "message", "user": "U1", "text": "hello", "ts": "1704067201.000100"},
      {"type": "message", "user": "U2", "text": "yes", "ts": "1704067202.000100",
       "thread_ts": "1704067201.000100"},
      {"type": "message", "subtype": "thread_broadcast", "user": "U3", "text": "also",
       "ts": "1704067203.000100", "thread_ts": "1704067201.000100"},
      {"type": "message", "user": "U9", "text": "who", "ts": "1704067204.000100"},
      {"type": "message", "subtype": "bot_message", "bot_id": "B1", "username": "ci",
       "text": "ok", "ts": "1704067205.000100"},
      {"type": "message", "subtype": "bot_message", "username": "hook", "text": "x",
       "ts": "1704067206.000100"},
      {"type": "message", "subtype": "pinned_item", "user": "U1", "text": "pinned",
       "ts": "1704067207.000100"}
    ])"},
    {"general/canvas.json", R"({"messages": [{"id": "1", "author": {"id": "z"}}]})"},
    {"random/2024-01-02.json", R"([
      {"type": "message", "user": "U1", "text": "hi", "ts": "1704153600.000100",
       "thread_ts": "1704153600.000100"}
    ])"},
    {"channels.json", R"([{"id": "C1", "name": "general"}, {"id": "C2", "name": "random"}])"},
    {"integration_logs.json", R"({"logs": []})"},
    {"users.json", R"([
      {"id": "U1", "name": "ann", "real_name": "Ann Lee",
       "profile": {"display_name": "annie", "real_name": "Ann Lee"}},
      {"id": "U2", "name": "bob", "real_name": "Bob Ray", "profile": {"display_name": ""}},
      {"id": "U3", "name": "cy", "profile": {}}
    ])"},
};

// U1 says "hello" and "hi", 5 + 2 = 7 bytes, both roots, answered twice: by U2's reply and U3's
// broadcast. The notices count for no one. A handle is display_name, else real_name, else name.
// U9, who is unknown, keeps its ID, a bot keeps its username, and a bot without a bot_id becomes
// "(bot)".
const std::map<std::string, Got> kSlackMembers = {
    {"U1", {"annie", 2, 7, 2, 2, {}, {"general", "random"}}},
    {"U2", {"Bob Ray", 1, 3, 0, 0, {{"U1", 1}}, {"general"}}},
    {"U3", {"cy", 1, 4, 0, 0, {{"U1", 1}}, {"general"}}},
    {"U9", {"U9", 1, 3, 1, 0, {}, {"general"}}},
    {"B1", {"ci", 1, 2, 1, 0, {}, {"general"}}},
    {"(bot)", {"hook", 1, 1, 1, 0, {}, {"general"}}},
};

void WriteFolder(const std::string& root, const Files& files) {
    for (const auto& [name, content] : files) {
        const std::filesystem::path p = std::filesystem::path(root) / name;
        // Each file's folders are made first, so a path such as general/2024-01-01.json lands in
        // its channel's folder.
        std::filesystem::create_directories(p.parent_path());
        vdtest::WriteFile(p.native(), content);
    }
}

} // namespace

// The same export as a folder, as a zip holding users.json last or first, and inside a folder of
// its own in the zip: the same members, handles, threads and channels; the system notices
// counted, the side files passed over.
TEST(Slack, FolderAndZipInAnyOrder) {
    vdtest::TempDir dir;
    const std::string folder = dir.File("export");
    WriteFolder(folder, kSlack);
    Files usersFirst = kSlack;
    // Rotating by one moves users.json, the last file, to the front, so that zip lists it before
    // the days.
    std::rotate(usersFirst.begin(), usersFirst.end() - 1, usersFirst.end());
    Files nested;
    for (const auto& [name, content] : kSlack) {
        // Every path is put under one top folder, as in a zip of a folder.
        nested.emplace_back("My Workspace Slack export/" + name, content);
    }
    const std::string last = dir.File("last.zip"), first = dir.File("first.zip"),
                      inner = dir.File("nested.zip");
    vdtest::WriteArchive(last, "zip", "", kSlack);
    vdtest::WriteArchive(first, "zip", "", usersFirst);
    vdtest::WriteArchive(inner, "zip", "", nested);
    for (const std::string& input : {folder, last, first, inner}) {
        SCOPED_TRACE(input);
        const Outcome o = Read({input});
        ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
        EXPECT_EQ(o.members, kSlackMembers);
        // There are two notices, the join and the pin, and seven messages are taken: the nine in
        // the days less those two.
        EXPECT_EQ(o.report.Count(ImportIssue::SystemMessage), 2u);
        EXPECT_EQ(o.report.Messages, 7u);
        // users.json is read for handles, not passed over.
        EXPECT_EQ(o.summary.PassedOverCount, 3u); // canvas, channels, integration logs
        for (const auto& [name, format] : o.summary.Read) {
            EXPECT_EQ(format, InputFormat::Slack) << name;
        }
    }
    // Named with its format, the folder reads the same; a day file alone is its folder's
    // channel, its users known by their ids.
    EXPECT_EQ(Read({folder}, InputFormat::Slack).members, kSlackMembers);
    // Read alone, a day file has no users.json read with it, so U1 keeps its ID as handle; its
    // channel is still the folder's name.
    const Outcome day = Read({folder + "/random/2024-01-02.json"});
    ASSERT_EQ(day.result, LogRunResult::Completed) << day.error;
    EXPECT_EQ(day.members.at("U1").handle, "U1");
    EXPECT_EQ(day.members.at("U1").channels, std::vector<std::string>{"random"});

    // Channels chosen: the others' authors are no members.
    ImportOptions only;
    only.Channels = {"random"};
    // Only random is read, so U1 has "hi" alone: one message of 2 bytes, a root no one answers.
    const Outcome random = Read({last}, std::nullopt, only);
    ASSERT_EQ(random.result, LogRunResult::Completed) << random.error;
    const std::map<std::string, Got> randomOnly = {{"U1", {"annie", 1, 2, 1, 0, {}, {"random"}}}};
    EXPECT_EQ(random.members, randomOnly);
}

// Each style of a Slack message after U1's "hello" (ts 1.000001): who it is, its bytes, whether
// it answers U1, or why it is passed over.
TEST(Slack, MessageStyles) {
    // "ja" and "é" are both 2 bytes. A thread_ts of 0.5 names no exported message, so there is no
    // answer. A file share and a me message count their text like any message, and a bot is known
    // by its bot_id. A topic and a leave are system notices. A missing user gives NoSender, a
    // missing ts gives NoId, and a bare string gives NotAnObject.
    const StyleCase cases[] = {
        {"a reply in the thread", R"({"type": "message", "user": "U2", "text": "ja",
           "ts": "2.000001", "thread_ts": "1.000001"})",
         "U2", 2, true, ImportIssue::Damage},
        {"a thread's parent names itself", R"({"type": "message", "user": "U2", "text": "é",
           "ts": "2.000001", "thread_ts": "2.000001", "reply_count": 0})",
         "U2", 2, false, ImportIssue::Damage},
        {"a reply to a thread not exported", R"({"type": "message", "user": "U2",
           "text": "x", "ts": "2.000001", "thread_ts": "0.5"})",
         "U2", 1, false, ImportIssue::Damage},
        {"a file shared with a comment", R"({"type": "message", "subtype": "file_share",
           "user": "U2", "text": "look", "ts": "2.000001", "files": [{"id": "F1"}]})",
         "U2", 4, false, ImportIssue::Damage},
        {"a me message", R"({"type": "message", "subtype": "me_message", "user": "U2",
           "text": "waves", "ts": "2.000001"})",
         "U2", 5, false, ImportIssue::Damage},
        {"a bot's message by its bot_id", R"({"type": "message", "subtype": "bot_message",
           "bot_id": "B7", "text": "ok", "ts": "2.000001"})",
         "B7", 2, false, ImportIssue::Damage},
        {"a topic", R"({"type": "message", "subtype": "channel_topic", "user": "U2",
           "topic": "t", "text": "set", "ts": "2.000001"})",
         "", 0, false, ImportIssue::SystemMessage},
        {"a leave", R"({"type": "message", "subtype": "channel_leave", "user": "U2",
           "text": "left", "ts": "2.000001"})",
         "", 0, false, ImportIssue::SystemMessage},
        {"no user", R"({"type": "message", "text": "x", "ts": "2.000001"})", "", 0, false,
         ImportIssue::NoSender},
        {"no ts", R"({"type": "message", "user": "U2", "text": "x"})", "", 0, false,
         ImportIssue::NoId},
        {"not an object", R"("hello")", "", 0, false, ImportIssue::NotAnObject},
    };
    const std::string first = R"({"type": "message", "user": "U1", "text": "hello",
                                  "ts": "1.000001"})";
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The path makes the file a day of the general channel.
        CheckStyle(c, ReadText("[" + first + "," + c.item + "]", "general/2024-01-01.json"), "U1",
                   "general");
    }
    // A damaged users.json keeps the ids for handles and reports the damage; a damaged day
    // keeps the days before it.
    vdtest::TempDir dir;
    Files damaged = kSlack;
    // users.json is last in kSlack, so this cuts its content after the first id.
    damaged.back().second = "[{\"id\": \"U1\", ";
    // The damaged day, inserted second, holds "hello" and then breaks inside the next object.
    damaged.insert(damaged.begin() + 1, {"general/2024-01-05.json", "[" + first + ", {\"ty"});
    WriteFolder(dir.File("x"), damaged);
    const Outcome o = Read({dir.File("x")});
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    EXPECT_EQ(o.members.at("U1").handle, "U1");
    // There are two damages: the cut users.json and the cut day.
    EXPECT_EQ(o.report.Count(ImportIssue::Damage), 2u);
    // U1 says 3: "hello" in the first day, "hi" in random, and the "hello" read before the cut.
    EXPECT_EQ(o.members.at("U1").say, 3);
}

namespace {

// The messages per identity and their bytes, by a plain reading of the whole documents.
struct Plain {
    std::map<std::string, std::pair<int32_t, int32_t>> said; // identity: count, bytes
    size_t system = 0;
};

// Telegram text is either a string or an array of parts, each part a string or an object whose
// text is counted. The result is in UTF-8 bytes, as the reader counts.
int32_t TextBytes(simdjson::dom::element text) {
    if (text.is_string()) {
        return static_cast<int32_t>(std::string_view(text).size());
    }
    int32_t n = 0;
    for (simdjson::dom::element part : text.get_array()) {
        n += static_cast<int32_t>(part.is_string() ? std::string_view(part).size()
                                                   : std::string_view(part["text"]).size());
    }
    return n;
}

void CountTelegramChat(simdjson::dom::object chat, Plain& plain) {
    // Anything but type "message" counts as a system notice, as the reader counts service
    // messages.
    for (simdjson::dom::object m : chat["messages"].get_array()) {
        if (std::string_view(m["type"]) != "message") {
            ++plain.system;
            continue;
        }
        const simdjson::dom::element from = m["from_id"];
        // A numeric from_id becomes "user" plus the number, the identity the reader gives it.
        const std::string who = from.is_string() ? std::string(std::string_view(from))
                                                 : "user" + std::to_string(int64_t(from));
        auto& [count, bytes] = plain.said[who];
        ++count;
        bytes += TextBytes(m["text"]);
    }
}

// Reduces an outcome to messages and bytes per identity, the shape the plain counting gives.
std::map<std::string, std::pair<int32_t, int32_t>> Said(const Outcome& o) {
    std::map<std::string, std::pair<int32_t, int32_t>> said;
    for (const auto& [who, m] : o.members) {
        said[who] = {m.say, m.volume};
    }
    return said;
}

} // namespace

// The readers against a plain counting of generated exports of every style.
TEST(ChatExports, GeneratedExportsMatchAPlainCounting) {
    tools::ImportGenOptions options;
    options.seed = 11;
    options.members = 15;
    options.messages = 600;
    vdtest::TempDir dir;
    simdjson::dom::parser parser;
    for (const auto format :
         {tools::ImportGenFormat::Telegram, tools::ImportGenFormat::TelegramAccount}) {
        std::ostringstream out;
        // The generator returns the number of messages written, which must equal the 600 asked
        // for.
        ASSERT_EQ(tools::GenerateImport(format, options, out), 600);
        // Both styles are written to the same name, result.json, so the second replaces the first.
        const std::string path = dir.File("result.json");
        vdtest::WriteFile(path, out.str());
        Plain plain;
        const simdjson::dom::element doc = parser.load(path);
        if (format == tools::ImportGenFormat::Telegram) {
            // A single-chat export is itself the chat; an account export's chats are under
            // chats.list.
            CountTelegramChat(doc.get_object(), plain);
        } else {
            for (simdjson::dom::object chat : doc["chats"]["list"].get_array()) {
                CountTelegramChat(chat, plain);
            }
        }
        const Outcome o = Read({path});
        ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
        EXPECT_EQ(Said(o), plain.said);
        EXPECT_EQ(o.report.Count(ImportIssue::SystemMessage), plain.system);
        // Requiring more than ten system notices keeps the comparison of their count from being
        // trivially zero.
        EXPECT_GT(plain.system, 10u);
    }

    const std::string folder = dir.File("slack");
    Files files;
    // The Slack export is generated as a list of files through the callback and then written out
    // as a folder.
    ASSERT_EQ(tools::GenerateSlackExport(options,
                                         [&](const std::string& name, const std::string& data) {
                                             files.emplace_back(name, data);
                                         }),
              600);
    WriteFolder(folder, files);
    Plain plain;
    std::map<std::string, std::string> handles;
    for (const auto& [name, data] : files) {
        if (name == "users.json") {
            for (simdjson::dom::object u : parser.parse(data).get_array()) {
                // The handle is taken as the reader takes it: display_name, or real_name when that
                // is empty.
                const std::string_view display = u["profile"]["display_name"];
                handles[std::string(std::string_view(u["id"]))] =
                    display.empty() ? std::string(std::string_view(u["real_name"]))
                                    : std::string(display);
            }
        }
        // Only day files carry messages, so users.json, channels.json and the other side files are
        // skipped here.
        if (!import::SlackDayName(name)) {
            continue;
        }
        for (simdjson::dom::object m : parser.parse(data).get_array()) {
            std::string_view subtype, user, bot;
            // get returns an error code that is false on success. So this reads: a subtype is
            // present and it is neither bot_message nor thread_broadcast, which makes the message
            // a system notice.
            if (!m["subtype"].get(subtype) && subtype != "bot_message" &&
                subtype != "thread_broadcast") {
                ++plain.system;
                continue;
            }
            // The author is user, else bot_id, else "(bot)", the same three kinds of sender as in
            // the fixture.
            const std::string who = !m["user"].get(user)    ? std::string(user)
                                    : !m["bot_id"].get(bot) ? std::string(bot)
                                                            : "(bot)";
            auto& [count, bytes] = plain.said[who];
            ++count;
            bytes += static_cast<int32_t>(std::string_view(m["text"]).size());
        }
    }
    const std::string zip = dir.File("slack.zip");
    std::ostringstream zipped;
    // The zip comes from GenerateImport with the same options and is checked against the counting
    // of the folder's files, so both outputs of the generator must hold the same messages.
    tools::GenerateImport(tools::ImportGenFormat::Slack, options, zipped);
    vdtest::WriteFile(zip, zipped.str());
    for (const std::string& input : {folder, zip}) {
        SCOPED_TRACE(input);
        const Outcome o = Read({input});
        ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
        EXPECT_EQ(Said(o), plain.said);
        EXPECT_EQ(o.report.Count(ImportIssue::SystemMessage), plain.system);
        for (const auto& [id, handle] : handles) {
            ASSERT_EQ(o.members.count(id), 1u) << id;
            // The expected handle goes through HandleToSjis and back to UTF-8, as the member's own
            // handle does, so characters that the conversion changes still compare alike.
            EXPECT_EQ(o.members.at(id).handle, vdtest::Utf8(HandleToSjis(handle))) << id;
        }
    }
}

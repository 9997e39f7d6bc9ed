// Several inputs as one discussion: files, folders, compressed files and archives (made here with
// libarchive's writer), the key spaces of mixed formats, and the bound on expanded bytes.
#include "ArchiveFiles.h"
#include "ImportGen.h"
#include "ImportedLists.h"
#include "InputFiles.h"
#include "SjisText.h"
#include "import/Import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

using namespace veldramor;

namespace {

using Members = std::vector<std::pair<std::string, std::string>>; // name, content

using vdtest::WriteArchive;

std::string Compressed(const std::string& filter, const std::string& content) {
    vdtest::TempDir dir;
    const std::string path = dir.File("c");
    WriteArchive(path, "raw", filter, {{"data", content}});
    return vdtest::ReadFile(path);
}

std::string Mail(int id, const std::string& from, int parent = 0, const std::string& body = "") {
    std::string m = "From " + from + " Mon Jan  1 00:00:00 2024\nFrom: " + from +
                    "\nMessage-ID: <" + std::to_string(id) + "@x>\n";
    if (parent > 0) {
        m += "In-Reply-To: <" + std::to_string(parent) + "@x>\n";
    }
    return m + "\n" + (body.empty() ? "text " + std::to_string(id) : body) + "\n\n";
}

// The same message as a pipermail archive writes it: "user at domain" for every address.
std::string Piper(int id, const std::string& user, int parent = 0) {
    std::string m = "From " + user + " at x  Mon Jan  1 00:00:00 2024\nFrom: " + user + " at x (" +
                    user + ")\nMessage-ID: <" + std::to_string(id) + "@x>\n";
    if (parent > 0) {
        m += "In-Reply-To: <" + std::to_string(parent) + "@x>\n";
    }
    return m + "\ntext " + std::to_string(id) + "\n\n";
}

std::string Chat(const std::vector<std::tuple<std::string, std::string, std::string>>& messages) {
    std::string j = "{\"guild\": {\"id\": \"1\"}, \"messages\": [";
    for (size_t i = 0; i < messages.size(); ++i) {
        const auto& [id, author, parent] = messages[i];
        j += (i > 0 ? "," : "") + std::string("{\"id\":\"") + id + "\",\"content\":\"hello " + id +
             "\",\"author\":{\"id\":\"" + author + "\",\"name\":\"" + author + "\"}";
        if (!parent.empty()) {
            j += ",\"reference\":{\"messageId\":\"" + parent + "\"}";
        }
        j += "}";
    }
    return j + "]}";
}

std::string Generated(tools::ImportGenFormat format, uint64_t seed, int64_t messages,
                      int64_t bytes = 0) {
    tools::ImportGenOptions o;
    o.seed = seed;
    o.messages = messages;
    o.targetBytes = bytes;
    std::ostringstream out;
    tools::GenerateImport(format, o, out);
    return out.str();
}

// What a run gave: per identity its counts and targets by identity; the identities in member ID
// order.
struct Outcome {
    LogRunResult result = LogRunResult::Failed;
    std::string error;
    std::map<std::string, std::string> stats;
    std::vector<std::string> ids; // "identity ID"
    ImportSummary summary;
    ImportReport report;
    size_t articles = 0;
    bool operator==(const Outcome& o) const { return stats == o.stats && ids == o.ids; }
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "result " << static_cast<int>(o.result) << " " << o.error << "\n";
    for (const auto& [who, s] : o.stats) {
        *os << who << ": " << s << "\n";
    }
}

Outcome ReadAll(const std::vector<std::string>& paths, std::optional<InputFormat> format = {},
                const ImportOptions& options = {}) {
    Outcome o;
    vdtest::ImportedLists run = vdtest::ImportAside(paths, format, options);
    o.result = run.result;
    o.error = run.error;
    o.summary = std::move(run.summary);
    o.report = std::move(run.report);
    o.articles = run.articles.size();
    std::map<std::string, std::string>& source = run.sources;
    for (const auto& i : run.identities) {
        o.ids.push_back(i.Source + " " + i.ID);
    }
    for (const auto& m : run.members) {
        std::ostringstream s;
        s << m->SayCount << "/" << m->SayVolume << " root " << m->RootSayCount << "/"
          << m->RootSayVolume << " commented " << m->CommentedCount << "/" << m->CommentedVolume;
        for (const auto& t : m->SayList) {
            s << " " << source[t.ID] << ":" << t.SayCount << "/" << t.SayVolume;
        }
        o.stats[source[m->ID]] = s.str();
    }
    return o;
}

// One plain file of the content, read alone.
Outcome RunText(const std::string& content, InputFormat format) {
    vdtest::TempDir dir;
    const std::string path = dir.File("whole");
    vdtest::WriteFile(path, content);
    return ReadAll({path}, format);
}

const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

class Inputs : public InputFilesTest {};

} // namespace

// A reply in one file to a message in another resolves, whichever comes first, and the result
// is that of the files' messages in one file in the order given.
TEST_F(Inputs, SeveralFilesReadAsTheirConcatenation) {
    const std::string a = Mail(1, "ann@x") + Mail(2, "bob@x", 3) + Mail(4, "cid@x", 1);
    const std::string b = Mail(3, "dan@x", 1) + Mail(5, "bob@x", 4) + Mail(6, "eve@x", 9);
    const std::string pa = File("a.mbox", a);
    const std::string pb = File("b.mbox", b);
    for (const auto& [paths, whole] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{pa, pb}, a + b}, {{pb, pa}, b + a}}) {
        const Outcome o = ReadAll(paths);
        ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
        EXPECT_EQ(o, RunText(whole, InputFormat::Mbox));
        EXPECT_EQ(o.articles, 6u);
    }
    // bob answers dan in the other file, and dan answers ann across it.
    const Outcome o = ReadAll({pa, pb});
    EXPECT_NE(o.stats.at("bob@x").find("dan@x:1/"), std::string::npos) << o.stats.at("bob@x");
    EXPECT_NE(o.stats.at("dan@x").find("ann@x:1/"), std::string::npos) << o.stats.at("dan@x");
}

// Every kind of compressed file and archive gives the statistics of its members read plain, in
// the archive's order; pictures and side files are passed over and counted.
TEST_F(Inputs, EveryContainerKindReadsAsItsMembers) {
    const std::string mboxA = Generated(tools::ImportGenFormat::Mbox, 3, 40);
    const std::string mboxB = Generated(tools::ImportGenFormat::Mbox, 4, 30);
    const std::string chat = Generated(tools::ImportGenFormat::Chat, 5, 30);
    const Outcome plain =
        ReadAll({File("p/1.mbox", mboxA), File("p/2.json", chat), File("p/3.mbox", mboxB)});
    ASSERT_EQ(plain.result, LogRunResult::Completed) << plain.error;
    const Members members = {{"export/1.mbox", mboxA},
                             {"export/media/logo.png", kPng},
                             {"export/2.json", chat},
                             {"export/users.json", "{\"users\": [{\"id\": \"7\"}]}"},
                             {"export/deep/er/3.mbox", mboxB}};
    struct Kind {
        std::string name, format, filter;
    };
    const std::vector<Kind> kinds = {{"x.zip", "zip", ""},          {"x.tar", "ustar", ""},
                                     {"x.tar.gz", "ustar", "gzip"}, {"x.tar.bz2", "ustar", "bzip2"},
                                     {"x.tar.xz", "ustar", "xz"},   {"x.tar.zst", "ustar", "zstd"},
                                     {"x.7z", "7zip", ""}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string path = dir_.File(k.name);
        WriteArchive(path, k.format, k.filter, members);
        const Outcome o = ReadAll({path});
        ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
        EXPECT_EQ(o, plain);
        ASSERT_EQ(o.summary.Read.size(), 3u);
        EXPECT_EQ(o.summary.Read[0].first, path + ": export/1.mbox");
        EXPECT_EQ(o.summary.Read[1].second, InputFormat::Chat);
        EXPECT_EQ(o.summary.PassedOver, (std::vector<std::string>{path + ": export/media/logo.png",
                                                                  path + ": export/users.json"}));
    }
    // A single compressed file of each kind is its one member.
    for (const std::string filter : {"gzip", "bzip2", "xz", "zstd"}) {
        SCOPED_TRACE(filter);
        const std::string path = File("one." + filter, Compressed(filter, chat));
        const Outcome o = ReadAll({path});
        ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
        EXPECT_EQ(o, RunText(chat, InputFormat::Chat));
        EXPECT_EQ(o.summary.Read,
                  (std::vector<std::pair<std::string, InputFormat>>{{path, InputFormat::Chat}}));
    }
}

// A member that is itself compressed, or an archive, is read through, by its content.
TEST_F(Inputs, CompressedMembersAndNestedArchives) {
    const std::string m1 = Mail(1, "ann@x") + Mail(2, "bob@x", 1);
    const std::string m2 = Mail(3, "cid@x", 2) + Mail(4, "ann@x", 3);
    const std::string m3 = Mail(5, "dan@x", 1);
    const std::string inner = dir_.File("inner.tar");
    WriteArchive(inner, "ustar", "", {{"c.mbox", m3}});
    const std::string zip = dir_.File("months.zip");
    WriteArchive(zip, "zip", "",
                 {{"2024-01.txt.gz", Compressed("gzip", m1)},
                  {"2024-02.txt.zst", Compressed("zstd", m2)},
                  {"old.tar.xz", Compressed("xz", vdtest::ReadFile(inner))}});
    const Outcome o = ReadAll({zip});
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    EXPECT_EQ(o, RunText(m1 + m2 + m3, InputFormat::Mbox));
    ASSERT_EQ(o.summary.Read.size(), 3u);
    EXPECT_EQ(o.summary.Read[2].first, zip + ": old.tar.xz: c.mbox");
}

// A folder is read in the order of its names, its folders in their place; formats mix, each with
// IDs of its own (a CSV parent "1" is no chat message "1"), and each thread file numbers its own
// posts.
TEST_F(Inputs, FoldersInNameOrderWithMixedFormats) {
    const std::string chat1 = Chat({{"1", "u1", ""}, {"2", "u2", "1"}});
    const std::string chat2 = Chat({{"3", "u3", "2"}});
    const std::string csv = "id,author,parent,body\n1,c1,,first\n2,c2,1,second\n";
    const std::string dat1 = "a<>sage<>2024/01/01 ID:aaa<>first<>t\nb<>sage<>2024/01/01 "
                             "ID:bbb<>&gt;&gt;1 re<>\n";
    const std::string dat2 = "c<>sage<>2024/01/01 ID:ccc<>first<>t\nd<>sage<>2024/01/01 "
                             "ID:ddd<>&gt;&gt;1 re<>\n";
    File("f/b/2.json", chat2);
    File("f/a.json", chat1);
    File("f/c.csv", csv);
    File("f/d/1.dat", dat1);
    File("f/d/2.dat", dat2);
    File("f/e.png", kPng);
    const Outcome o = ReadAll({dir_.File("f")});
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    std::vector<std::string> order;
    for (const auto& [name, format] : o.summary.Read) {
        order.push_back(std::filesystem::path(name).lexically_relative(dir_.Path()).string());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"f/a.json", "f/b/2.json", "f/c.csv", "f/d/1.dat",
                                               "f/d/2.dat"}));
    EXPECT_EQ(o.summary.PassedOver, std::vector<std::string>{dir_.File("f/e.png")});
    EXPECT_EQ(o.articles, 9u);
    // u3 answers u2 across the files; c2 answers c1, not the chat's message 1; each thread's
    // second post answers its own first.
    EXPECT_NE(o.stats.at("u3").find(" u2:1/"), std::string::npos);
    EXPECT_NE(o.stats.at("u1").find(" commented 1/"), std::string::npos) << o.stats.at("u1");
    EXPECT_NE(o.stats.at("c2").find(" c1:1/"), std::string::npos);
    EXPECT_NE(o.stats.at("ID:bbb").find(" ID:aaa:1/"), std::string::npos);
    EXPECT_NE(o.stats.at("ID:ddd").find(" ID:ccc:1/"), std::string::npos);
    EXPECT_NE(o.stats.at("ID:aaa").find(" commented 1/"), std::string::npos)
        << o.stats.at("ID:aaa");
}

// A forum log or a battle parameter file is read on its own, and a file nobody can read is named.
TEST_F(Inputs, RefusalsNameTheInput) {
    const std::string mail = File("m.mbox", Mail(1, "ann@x"));
    const std::string log = VD_SOURCE_DIR "/examples/sample.log";
    const std::string zippedLog = dir_.File("log.zip");
    WriteArchive(zippedLog, "zip", "", {{"sample.log", vdtest::ReadFile(log)}});
    const std::string bomb = dir_.File("bomb.gz");
    // One message of 8 MiB of the same byte, some 8 KiB compressed.
    vdtest::WriteFile(bomb,
                      Compressed("gzip", Mail(1, "ann@x", 0, std::string(size_t{8} << 20, 'A'))));
    const std::string wrapped = dir_.File("bomb.zip");
    WriteArchive(wrapped, "zip", "", {{"in.gz", vdtest::ReadFile(bomb)}});
    ImportOptions small;
    small.MaxExpanded = size_t{1} << 20;
    struct Case {
        std::vector<std::string> paths;
        ImportOptions options;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{mail, log}, {}, log + ": it reads as a forum log, which is read on its own"},
        {{zippedLog}, {}, zippedLog + ": sample.log: it reads as a forum log"},
        {{mail, File("x.wrp", "")}, {}, "x.wrp: a battle parameter file is loaded on its own"},
        {{mail, dir_.File("none")}, {}, "cannot open " + dir_.File("none")},
        {{mail, File("t.gz", "\x1F\x8B\x08" + std::string(20, 'x'))},
         {},
         "t.gz: cannot read it: a damaged"},
        {{bomb}, small, bomb + ": the compressed data expand by more than 1048576 bytes"},
        {{wrapped}, small, wrapped + ": in.gz: the compressed data expand by more than 1048576"},
    };
    for (const Case& c : cases) {
        const Outcome o = ReadAll(c.paths, {}, c.options);
        EXPECT_EQ(o.result, LogRunResult::Failed);
        EXPECT_NE(o.error.find(c.says), std::string::npos) << o.error;
    }
    // Within the bound, the same file reads whole.
    EXPECT_EQ(ReadAll({bomb}).result, LogRunResult::Completed);
}

// A mail archive larger than the stretches a compressed one is read in gives the same statistics
// as the plain file, with replies across the stretches.
TEST_F(Inputs, LargeCompressedMailArchiveReadsInStretches) {
    const std::string big = Generated(tools::ImportGenFormat::Mbox, 9, 0, int64_t{20} << 20);
    const Outcome plain = ReadAll({File("plain.mbox", big)});
    ASSERT_EQ(plain.result, LogRunResult::Completed) << plain.error;
    const Outcome o = ReadAll({File("packed.mbox.zst", Compressed("zstd", big))});
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    EXPECT_EQ(o, plain);
    EXPECT_EQ(o.articles, plain.articles);
    // A message longer than a stretch makes its stretch grow as far as it goes.
    std::string lines;
    while (lines.size() < (size_t{12} << 20)) {
        lines += "a line of a long message\n";
    }
    const std::string longMail =
        Mail(1, "ann@x") + Mail(2, "bob@x", 1, lines) + Mail(3, "cid@x", 2) + Mail(4, "ann@x", 3);
    const Outcome longPlain = ReadAll({File("long.mbox", longMail)});
    ASSERT_EQ(longPlain.result, LogRunResult::Completed) << longPlain.error;
    const Outcome longPacked = ReadAll({File("long.mbox.xz", Compressed("xz", longMail))});
    ASSERT_EQ(longPacked.result, LogRunResult::Completed) << longPacked.error;
    EXPECT_EQ(longPacked, longPlain);
    EXPECT_EQ(longPacked.articles, 4u);
}

// An archive of very many members costs no memory per member name beyond the first ones: the
// counts are whole, the names of the first are kept.
TEST_F(Inputs, ManyMembersAreCountedAndTheFirstNamed) {
    Members members;
    for (int i = 0; i < 2500; ++i) {
        members.emplace_back("m/" + std::to_string(i) + ".png", kPng);
    }
    members.emplace_back("list.mbox", Mail(1, "ann@x"));
    const std::string path = dir_.File("many.tar.zst");
    WriteArchive(path, "ustar", "zstd", members);
    const Outcome o = ReadAll({path});
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    EXPECT_EQ(o.summary.PassedOverCount, 2500u);
    ASSERT_EQ(o.summary.PassedOver.size(), ImportSummary::kSummaryNames);
    EXPECT_EQ(o.summary.PassedOver.front(), path + ": m/0.png");
    EXPECT_EQ(o.summary.ReadCount, 1u);
    EXPECT_EQ(o.articles, 1u);
}

// Monthly pipermail archives, gzipped, in a folder or a .tar.gz, are found by their content and
// read as one mail archive: a reply in February finds its parent in January, and each person is
// the identity a plain mbox gives.
TEST_F(Inputs, GzippedPipermailMonthsReadAsOneArchive) {
    const std::string january = Piper(1, "ann") + Piper(2, "bob", 1);
    const std::string february = Piper(3, "cid", 2) + Piper(4, "ann", 3);
    const Outcome mbox =
        RunText(Mail(1, "ann@x") + Mail(2, "bob@x", 1) + Mail(3, "cid@x", 2) + Mail(4, "ann@x", 3),
                InputFormat::Mbox);
    ASSERT_EQ(mbox.result, LogRunResult::Completed) << mbox.error;
    // Names that sort the months wrongly would not matter to the replies, but the order of
    // first appearance gives the member IDs: these sort as written.
    File("list/2024-1-January.txt.gz", Compressed("gzip", january));
    File("list/2024-2-February.txt.gz", Compressed("gzip", february));
    const std::string tgz = dir_.File("list.tar.gz");
    WriteArchive(tgz, "ustar", "gzip",
                 {{"2024-January.txt.gz", Compressed("gzip", january)},
                  {"2024-February.txt.gz", Compressed("gzip", february)}});
    for (const std::string& path : {dir_.File("list"), tgz}) {
        SCOPED_TRACE(path);
        const Outcome o = ReadAll({path});
        ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
        EXPECT_EQ(o, mbox);
        ASSERT_EQ(o.summary.Read.size(), 2u);
        EXPECT_EQ(o.summary.Read[1].second, InputFormat::Pipermail);
        EXPECT_NE(o.stats.at("cid@x").find(" bob@x:1/"), std::string::npos);
        EXPECT_EQ(o.report.Messages, 4u);
    }
    // A pipermail month and a plain mbox answer each other.
    const Outcome mixed = ReadAll(
        {File("jan.txt", january), File("feb.mbox", Mail(3, "cid@x", 2) + Mail(4, "ann@x", 3))});
    ASSERT_EQ(mixed.result, LogRunResult::Completed) << mixed.error;
    EXPECT_EQ(mixed, mbox);
}

// WhatsApp's export .zip imports in one step: the chat's text is read, the media beside it
// passed over.
TEST_F(Inputs, WhatsAppExportZipReadsItsTextAndPassesOverMedia) {
    const std::string text = "31/01/2024, 10:00 - Messages and calls are end-to-end encrypted.\n"
                             "31/01/2024, 10:00 - Ann: hello\n"
                             "31/01/2024, 10:01 - Bob: <Media omitted>\n";
    const std::string zip = dir_.File("WhatsApp Chat with Ann.zip");
    WriteArchive(zip, "zip", "",
                 {{"WhatsApp Chat with Ann.txt", text},
                  {"IMG-20240131-WA0001.png", kPng},
                  {"PTT-20240131-WA0002.opus", std::string("OggS\0\x02\0\0\0\0\0\0\0\0", 14)}});
    const Outcome plain = RunText(text, InputFormat::WhatsApp);
    const Outcome o = ReadAll({zip});
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    EXPECT_EQ(o, plain);
    ASSERT_EQ(o.summary.Read.size(), 1u);
    EXPECT_EQ(o.summary.Read[0].second, InputFormat::WhatsApp);
    EXPECT_EQ(o.summary.PassedOverCount, 2u);
    EXPECT_EQ(o.report.Count(ImportIssue::SystemMessage), 1u);
    EXPECT_NE(o.stats.at("Bob").find(" Ann:1/15"), std::string::npos) << o.stats.at("Bob");
}

// The report of a run covers every input: a case names its file, or its archive and member, with
// the message's number and offset there; strictly, the first case fails the run.
TEST_F(Inputs, OneReportNamesEachInputAndMember) {
    const std::string noSender = "From  Mon Jan  1 00:00:00 2024\nMessage-ID: <9@x>\n\nwho?\n\n";
    const std::string first = Mail(1, "ann@x") + noSender;
    const std::string second = Mail(2, "bob@x", 1) + noSender + Mail(3, "cid@x", 2);
    const std::string plain = File("a.mbox", first);
    const std::string tgz = dir_.File("b.tar.gz");
    WriteArchive(tgz, "ustar", "gzip", {{"x/c.mbox", second}});
    const Outcome o = ReadAll({plain, tgz});
    ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
    EXPECT_EQ(o.articles, 3u);
    EXPECT_EQ(o.report.Messages, 3u);
    EXPECT_EQ(o.report.Count(ImportIssue::NoSender), 2u);
    ASSERT_EQ(o.report.Cases.size(), 2u);
    EXPECT_EQ(o.report.Cases[0].File, plain);
    EXPECT_EQ(o.report.Cases[0].Message, 2u);
    EXPECT_EQ(o.report.Cases[0].Offset, Mail(1, "ann@x").size());
    EXPECT_EQ(o.report.Cases[1].File, tgz + ": x/c.mbox");
    EXPECT_EQ(o.report.Cases[1].Message, 2u);
    EXPECT_EQ(o.report.Cases[1].Offset, Mail(2, "bob@x", 1).size());
    EXPECT_NE(o.stats.at("cid@x").find(" bob@x:1/"), std::string::npos);
    ImportOptions strict;
    strict.Strict = true;
    const Outcome failed = ReadAll({tgz, plain}, {}, strict);
    EXPECT_EQ(failed.result, LogRunResult::Failed);
    EXPECT_NE(failed.error.find(tgz + ": x/c.mbox: line "), std::string::npos) << failed.error;
    EXPECT_EQ(failed.report.Messages, 0u);
}

// A compressed file or an archive cut off or damaged after its first messages keeps what was read
// before the damage and reports it, the message the damage cut not read; strictly, or when
// nothing was read before it, the run fails.
TEST_F(Inputs, DamagedContainersKeepWhatWasReadBefore) {
    std::string mails;
    std::vector<size_t> ends; // where each message ends
    for (int i = 1; i <= 3000; ++i) {
        mails += Mail(i, "u" + std::to_string(i % 97) + "@x", i > 1 ? (i * 31) % (i - 1) + 1 : 0,
                      "message " + std::to_string(i * 7919 % 104729) + " of the list");
        ends.push_back(mails.size());
    }
    const std::string chat = Generated(tools::ImportGenFormat::Chat, 5, 3000);
    const std::string csv = Generated(tools::ImportGenFormat::Csv, 6, 300);
    const std::string tar = dir_.File("whole.tar.gz");
    WriteArchive(tar, "ustar", "gzip", {{"a.mbox", mails}, {"b.json", chat}});
    const std::string zip = dir_.File("whole.zip");
    WriteArchive(zip, "zip", "", {{"a.csv", csv}, {"b.mbox", mails}});
    const std::string tarBytes = vdtest::ReadFile(tar);
    const std::string zipBytes = vdtest::ReadFile(zip);
    const std::string gz = Compressed("gzip", mails);
    const std::string chatGz = Compressed("gzip", chat);
    struct Case {
        std::string name, bytes, member; // member: the one the damage hits
    };
    const std::vector<Case> cases = {
        {"cut.mbox.gz", gz.substr(0, gz.size() / 2), ""},
        {"bad.mbox.gz", gz.substr(0, gz.size() / 2) + std::string(4096, '\x55'), ""},
        {"cut.json.gz", chatGz.substr(0, chatGz.size() / 2), ""},
        {"cut.tar.gz", tarBytes.substr(0, tarBytes.size() * 3 / 4), ": b.json"},
        {"cut.zip", zipBytes.substr(0, zipBytes.size() * 3 / 4), ": b.mbox"},
    };
    ImportOptions strict;
    strict.Strict = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(c.name, c.bytes);
        const Outcome o = ReadAll({path});
        ASSERT_EQ(o.result, LogRunResult::Completed) << o.error;
        EXPECT_GT(o.articles, 0u);
        EXPECT_LT(o.articles, 6000u);
        ASSERT_FALSE(o.report.Stops.empty());
        const ImportCase& stop = o.report.Stops.back();
        EXPECT_EQ(stop.File, path + c.member);
        EXPECT_NE(stop.Text.find("the rest of " + path + " is not read"), std::string::npos)
            << stop.Text;
        EXPECT_EQ(o.report.Messages, o.articles);
        if (c.name.find(".mbox.gz") != std::string::npos) {
            // The messages before the one the damage cut, as if the archive ended there.
            ASSERT_GT(stop.Message, 1u);
            ASSERT_LE(stop.Message, ends.size());
            EXPECT_EQ(stop.Offset, ends[stop.Message - 2]);
            EXPECT_EQ(o, RunText(mails.substr(0, ends[stop.Message - 2]), InputFormat::Mbox));
        }
        const Outcome failed = ReadAll({path}, {}, strict);
        EXPECT_EQ(failed.result, LogRunResult::Failed);
        EXPECT_NE(failed.error.find(path + ": "), std::string::npos) << failed.error;
    }
    // Damage before the first message: nothing to keep, the run fails and says why.
    const std::string early = File("early.mbox.gz", gz.substr(0, 30));
    const Outcome o = ReadAll({early});
    EXPECT_EQ(o.result, LogRunResult::Failed);
    EXPECT_NE(o.error.find(early + ": "), std::string::npos) << o.error;
}

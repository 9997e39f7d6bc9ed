// The command line on imports: the ids mapping, every command on an imported file, the format
// override and the messages of a damaged file.
#include "CliCommon.h"
#include "CliTestSupport.h"
#include "SjisText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace veldramor;
using namespace veldramor::cli;

namespace {

using vdtest::Call;
using vdtest::Command;
using vdtest::Result;

// The CSV has three messages by two authors: u1 writes twice with the handle 佐藤, and the parent
// column makes message 2 answer 1 and message 3 answer 2.
class ImportCli : public ::testing::Test {
protected:
    void SetUp() override {
        vdtest::WriteFile(csv_, "id,author,handle,parent,body\n1,u1,佐藤,,hello\n2,u2,Kei,1,yes\n"
                                "3,u1,佐藤,2,no\n");
    }
    // The tests change these three settings, and the settings outlast the call that made them;
    // resetting them here keeps one test's settings out of the next.
    void TearDown() override {
        SetInputFormatOverride(std::nullopt);
        SetImportOptions({});
        SetReportFile("");
    }
    static void SetStrict(bool strict) {
        // The other options keep their defaults, so this also clears any option set earlier
        // through SetImportOptions.
        ImportOptions options;
        options.Strict = strict;
        SetImportOptions(options);
    }
    vdtest::TempDir dir_;
    std::string csv_ = dir_.File("talk.txt");
};

} // namespace

TEST_F(ImportCli, IdsListTheMappingInMemberIdOrder) {
    const Result r = Call(CmdIds, {csv_});
    ASSERT_EQ(r.rc, kExitOk) << r.err;
    const Result stats = Call(vdtest::Handler("stats"), {csv_});
    ASSERT_EQ(stats.rc, kExitOk);
    // The same members in the same order as the statistics table, each with its identity.
    std::istringstream ids(r.out), table(stats.out);
    std::string line, row;
    // The first row of the statistics table is its captions, which ids does not print.
    std::getline(table, row); // captions
    std::vector<std::string> sources;
    while (std::getline(ids, line)) {
        // Each ids line must have a table row in the same position, which checks that the order is
        // the same.
        ASSERT_TRUE(std::getline(table, row));
        const size_t tab = line.find('\t');
        sources.push_back(line.substr(0, tab));
        // A CSV file has no channels: the last column is empty.
        ASSERT_EQ(line.back(), '\t');
        // From "identity\tID\thandle\t", this keeps "ID\thandle" by dropping the identity and the
        // trailing tab; it must match the row up to its second tab.
        EXPECT_EQ(line.substr(tab + 1, line.size() - tab - 2),
                  row.substr(0, row.find('\t', row.find('\t') + 1)));
    }
    // No rows are left over, so both list the same number of members.
    EXPECT_FALSE(std::getline(table, row));
    // Two identities, u1 and u2, although u1 wrote twice.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_NE(r.out.find("\t佐藤\t\n"), std::string::npos);

    const Result csv = Call(CmdIds, {csv_, "--format", "csv"});
    // The CSV form ends its lines with CR LF, so the caption line keeps a \r before the \n.
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "identity,ID,handle,channels\r");
}

TEST_F(ImportCli, EveryCommandTakesAnImportAndItsSaveReadsBack) {
    const Result warriors = Call(vdtest::Handler("warriors"), {csv_});
    ASSERT_EQ(warriors.rc, kExitOk) << warriors.err;
    const std::string wrp = dir_.File("talk.wrp");
    // The .wrp saved from the import must give the same warriors output as the import itself.
    ASSERT_EQ(Call(CmdSave, {csv_, wrp}).rc, kExitOk);
    EXPECT_EQ(Call(vdtest::Handler("warriors"), {wrp}).out, warriors.out);
    // The eight characters at the start of the first row after the caption line, used here as a
    // member ID.
    const std::string firstId = warriors.out.substr(warriors.out.find('\n') + 1, 8);
    EXPECT_EQ(Call(CmdTargets, {csv_, firstId}).rc, kExitOk);
}

TEST_F(ImportCli, ErrorsAndTheOverride) {
    const std::string log = dir_.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());
    const std::string bad = dir_.File("bad.json");
    // The second message has no author, so a strict import fails on it and a lenient one skips it.
    vdtest::WriteFile(bad, R"({"messages":[{"id":"1","author":{"id":"a"}},{"id":"2"}]})");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int rc;
        const char* message;
    };
    // Strict for the cases below and for the stats call after them.
    SetStrict(true);
    const Case cases[] = {
        {"forum log", {log}, kExitError, "is a forum log"},
        {"damaged chat export", {bad}, kExitError, "chat file "},
        {"no file", {}, kExitUsage, "usage"},
        {"json in Shift-JIS", {csv_, "--sjis", "--format", "json"}, kExitUsage, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Call(CmdIds, c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The strict failure names the message by its position, 2, and the missing field.
    EXPECT_NE(
        Call(vdtest::Handler("stats"), {bad}).err.find("message 2: the message has no author id"),
        std::string::npos);

    // Read as a thread file, the CSV has no post line.
    SetInputFormatOverride(InputFormat::Dat);
    const Result forced = Call(vdtest::Handler("stats"), {csv_});
    EXPECT_EQ(forced.rc, kExitError);
    EXPECT_NE(forced.err.find("line 1: not a post line"), std::string::npos) << forced.err;

    // Leniently, the damaged export reads its first message and says what it skipped; the CSV
    // read as a thread file is refused, naming what it passed over.
    SetStrict(false);
    SetInputFormatOverride(std::nullopt);
    const Result lenient = Call(vdtest::Handler("stats"), {bad});
    EXPECT_EQ(lenient.rc, kExitOk) << lenient.err;
    EXPECT_EQ(lenient.err,
              "veldramor-cli: " + bad + ": read 1 message; skipped 1 (1 without a sender)\n");
    // Leniently, each of the four lines, the caption line among them, is skipped as not a post
    // line; with nothing left, the read still fails.
    SetInputFormatOverride(InputFormat::Dat);
    const Result none = Call(vdtest::Handler("stats"), {csv_});
    EXPECT_EQ(none.rc, kExitError);
    EXPECT_NE(none.err.find("no messages found in " + csv_ +
                            " (read as dat); skipped 4 (4 not a post line)"),
              std::string::npos)
        << none.err;
}

// --report writes the JSON report of the import, also of a clean one; a clean import says
// nothing on stderr.
TEST_F(ImportCli, TheReportFile) {
    const std::string mbox = dir_.File("list.mbox");
    // Message 1 has From:; message 2 has only its separator's sender; message 3 has a separator
    // without an address but has Reply-To:; message 4 has only its separator's sender.
    vdtest::WriteFile(mbox, "From ann@x.org Mon Jan  1 00:00:00 2024\nFrom: Ann <ann@x.org>\n"
                            "Message-ID: <1@x>\n\nhello\n\n"
                            "From BOB@X.org Mon Jan  1 00:00:00 2024\nSubject: no From:\n"
                            "Message-ID: <2@x>\nIn-Reply-To: <1@x>\n\nyes\n\n"
                            "From - Mon Jan  1 00:00:00 2024\nReply-To: Cy <cy@x.org>\n\nok\n\n"
                            "From ann@x.org Mon Jan  1 00:00:00 2024\nSubject: nothing\n");
    const std::string report = dir_.File("report.json");
    SetReportFile(report);
    const Result r = Call(CmdIds, {mbox});
    ASSERT_EQ(r.rc, kExitOk) << r.err;
    // The envelope's sender case-folded, the handle its local part as written.
    EXPECT_NE(r.out.find("\nbob@x.org\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tBOB\t\n"), std::string::npos) << r.out;
    // The identity taken from Reply-To: comes first in the output.
    EXPECT_EQ(r.out.find("cy@x.org\t"), 0u) << r.out;
    // The two senders from the separator line are those of messages 2 and 4, and the one from
    // Reply-To: is message 3.
    EXPECT_EQ(r.err, "veldramor-cli: " + mbox +
                         ": read 4 messages; 1 sender taken from Reply-To:; 2 senders taken from "
                         "the separator line\n");
    const std::string json = vdtest::ReadFile(report);
    EXPECT_NE(json.find(R"("counts": {"sender-from-reply-to": 1, "sender-from-separator": 2})"),
              std::string::npos)
        << json;
    // Offset 88 is where message 2's separator begins: the first message takes 40, 22 and 18 bytes
    // for its three header lines, 1 for the blank line, 6 for hello and 1 for the blank line after
    // it, which sum to 88.
    EXPECT_NE(json.find(R"({"reason": "sender-from-separator", "kind": "fallback", "file": ")" +
                        mbox + R"(", "message": 2, "offset": 88,)"),
              std::string::npos)
        << json;

    // The clean import rewrites the report, which then counts its three messages.
    const Result clean = Call(CmdIds, {csv_});
    ASSERT_EQ(clean.rc, kExitOk);
    EXPECT_EQ(clean.err, "");
    EXPECT_NE(vdtest::ReadFile(report).find(R"("messages": 3,)"), std::string::npos);

    // Strictly, the first message without From: fails the import; the report is still written.
    SetStrict(true);
    const Result strict = Call(CmdIds, {mbox});
    EXPECT_EQ(strict.rc, kExitError);
    EXPECT_NE(strict.err.find("line 7, message 2: no From address"), std::string::npos)
        << strict.err;
    // The failed import still writes a report, counting no messages.
    EXPECT_NE(vdtest::ReadFile(report).find(R"("messages": 0,)"), std::string::npos);

    // The report may not overwrite the input.
    SetReportFile(mbox);
    EXPECT_EQ(Call(CmdIds, {mbox}).rc, kExitUsage);
}

// A file in which no reader finds a message fails (exit 1) naming what it was read as; a CSV
// file whose names give no roles is refused with its columns, with or without --input-format.
TEST_F(ImportCli, FilesWithoutMessagesFailNamingWhatWasTried) {
    // A line of an account list and a CSV whose column names give no roles; neither holds a
    // message that any reader finds.
    const std::string passwd = dir_.File("passwd");
    vdtest::WriteFile(passwd, "root:x:0:0:root:/root:/bin/bash\n");
    const std::string odd = dir_.File("odd.txt");
    vdtest::WriteFile(odd, "post,who,words\np1,a,hello\np2,b,yes\n");
    struct Case {
        const char* name;
        std::string file;
        std::optional<InputFormat> forced;
        std::string message;
    };
    const Case cases[] = {
        {"account list", passwd, std::nullopt,
         "no messages found in " + passwd + " (read as log: it reads as no mail archive"},
        {"CSV forced as a forum log", csv_, InputFormat::Log,
         "no messages found in " + csv_ + " (read as log)"},
        {"CSV whose names give no roles", odd, std::nullopt,
         "The columns are: post, who, words. Name them with --csv-columns"},
        {"the same, named CSV", odd, InputFormat::Csv, "The columns are: post, who, words."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The override is set for each case, so a case without one does not inherit the previous
        // case's format; TearDown clears it at the end.
        SetInputFormatOverride(c.forced);
        const Result r = Call(vdtest::Handler("stats"), {c.file});
        EXPECT_EQ(r.rc, kExitError);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(ImportCli, TheProgramTakesTheFormatAndColumnOptions) {
    const std::string exe = VD_CLI_EXE;
    // Runs the real program with shell words and gives its exit code, or -1 if it did not exit
    // normally.
    const auto run = [&](const std::string& args) {
        const int status = std::system((exe + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("stats " + csv_ + " --input-format csv"), kExitOk);
    // Options may come before FILE; the CSV read as dat holds no message, so the run fails.
    EXPECT_EQ(run("ids --input-format dat " + csv_), kExitError);
    EXPECT_EQ(run("stats " + csv_ + " --input-format json"), kExitUsage);
    EXPECT_EQ(run("stats " + csv_ + " --input-format"), kExitUsage);
    const std::string odd = dir_.File("odd.csv");
    vdtest::WriteFile(odd, "post,who,words\np1,a,hello\n");
    // Forcing csv does not name the columns; --csv-columns gives each column its role, and the
    // same file then reads.
    EXPECT_EQ(run("stats --input-format csv " + odd), kExitError);
    EXPECT_EQ(run("stats --csv-columns id=post,author=who,body=words " + odd), kExitOk);
    EXPECT_EQ(run("stats " + odd + " --csv-columns"), kExitUsage);
    // The bound on what compressed data grow by: a number of bytes from 1, once.
    const std::string long_ = dir_.File("long.csv");
    // The file expands to more than 100000 bytes, so the 10000-byte bound below must refuse it.
    vdtest::WriteFile(long_, "id,author,body\n1,u1," + std::string(100000, 'x') + "\n");
    const std::string gz = long_ + ".gz";
    ASSERT_EQ(std::system(("gzip -c '" + long_ + "' > '" + gz + "'").c_str()), 0);
    EXPECT_EQ(run("stats " + gz + " --max-expanded 100000"), kExitOk);
    EXPECT_EQ(run("stats " + gz + " --max-expanded 10000"), kExitError);
    // Zero, a negative number, an exponent, an empty value and one past the largest 64-bit
    // unsigned value are each refused.
    for (const char* bad : {"0", "-1", "1e3", "", "18446744073709551616"}) {
        EXPECT_EQ(run("stats " + gz + " --max-expanded '" + bad + "'"), kExitUsage) << bad;
    }
    EXPECT_EQ(run("stats " + gz + " --max-expanded 5 --max-expanded 5"), kExitUsage);
    EXPECT_EQ(run("stats " + csv_ + " --strict --report " + dir_.File("r.json")), kExitOk);
    EXPECT_EQ(run("stats " + csv_ + " --strict --strict"), kExitUsage);
    EXPECT_EQ(run("stats " + csv_ + " --report"), kExitUsage);
    // pipermail is taken as a format, so this is not a usage error; the CSV read that way fails.
    EXPECT_EQ(run("stats " + csv_ + " --input-format pipermail"), kExitError);
    const std::string wrp = dir_.File("talk.wrp");
    ASSERT_EQ(run("save " + csv_ + " " + wrp), kExitOk);
    // A saved .wrp file is not imported, and --strict on it is a usage error.
    EXPECT_EQ(run("stats " + wrp + " --strict"), kExitUsage);
}

// Several FILEs, a folder and a .tar.gz of the same mail give every command the table of the
// messages in one file; a forum log among them is refused, and files passed over are named.
TEST_F(ImportCli, SeveralInputsFoldersAndArchivesReadAsOne) {
    // The two messages together in whole.mbox are the same as the two monthly files in the folder
    // and the archive.
    const std::string first = "From ann@x Mon Jan  1 00:00:00 2024\nFrom: Ann <ann@x>\n"
                              "Message-ID: <1@x>\n\nhello there\n\n";
    const std::string second = "From bob@x Mon Jan  1 00:00:00 2024\nFrom: Bob <bob@x>\n"
                               "Message-ID: <2@x>\nIn-Reply-To: <1@x>\n\nyes indeed\n\n";
    const std::string whole = dir_.File("whole.mbox");
    vdtest::WriteFile(whole, first + second);
    std::filesystem::create_directories(dir_.File("list/2024"));
    vdtest::WriteFile(dir_.File("list/2024/01.mbox"), first);
    vdtest::WriteFile(dir_.File("list/2024/02.mbox"), second);
    // A file with no messages in the folder, to be named as passed over.
    vdtest::WriteFile(dir_.File("list/notes.txt"), "nothing to read here\n");
    // tar and gzip are part of every Debian system.
    const std::string tgz = dir_.File("list.tar.gz");
    // -C makes list the top folder inside the archive, as on disk.
    ASSERT_EQ(std::system(("tar -czf '" + tgz + "' -C '" + dir_.File("") + "' list").c_str()), 0);

    // The statistics of the single file are what every other form of the same mail must give.
    const Result expected = Call(vdtest::Handler("stats"), {whole});
    ASSERT_EQ(expected.rc, kExitOk) << expected.err;
    const std::vector<std::vector<std::string>> inputs = {
        {dir_.File("list/2024/01.mbox"), dir_.File("list/2024/02.mbox")},
        {dir_.File("list")},
        {tgz}};
    for (const auto& files : inputs) {
        const Result r = Call(vdtest::Handler("stats"), files);
        EXPECT_EQ(r.rc, kExitOk) << r.err;
        EXPECT_EQ(r.out, expected.out);
    }
    EXPECT_NE(Call(vdtest::Handler("stats"), {dir_.File("list")})
                  .err.find("passed over 1 file holding no "
                            "discussion: " +
                            dir_.File("list/notes.txt")),
              std::string::npos);
    // The trailing ID of targets and OUT of save follow the FILEs.
    const Result ids = Call(CmdIds, {tgz});
    ASSERT_EQ(ids.rc, kExitOk) << ids.err;
    // "bob@x\t" is 6 characters; the 8 characters after it are bob's ID.
    const std::string bob = ids.out.substr(ids.out.find("bob@x\t") + 6, 8);
    EXPECT_EQ(
        Call(CmdTargets, {dir_.File("list/2024/01.mbox"), dir_.File("list/2024/02.mbox"), bob}).out,
        Call(CmdTargets, {whole, bob}).out);
    const std::string wrp = dir_.File("out.wrp");
    // With two FILEs the last argument is the output; save needs at least one input before it.
    ASSERT_EQ(Call(CmdSave, {tgz, whole, wrp}).rc, kExitOk);
    EXPECT_TRUE(std::filesystem::exists(wrp));

    const std::string log = std::string(VD_SOURCE_DIR) + "/examples/sample.log";
    // A forum log may not be mixed with other inputs; the run fails and prints no table.
    const Result mixed = Call(vdtest::Handler("warriors"), {whole, log});
    EXPECT_EQ(mixed.rc, kExitError);
    EXPECT_NE(mixed.err.find(log + ": it reads as a forum log, which is read on its own"),
              std::string::npos)
        << mixed.err;
    EXPECT_TRUE(mixed.out.empty());
    // The output names a file that is also an input, which is a usage error.
    const Result clash = Call(CmdSave, {whole, tgz, tgz});
    EXPECT_EQ(clash.rc, kExitUsage);
}

// Several inputs, a folder and an archive among them, make one report and one line on stderr that
// also names the files passed over; --strict fails at the first case in any of them, and the
// program takes --strict, --report and --max-expanded with several FILEs.
TEST_F(ImportCli, SeveralInputsMakeOneReport) {
    // A separator with no sender and no From: header, so the message has no sender.
    const std::string noSender = "From  Mon Jan  1 00:00:00 2024\nMessage-ID: <9@x>\n\nwho?\n\n";
    const std::string first = "From ann@x Mon Jan  1 00:00:00 2024\nFrom: Ann <ann@x>\n"
                              "Message-ID: <1@x>\n\nhello there\n\n";
    const std::string second = "From bob@x Mon Jan  1 00:00:00 2024\nFrom: Bob <bob@x>\n"
                               "Message-ID: <2@x>\nIn-Reply-To: <1@x>\n\nyes indeed\n\n";
    std::filesystem::create_directories(dir_.File("list/x"));
    // Each of the two files holds one readable message and one without a sender.
    vdtest::WriteFile(dir_.File("a.mbox"), first + noSender);
    vdtest::WriteFile(dir_.File("list/x/c.mbox"), second + noSender);
    vdtest::WriteFile(dir_.File("list/notes.txt"), "nothing to read here\n");
    const std::string tgz = dir_.File("list.tar.gz");
    ASSERT_EQ(
        std::system(("tar -czf '" + tgz + "' -C '" + dir_.File("list") + "' x notes.txt").c_str()),
        0);
    const std::string report = dir_.File("report.json");
    SetReportFile(report);
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{dir_.File("a.mbox"), tgz},
          std::vector<std::string>{dir_.File("a.mbox"), dir_.File("list")}}) {
        // Inside an archive a file is named as "archive: path within it", and in a folder by its
        // full path.
        const std::string inner = files[1] == tgz ? tgz + ": x/c.mbox" : dir_.File("list/x/c.mbox");
        const std::string passed =
            files[1] == tgz ? tgz + ": notes.txt" : dir_.File("list/notes.txt");
        const Result r = Call(vdtest::Handler("stats"), files);
        ASSERT_EQ(r.rc, kExitOk) << r.err;
        // Both inputs together give one line: 2 messages read, and the one message without a
        // sender in each file skipped.
        EXPECT_EQ(r.err, "veldramor-cli: 2 inputs: read 2 messages; skipped 2 (2 without a "
                         "sender); passed over 1 file holding no discussion: " +
                             passed + "\n");
        const std::string json = vdtest::ReadFile(report);
        EXPECT_NE(json.find(R"("file": ")" + dir_.File("a.mbox") + R"(", "message": 2,)"),
                  std::string::npos)
            << json;
        EXPECT_NE(json.find(R"("file": ")" + inner + R"(", "message": 2,)"), std::string::npos)
            << json;
    }
    SetStrict(true);
    const Result strict = Call(vdtest::Handler("stats"), {tgz, dir_.File("a.mbox")});
    EXPECT_EQ(strict.rc, kExitError);
    EXPECT_NE(strict.err.find(tgz + ": x/c.mbox: line 8, message 2: no From address"),
              std::string::npos)
        << strict.err;
    EXPECT_NE(vdtest::ReadFile(report).find(R"("messages": 0,)"), std::string::npos);

    const std::string exe = VD_CLI_EXE;
    const auto run = [&](const std::string& args) {
        const int status = std::system((exe + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string both = dir_.File("a.mbox") + " " + tgz;
    EXPECT_EQ(run("stats " + both + " --max-expanded 100000 --report " + report), kExitOk);
    EXPECT_EQ(run("stats --strict " + both + " --max-expanded 100000 --report " + report),
              kExitError);
    EXPECT_EQ(run("stats " + tgz + " --strict --max-expanded 100000"), kExitError);
    // The report may not overwrite an input, even one that is an archive.
    EXPECT_EQ(run("stats " + both + " --report " + tgz), kExitUsage);
}

// The channels each identity wrote in, as the last column of ids (comma-separated, in byte order)
// and as an array in JSON; --channel on the program reads only the channels it names.
TEST_F(ImportCli, IdsNameTheChannelsAndTheProgramChoosesThem) {
    const std::string account = dir_.File("result.json");
    const auto message = [](int id, const char* from) {
        return R"({"id": )" + std::to_string(id) + R"(, "type": "message", "from": "N",
                   "from_id": ")" +
               from + R"(", "text": "hi"})";
    };
    // user1 writes only in work and user2 writes in both chats, each message as N.
    vdtest::WriteFile(account, R"({"personal_information": {}, "chats": {"list": [
        {"name": "work", "type": "private_group", "id": 1, "messages": [)" +
                                   message(1, "user1") + "," + message(2, "user2") + R"(]},
        {"name": "家族", "type": "private_group", "id": 2, "messages": [)" +
                                   message(1, "user2") + R"(]}]}})");
    const Result tsv = Call(CmdIds, {account});
    ASSERT_EQ(tsv.rc, kExitOk) << tsv.err;
    EXPECT_NE(tsv.out.find("\tN\twork\n"), std::string::npos) << tsv.out;
    // work comes before 家族 because the ASCII bytes of work sort below the UTF-8 bytes of the other
    // name.
    EXPECT_NE(tsv.out.find("\tN\twork,家族\n"), std::string::npos) << tsv.out;
    const Result json = Call(CmdIds, {account, "--format", "json"});
    EXPECT_NE(json.out.find(R"("channels": ["work", "家族"]})"), std::string::npos) << json.out;

    const std::string out = dir_.File("out.tsv");
    const auto ids = [&](const std::string& args) {
        const int status = std::system(
            (std::string(VD_CLI_EXE) + " ids " + args + " > " + out + " 2>/dev/null").c_str());
        // Gives the output file's text, or "failed" when the program does not exit with 0.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? vdtest::ReadFile(out) : "failed";
    };
    // Reading only work, user2's channel list no longer has 家族 after work.
    EXPECT_EQ(ids(account + " --channel work").find("\twork,"), std::string::npos);
    const std::string home = ids("--channel 家族 " + account);
    // Only user2 wrote in 家族, so one line; ids prints no caption line.
    EXPECT_EQ(std::count(home.begin(), home.end(), '\n'), 1) << home;
    // --channel may be repeated and may name channels that hold nothing, as long as some message
    // is left.
    EXPECT_NE(ids("--channel work,nowhere --channel x " + account).find("user1\t"),
              std::string::npos);
    EXPECT_EQ(ids("--channel , " + account), "failed");
    // No channel matches, so no message remains and the command fails.
    EXPECT_EQ(ids("--channel nowhere " + account), "failed"); // no message left
}

// --subreddit keeps the communities named, whatever the case of their names, and only their
// authors; it is given once, with no empty name.
TEST_F(ImportCli, TheSubredditOptionKeepsCommunities) {
    const std::string dump = dir_.File("RC.ndjson");
    vdtest::WriteFile(
        dump,
        R"({"id":"a1","author":"ann","body":"hi","parent_id":"t3_x","created_utc":1,"subreddit":"Japan"})"
        "\n"
        R"({"id":"a2","author":"bob","body":"yo","parent_id":"t1_a1","created_utc":2,"subreddit":"cpp"})"
        "\n"
        R"({"id":"a3","author":"cid","body":"ok","parent_id":"t1_a1","created_utc":3,"subreddit":"japan"})"
        "\n");
    // Runs ids on the dump with these arguments, sets rc, and returns the identities at the start
    // of each line, sorted so that the order of the output does not matter.
    const auto ids = [&](const std::string& args, int& rc) {
        FILE* const pipe = ::popen(
            (std::string(VD_CLI_EXE) + " ids " + dump + " " + args + " 2>/dev/null").c_str(), "r");
        std::string out;
        char buf[256];
        while (pipe != nullptr && std::fgets(buf, sizeof buf, pipe) != nullptr) {
            out += buf;
        }
        const int status = pipe != nullptr ? ::pclose(pipe) : -1;
        rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::vector<std::string> sources;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            sources.push_back(line.substr(0, line.find('\t')));
        }
        std::sort(sources.begin(), sources.end());
        return sources;
    };
    int rc = -1;
    // JAPAN keeps both Japan and japan, with their authors ann and cid, and leaves out bob of cpp.
    EXPECT_EQ(ids("--subreddit JAPAN", rc), (std::vector<std::string>{"ann", "cid"}));
    EXPECT_EQ(rc, kExitOk);
    // A leading r/ is taken, and CPP matches cpp, so all three authors stay.
    EXPECT_EQ(ids("--subreddit r/CPP,japan", rc), (std::vector<std::string>{"ann", "bob", "cid"}));
    for (const char* bad :
         {"--subreddit", "--subreddit ''", "--subreddit a,,b", "--subreddit a --subreddit b"}) {
        // No value, an empty name, an empty name between commas and a second --subreddit are each
        // a usage error.
        ids(bad, rc);
        EXPECT_EQ(rc, kExitUsage) << bad;
    }
}

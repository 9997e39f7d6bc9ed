// The session's flows without a window: which inputs open as what, what a log run, a load and a
// save do to the members, the groups and the unsaved mark.
#include "SjisText.h"
#include "app/Session.h"
#include "app/Tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <utility>

using namespace veldramor;

namespace {

std::vector<WarriorRow> RowsOf(const MemberList& members) {
    std::vector<WarriorRow> rows;
    for (const auto& m : members) {
        rows.push_back(WarriorRowOf(WarriorRowCells(*m)));
    }
    return rows;
}

} // namespace

TEST(Session, InputKindByExactExtension) {
    const std::pair<const char*, InputKind> cases[] = {
        {"a.wrp", InputKind::ParamFile},    {"/x/y/b.wrp", InputKind::ParamFile},
        {".wrp", InputKind::ParamFile},     {"a.WRP", InputKind::ForumLog},
        {"a.wrp.txt", InputKind::ForumLog}, {"wrp", InputKind::ForumLog},
        {"a.wrpx", InputKind::ForumLog},    {"forum.log", InputKind::ForumLog},
        {"", InputKind::ForumLog}};
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(InputKindOf(path), kind) << path;
    }
}

// A log run derives the parameters and marks them unsaved; a save clears the mark; loading the
// saved file keeps the mark as it is and gives the same parameters.
TEST(Session, RunSaveAndLoadFlow) {
    vdtest::TempDir dir;
    const std::string log = dir.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());
    Session session;
    const OpenResult opened = session.Open(log);
    EXPECT_EQ(opened.Kind, InputKind::ForumLog);
    ASSERT_TRUE(opened.Ok);
    EXPECT_EQ(opened.Run, LogRunResult::Completed);
    EXPECT_EQ(session.LogFileName(), log);
    ASSERT_EQ(session.Members().size(), 3u);
    EXPECT_EQ(session.Members()[0]->LifeForce, 218);
    EXPECT_TRUE(session.PrmUnsaved());

    const std::string wrp = dir.File("forum.wrp");
    ASSERT_TRUE(session.SaveParams(wrp));
    EXPECT_FALSE(session.PrmUnsaved());

    ASSERT_TRUE(session.Open(log).Ok);
    EXPECT_TRUE(session.PrmUnsaved());
    const OpenResult loaded = session.Open(wrp);
    EXPECT_EQ(loaded.Kind, InputKind::ParamFile);
    ASSERT_TRUE(loaded.Ok);
    EXPECT_EQ(session.ParamFileName(), wrp);
    EXPECT_TRUE(session.PrmUnsaved()); // loading does not change the mark
    EXPECT_EQ(session.Members()[0]->LifeForce, 218);
}

// A battle parameter file run as a log (the window's log selection, a drop
// through the log path) loads as what it is, so that a save after it writes its members: the
// same bytes for a file the program wrote. The run keeps the unsaved mark and the log's name.
TEST(Session, ParameterFileRunAsALogLoadsAndSavesItsMembers) {
    vdtest::TempDir dir;
    const std::string log = dir.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());
    const std::string wrp = dir.File("forum.wrp");
    {
        Session writer;
        ASSERT_TRUE(writer.Open(log).Ok);
        ASSERT_TRUE(writer.SaveParams(wrp));
    }
    const std::string bytes = vdtest::ReadFile(wrp);

    Session session;
    ASSERT_TRUE(session.Open(log).Ok);
    ASSERT_TRUE(session.PrmUnsaved());
    session.SetInputFormat(InputFormat::Log); // the name decides even over a forced format
    EXPECT_EQ(session.RunLog(wrp), LogRunResult::Completed);
    EXPECT_EQ(session.LogFileName(), log);
    EXPECT_EQ(session.ParamFileName(), wrp);
    EXPECT_TRUE(session.PrmUnsaved());
    ASSERT_EQ(session.Members().size(), 3u);
    EXPECT_EQ(session.Members()[0]->LifeForce, 218);

    // Saved over itself and elsewhere: the same bytes.
    ASSERT_TRUE(session.SaveParams(wrp));
    EXPECT_EQ(vdtest::ReadFile(wrp), bytes);
    ASSERT_TRUE(session.SaveParams(dir.File("copy.wrp")));
    EXPECT_EQ(vdtest::ReadFile(dir.File("copy.wrp")), bytes);
    // Opened as a parameter file, the same.
    Session other;
    ASSERT_TRUE(other.Open(wrp).Ok);
    ASSERT_TRUE(other.SaveParams(dir.File("again.wrp")));
    EXPECT_EQ(vdtest::ReadFile(dir.File("again.wrp")), bytes);

    // A damaged one fails and keeps the members.
    const std::string bad = dir.File("bad.wrp");
    vdtest::WriteFile(bad, "\x05");
    std::string why;
    EXPECT_EQ(session.RunLog(bad, {}, &why), LogRunResult::Failed);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(session.Members().size(), 3u);
}

// A rebuild of the members empties both groups, as their warriors were made of the members it
// replaces; a failed or refused run or load leaves the members and both groups as they were.
TEST(Session, RebuildsEmptyTheGroupsAndFailuresKeepMembersAndGroups) {
    vdtest::TempDir dir;
    const std::string log = dir.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());
    const std::string bad = dir.File("bad.wrp");
    vdtest::WriteFile(bad, "not a parameter file");
    const std::string empty = dir.File("empty.csv");
    vdtest::WriteFile(empty, "id,author,body\n");
    const std::string noArticle = dir.File("notes.txt");
    vdtest::WriteFile(noArticle, "just some notes\n");
    Session saver;
    ASSERT_TRUE(saver.Open(log).Ok);
    const std::string wrp = dir.File("saved.wrp");
    ASSERT_TRUE(saver.SaveParams(wrp));

    struct Step {
        const char* name;
        std::string path;
        bool ok;
    };
    const Step steps[] = {{"missing log", dir.File("missing.log"), false},
                          {"damaged parameter file", bad, false},
                          {"refused: no messages", empty, false},
                          {"refused: a forum log without an article", noArticle, false},
                          {"refused: a device", "/dev/null", false},
                          {"log", log, true},
                          {"parameter file", wrp, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Session session;
        ASSERT_TRUE(session.Open(log).Ok);
        session.SetGroupMode(true);
        const std::vector<WarriorRow> rows = RowsOf(session.Members());
        session.GroupAdd(1, {rows[0], rows[1]});
        session.GroupAdd(2, {rows[2]});
        ASSERT_TRUE(session.RosterReady());
        const Member* before = session.Members()[0].get();
        EXPECT_EQ(session.Open(step.path).Ok, step.ok);
        EXPECT_EQ(session.Groups().A().empty(), step.ok);
        EXPECT_EQ(session.Groups().B().empty(), step.ok);
        EXPECT_EQ(session.RosterReady(), !step.ok);
        ASSERT_EQ(session.Members().size(), 3u);
        if (!step.ok) {
            EXPECT_EQ(session.Members()[0].get(), before);
            EXPECT_EQ(session.Groups().A().size(), 2u);
            EXPECT_EQ(session.Groups().B().size(), 1u);
            // The kept groups still make a battle of the kept members.
            session.PrepareBattle();
        }
    }
}

// An aborted run keeps the members, the articles and the unsaved mark.
TEST(Session, AbortedRunKeepsEverything) {
    vdtest::TempDir dir;
    const std::string log = dir.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());
    Session session;
    ASSERT_TRUE(session.Open(log).Ok);
    ASSERT_TRUE(session.SaveParams(dir.File("saved.wrp")));
    bool abort = false;
    LogRunHooks hooks;
    int yields = 0;
    hooks.yield = [&] { abort = ++yields == 3; };
    hooks.abortFlag = &abort;
    const Member* before = session.Members()[0].get();
    EXPECT_EQ(session.RunLog(log, hooks), LogRunResult::Aborted);
    EXPECT_EQ(session.Members()[0].get(), before);
    EXPECT_FALSE(session.PrmUnsaved());
}

// Group operations through the session: Add keeps ID order and skips members already in a
// group, Del removes the selected entries, CLR empties; prepare rebuilds the comment targets.
TEST(Session, GroupsAndBattlePreparation) {
    vdtest::TempDir dir;
    const std::string log = dir.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());
    Session session;
    ASSERT_TRUE(session.Open(log).Ok);
    const std::vector<WarriorRow> rows = RowsOf(session.Members());
    session.GroupAdd(1, {rows[2], rows[1]});
    session.GroupAdd(2, {rows[1], rows[0]});
    ASSERT_EQ(session.Groups().A().size(), 2u);
    EXPECT_EQ(session.Groups().A()[0]->Member->ID, "BBB00002");
    EXPECT_EQ(session.Groups().A()[1]->Member->ID, "CCC00003");
    ASSERT_EQ(session.Groups().B().size(), 1u);
    EXPECT_EQ(session.Groups().B()[0]->Member->ID, "AAA00001");
    EXPECT_TRUE(session.RosterReady());
    session.PrepareBattle();
    // B commented on A and C; only C is in the roster of a free-for-all battle.
    ASSERT_EQ(session.Groups().A()[0]->SayList.size(), 1u);
    EXPECT_EQ(session.Groups().A()[0]->SayList[0].ID, "CCC00003");
    session.GroupDel(1, {true, false});
    ASSERT_EQ(session.Groups().A().size(), 1u);
    EXPECT_FALSE(session.RosterReady());
    session.GroupClear(2);
    EXPECT_TRUE(session.Groups().B().empty());
    session.GroupAdd(3, rows); // no such side: nothing happens
    EXPECT_EQ(session.Groups().A().size(), 1u);
}

// An input of another format opens by its content whatever its name, derives the parameters and
// keeps its identities; its saved parameter file loads back to the same warrior table; a damaged
// import keeps everything; a forum log run forgets the identities.
TEST(Session, ImportsOpenByContentAndSaveLikeALog) {
    vdtest::TempDir dir;
    const std::string csv = dir.File("talk.log");
    vdtest::WriteFile(csv, "id,author,handle,parent,body\n1,u1,佐藤,,hello there\n2,u2,Kei,1,yes\n"
                           "3,u1,佐藤,2,no\n4,u3,Ann,1,indeed\n");
    Session session;
    ASSERT_TRUE(session.Open(csv).Ok);
    EXPECT_EQ(session.LastInputFormat(), InputFormat::Csv);
    ASSERT_EQ(session.Members().size(), 3u);
    ASSERT_EQ(session.Identities().size(), 3u);
    EXPECT_TRUE(session.PrmUnsaved());
    std::vector<std::array<std::string, WarriorCol::Count>> table;
    for (const auto& m : session.Members()) {
        table.push_back(WarriorRowCells(*m));
    }

    const std::string wrp = dir.File("talk.wrp");
    ASSERT_TRUE(session.SaveParams(wrp));
    Session loaded;
    ASSERT_TRUE(loaded.Open(wrp).Ok);
    std::vector<std::array<std::string, WarriorCol::Count>> again;
    for (const auto& m : loaded.Members()) {
        again.push_back(WarriorRowCells(*m));
    }
    EXPECT_EQ(again, table);

    // A strict import of a damaged file fails and keeps everything.
    const std::string bad = dir.File("bad.csv");
    vdtest::WriteFile(bad, "id,author,body\n1,u1,x\n1,u2,y\n");
    std::string why;
    ImportOptions strict;
    strict.Strict = true;
    session.SetImportOptions(strict);
    EXPECT_FALSE(session.Open(bad, {}, &why).Ok);
    EXPECT_NE(why.find("line 3: the id 1 was used before"), std::string::npos) << why;
    EXPECT_EQ(session.Members().size(), 3u);
    EXPECT_EQ(session.Identities().size(), 3u);
    session.SetImportOptions({});

    // Forced to read the CSV as a forum log, it holds no article: refused, the import stays.
    session.SetInputFormat(InputFormat::Log);
    EXPECT_FALSE(session.Open(csv, {}, &why).Ok);
    EXPECT_EQ(why, "no messages found in " + csv + " (read as log)");
    EXPECT_EQ(session.Members().size(), 3u);
    EXPECT_EQ(session.Identities().size(), 3u);
}

// A run that finds not one message or article is refused with what was tried, and so is UTF-16
// text; the members on display stay (a window would otherwise go empty without a word).
TEST(Session, RunsThatFindNothingAreRefusedAndKeepTheMembers) {
    vdtest::TempDir dir;
    const std::string log = dir.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());
    const std::string utf16Chat = std::string("\xFF\xFE{\0\"\0m\0\"\0:\0[\0]\0}\0", 18);
    struct Case {
        const char* name;
        std::string content;
        std::optional<InputFormat> forced;
        std::string message; // {} stands for the file's path
        bool refused = true; // for its content, not for damage
    };
    const Case cases[] = {
        {"empty file", "", std::nullopt,
         "no messages found in {} (read as log: it reads as no mail archive, chat export, "
         "thread file or CSV either)"},
        {"account list", "root:x:0:0:root:/root:/bin/bash\n", std::nullopt,
         "no messages found in {} (read as log: it reads as no mail"},
        {"binary data",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         std::nullopt, "it holds zero bytes, as binary data does)"},
        {"UTF-16 chat export", utf16Chat, std::nullopt,
         "{}: the file is UTF-16 text (with a byte order mark), which is not read"},
        {"forum log forced on a CSV file", "id,author,body\n1,a,x\n", InputFormat::Log,
         "no messages found in {} (read as log)"},
        {"CSV of no rows", "id,author,body\n", std::nullopt,
         "no messages found in {} (read as csv)"},
        {"chat export of no messages", R"({"messages":[]})", std::nullopt,
         "no messages found in {} (read as chat)"},
        {"CSV whose names give no roles", "post,who,words\np1,a,x\np2,b,y\n", std::nullopt,
         "The columns are: post, who, words", false},
        {"CSV mixing ';' and TAB", "id;author\tbody\n1;a\tx\n2;b\ty\n", std::nullopt,
         "The header line mixes separators (';' and TAB)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("input");
        vdtest::WriteFile(path, c.content);
        Session session;
        ASSERT_TRUE(session.Open(log).Ok);
        ASSERT_TRUE(session.SaveParams(dir.File("saved.wrp")));
        const Member* before = session.Members()[0].get();
        session.SetInputFormat(c.forced);
        std::string why;
        EXPECT_FALSE(session.Open(path, {}, &why).Ok);
        EXPECT_EQ(session.LastRunRefused(), c.refused);
        std::string message = c.message;
        if (const size_t at = message.find("{}"); at != std::string::npos) {
            message.replace(at, 2, path);
        }
        EXPECT_NE(why.find(message), std::string::npos) << why;
        ASSERT_EQ(session.Members().size(), 3u);
        EXPECT_EQ(session.Members()[0].get(), before);
        EXPECT_FALSE(session.PrmUnsaved());
        // A run that reads the log clears the mark; so does one that fails otherwise.
        ASSERT_TRUE(session.Open(log).Ok);
        EXPECT_FALSE(session.LastRunRefused());
        EXPECT_FALSE(session.Open(dir.File("missing.log")).Ok);
        EXPECT_FALSE(session.LastRunRefused());
    }
}

// Several inputs, a folder among them, run as one discussion; a refused run (a forum log among
// them, or nothing found) keeps the members, the groups and the unsaved mark as they were.
TEST(Session, SeveralInputsRunAsOneAndRefusalsKeepEverything) {
    vdtest::TempDir dir;
    const std::string mail = "From ann@x Mon Jan  1 00:00:00 2024\nFrom: ann@x\nMessage-ID: <1@x>\n"
                             "\nhello\n\n";
    const std::string reply = "From bob@x Mon Jan  1 00:00:00 2024\nFrom: bob@x\nMessage-ID: "
                              "<2@x>\nIn-Reply-To: <1@x>\n\nyes\n";
    const std::string a = dir.File("a.mbox");
    std::filesystem::create_directories(dir.File("more"));
    const std::string b = dir.File("more/b.mbox");
    vdtest::WriteFile(a, mail);
    vdtest::WriteFile(b, reply);
    vdtest::WriteFile(dir.File("more/logo.png"), std::string("\x89PNG\r\n\x1A\n\0\0", 10));
    const std::string log = dir.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());

    Session session;
    std::string why;
    ASSERT_EQ(session.RunInputs({a, dir.File("more")}, {}, &why), LogRunResult::Completed) << why;
    ASSERT_EQ(session.Members().size(), 2u);
    EXPECT_EQ(session.Identities().size(), 2u);
    EXPECT_EQ(session.LastInputFormat(), InputFormat::Mbox);
    EXPECT_EQ(session.LogFileName(), a);
    EXPECT_EQ(session.LastImportSummary().Read.size(), 2u);
    EXPECT_EQ(session.LastImportSummary().PassedOver,
              std::vector<std::string>{dir.File("more/logo.png")});
    int32_t comments = 0;
    for (const auto& m : session.Members()) {
        comments += m->CommentedCount;
    }
    EXPECT_EQ(comments, 1); // bob's reply found ann's message in the other file
    EXPECT_TRUE(session.PrmUnsaved());
    ASSERT_TRUE(session.SaveParams(dir.File("x.wrp")));
    session.GroupAdd(1, RowsOf(session.Members()));
    const size_t grouped = session.Groups().BattleList[1].size();
    ASSERT_EQ(grouped, 2u);

    const std::vector<std::vector<std::string>> refused = {
        {a, log}, {dir.File("more/logo.png"), dir.File("more/logo.png")}};
    for (const auto& paths : refused) {
        why.clear();
        EXPECT_EQ(session.RunInputs(paths, {}, &why), LogRunResult::Failed);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(session.Members().size(), 2u);
        EXPECT_EQ(session.Groups().BattleList[1].size(), grouped);
        EXPECT_FALSE(session.PrmUnsaved());
    }
    // One folder alone runs through the same path as several inputs.
    ASSERT_EQ(session.RunLog(dir.File("more"), {}, &why), LogRunResult::Completed) << why;
    EXPECT_EQ(session.Members().size(), 1u);
    EXPECT_TRUE(session.Groups().BattleList[1].empty());
}

// Leniently (the default), a file with messages that cannot be read whole imports the rest, and
// the session keeps the report of the run and its summary line; strictly, the first issue fails.
TEST(Session, KeepsTheReportOfTheLastRun) {
    vdtest::TempDir dir;
    const std::string mbox = dir.File("list.mbox");
    vdtest::WriteFile(mbox, "From ann@x.org Mon Jan  1 00:00:00 2024\nFrom: Ann <ann@x.org>\n"
                            "Message-ID: <1@x>\n\nhello\n\n"
                            "From bob@x.org Mon Jan  1 00:00:00 2024\nSubject: no From:\n"
                            "Message-ID: <2@x>\nIn-Reply-To: <1@x>\n\nyes\n\n"
                            "From ann@x.org Mon Jan  1 00:00:00 2024\nFrom: Ann <ann@x.org>\n"
                            "Message-ID: <3@x>\n\nok\n");
    Session session;
    std::string why;
    ASSERT_TRUE(session.Open(mbox, {}, &why).Ok) << why;
    EXPECT_EQ(session.Members().size(), 2u);
    EXPECT_TRUE(session.LastReport().Eventful());
    EXPECT_EQ(session.LastReport().Count(ImportIssue::Separator), 1u);
    EXPECT_EQ(session.LastReportSummary(),
              "read 3 messages; 1 sender taken from the separator line");

    ImportOptions strict;
    strict.Strict = true;
    session.SetImportOptions(strict);
    EXPECT_FALSE(session.Open(mbox, {}, &why).Ok);
    EXPECT_NE(why.find("line 7, message 2: no From address"), std::string::npos) << why;
    EXPECT_EQ(session.Members().size(), 2u);

    // A forum log run reports its articles, and nothing else.
    const std::string log = dir.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());
    ASSERT_TRUE(session.Open(log).Ok);
    EXPECT_FALSE(session.LastReport().Eventful());
    EXPECT_GT(session.LastReport().Messages, 0u);
}

// Over several inputs and in archives, the session keeps the one report of the run: a gzipped
// mail archive cut off keeps the messages before the cut, reported, unless the import is strict.
TEST(Session, KeepsTheReportOfARunOverSeveralInputs) {
    vdtest::TempDir dir;
    std::string mails;
    for (int i = 1; i <= 2000; ++i) {
        mails += "From u" + std::to_string(i % 13) + "@x Mon Jan  1 00:00:00 2024\nFrom: u" +
                 std::to_string(i % 13) + "@x\nMessage-ID: <" + std::to_string(i) +
                 "@x>\n\nmessage " + std::to_string(i * 7919 % 104729) + "\n\n";
    }
    const std::string whole = dir.File("list.mbox");
    vdtest::WriteFile(whole, mails);
    // gzip is part of every Debian system.
    ASSERT_EQ(std::system(("gzip -k '" + whole + "'").c_str()), 0);
    const std::string packed = vdtest::ReadFile(whole + ".gz");
    const std::string cut = dir.File("cut.mbox.gz");
    vdtest::WriteFile(cut, packed.substr(0, packed.size() / 2));
    const std::string other = dir.File("other.mbox");
    vdtest::WriteFile(other, "From ann@x Mon Jan  1 00:00:00 2024\nFrom: ann@x\n\nhi\n\n");

    Session session;
    std::string why;
    ASSERT_EQ(session.RunInputs({other, cut}, {}, &why), LogRunResult::Completed) << why;
    const ImportReport& report = session.LastReport();
    EXPECT_GT(report.Messages, 1u);
    EXPECT_LT(report.Messages, 2001u);
    ASSERT_EQ(report.Stops.size(), 1u);
    EXPECT_EQ(report.Stops[0].File, cut);
    EXPECT_EQ(report.Stops[0].Message, report.Messages);
    EXPECT_NE(session.LastReportSummary().find("the reading of " + cut + " stopped at damage"),
              std::string::npos)
        << session.LastReportSummary();
    // One archive alone runs the same way, through RunLog.
    ASSERT_TRUE(session.Open(cut, {}, &why).Ok) << why;
    EXPECT_EQ(session.LastReport().Stops.size(), 1u);

    ImportOptions strict;
    strict.Strict = true;
    session.SetImportOptions(strict);
    const size_t members = session.Members().size();
    EXPECT_EQ(session.RunInputs({other, cut}, {}, &why), LogRunResult::Failed);
    EXPECT_NE(why.find(cut + ": cannot read the archive"), std::string::npos) << why;
    EXPECT_EQ(session.Members().size(), members);
    EXPECT_TRUE(session.LastReport().Stops.empty());
}

// A run that finds nothing is refused, whatever the format it reads the file in.
TEST(Session, NothingFoundInEveryFormat) {
    vdtest::TempDir dir;
    const std::string log = dir.File("forum.log");
    vdtest::WriteFile(log, vdtest::WorkedExampleLog());
    const std::pair<InputFormat, std::string> cases[] = {
        {InputFormat::Log, "no article here\n"},
        {InputFormat::Mbox, ""},
        {InputFormat::Mbox, "\n\n"},
        {InputFormat::Pipermail, ""},
        {InputFormat::Chat, ""},
        {InputFormat::Chat, R"({"messages": []})"},
        {InputFormat::Dat, ""},
        {InputFormat::Csv, ""},
        {InputFormat::Csv, "id,author,body\n"},
    };
    for (const auto& [format, content] : cases) {
        SCOPED_TRACE(std::string(InputFormatName(format)) + ": " + content);
        const std::string path = dir.File("input");
        vdtest::WriteFile(path, content);
        Session session;
        ASSERT_TRUE(session.Open(log).Ok);
        session.SetInputFormat(format);
        std::string why;
        EXPECT_FALSE(session.Open(path, {}, &why).Ok);
        EXPECT_TRUE(session.LastRunRefused());
        EXPECT_EQ(why, "no messages found in " + path + " (read as " +
                           std::string(InputFormatName(format)) + ")");
        EXPECT_EQ(session.Members().size(), 3u);
    }
}

// A FIFO or a device is refused with a clear message, without waiting on it.
TEST(Session, FifosAndDevicesAreRefusedClearly) {
    vdtest::TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "it is a FIFO (named pipe), not a file"},
        {"/dev/null", "it is a character device, not a file"},
    };
    for (const auto& [path, message] : cases) {
        Session session;
        std::string why;
        EXPECT_EQ(session.RunLog(path, {}, &why), LogRunResult::Failed);
        EXPECT_TRUE(session.LastRunRefused());
        EXPECT_NE(why.find(message), std::string::npos) << why;
        EXPECT_NE(why.find(path), std::string::npos) << why;
    }
}

namespace {

// A CSV talk over three days: a and b write, c answers across the days.
constexpr const char* kDatedCsv = "id,author,handle,parent,body,date\n"
                                  "1,a@x.org,Ann,,hello,2024-01-01T10:00:00Z\n"
                                  "2,b@y.org,Ann,1,hi there,2024-01-01T11:00:00Z\n"
                                  "3,c@z.org,Cy,2,again,2024-01-02T09:00:00+09:00\n"
                                  "4,a@w.org,Ann W,3,later,1704186000\n"
                                  "5,c@z.org,Cy,1,last,2024-01-03T08:00:00Z\n";

// The members as text, for comparisons.
std::string Text(const Session& s) {
    std::string out;
    for (const auto& m : s.Members()) {
        out += m->ID + " " + std::to_string(m->SayCount) + "/" + std::to_string(m->SayVolume) +
               " " + std::to_string(m->CommentedCount) + " " + std::to_string(m->SayList.size()) +
               "\n";
    }
    return out;
}

} // namespace

// The period and the aliases of the import on display are applied from its records: the same
// members as a run with them, the groups emptied and the parameters unsaved as after a run; a
// period without messages fails and changes nothing.
TEST(SessionPeriod, RebuildsTheImportOnDisplayAsARunWould) {
    vdtest::TempDir dir;
    const std::string csv = dir.File("talk.csv");
    vdtest::WriteFile(csv, kDatedCsv);
    Session session;
    session.SetKeepRecords(true);
    ASSERT_EQ(session.RunLog(csv), LogRunResult::Completed);
    EXPECT_EQ(session.FirstMessageTime(), 1704103200);
    EXPECT_EQ(session.LastMessageTime(), 1704268800);
    const std::string whole = Text(session);

    Period period;
    period.Since = 1704153600; // 2024-01-02 00:00 UTC
    const std::vector<WarriorRow> rows = RowsOf(session.Members());
    session.GroupAdd(1, {rows[0]});
    ASSERT_TRUE(session.SaveParams(dir.File("x.wrp")));
    ASSERT_FALSE(session.PrmUnsaved());
    ASSERT_EQ(session.SetPeriod(period), LogRunResult::Completed);
    EXPECT_EQ(session.CurrentPeriod(), period);
    EXPECT_TRUE(session.Groups().A().empty());
    EXPECT_TRUE(session.PrmUnsaved());
    Session fresh;
    ImportOptions options;
    options.Period = period;
    fresh.SetImportOptions(options);
    ASSERT_EQ(fresh.RunLog(csv), LogRunResult::Completed);
    EXPECT_EQ(Text(session), Text(fresh));
    EXPECT_EQ(session.Members().size(), 2u);
    EXPECT_EQ(session.LastMessageTime(), 1704268800); // the whole import's, whatever the period

    Period empty;
    empty.Since = 1804153600;
    std::string why;
    EXPECT_EQ(session.SetPeriod(empty, {}, &why), LogRunResult::Failed);
    EXPECT_EQ(why, "no messages in the period");
    EXPECT_EQ(session.CurrentPeriod(), period);
    EXPECT_EQ(Text(session), Text(fresh));

    ASSERT_EQ(session.SetPeriod({}), LogRunResult::Completed);
    EXPECT_EQ(Text(session), whole);
    // Ann under two addresses, and the same local part at two domains.
    const std::vector<AliasSuggestion> suggested = session.AliasSuggestions();
    ASSERT_EQ(suggested.size(), 2u);
    EXPECT_EQ(suggested[0].Identity, "b@y.org");
    EXPECT_EQ(suggested[0].Canonical, "a@x.org");
    EXPECT_EQ(suggested[0].Reason, AliasSuggestion::Why::SameName);
    EXPECT_EQ(suggested[1].Identity, "a@w.org");
    EXPECT_EQ(suggested[1].Reason, AliasSuggestion::Why::SameLocalPart);
    const AliasTable aliases = AliasTable::Of({{"b@y.org", "a@x.org", 0}});
    ASSERT_EQ(session.SetAliases(aliases), LogRunResult::Completed);
    EXPECT_EQ(session.CurrentAliases(), aliases);
    EXPECT_EQ(session.Members().size(), 3u);
    EXPECT_EQ(session.AliasSuggestions().size(), 1u);
    const std::vector<ActivityRow> activity = session.Activity(ActivityBy::Day);
    ASSERT_EQ(activity.size(), 4u);
    EXPECT_EQ(activity[0].Period, "2024-01-01");
    EXPECT_EQ(activity[0].Messages, 2u); // a and b as one member
}

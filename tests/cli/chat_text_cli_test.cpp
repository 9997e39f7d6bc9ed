// The command line on the chat apps' texts: the reply rule option of every command that reads
// inputs, its default per format, its refusal of a wrong value, and the rule in the summary line.
#include "SjisText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include <sys/wait.h>

namespace {

struct Outcome {
    int rc = -1;
    std::string out, err;
};

// The real program with the arguments (shell words), its output and error text caught.
Outcome Program(const std::string& args) {
    vdtest::TempDir dir;
    const std::string out = dir.File("out"), err = dir.File("err");
    const int status =
        std::system((std::string(VD_CLI_EXE) + " " + args + " >" + out + " 2>" + err).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, vdtest::ReadFile(out),
            vdtest::ReadFile(err)};
}

} // namespace

TEST(ChatTextCli, ReplyRuleOptionDefaultAndSummary) {
    vdtest::TempDir dir;
    const std::string chat = dir.File("chat.txt");
    vdtest::WriteFile(chat, "31/01/2024, 10:00 - Ann: hello\n31/01/2024, 10:03 - Bob: yes\n"
                            "31/01/2024, 10:20 - Ann: later\n");
    // The default of a WhatsApp text is adjacent:5, named in the summary line.
    const Outcome byDefault = Program("stats " + chat);
    ASSERT_EQ(byDefault.rc, 0) << byDefault.err;
    EXPECT_NE(byDefault.err.find(chat + ": read 3 messages; replies: adjacent:5"),
              std::string::npos)
        << byDefault.err;
    // Each rule on every command that reads inputs; the statistics show the comments it made:
    // Bob answers Ann within 5 minutes, Ann answers Bob after 17.
    const struct {
        const char* rule;
        const char* sameAs;  // the rule whose statistics these are, or "" for its own
        const char* summary; // in the summary line, or "" for no line
    } cases[] = {
        {"adjacent", "", "replies: adjacent:5"},
        {"adjacent:30", "", "replies: adjacent:30"},
        {"none", "", "replies: none"},
        {"links", "none", ""},
        {"adjacent:5", "adjacent", "replies: adjacent:5"},
    };
    std::map<std::string, std::string> statsOf;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        for (const char* command : {"warriors", "ids", "graph"}) {
            const Outcome r =
                Program(std::string(command) + " " + chat + " --reply-rule " + c.rule);
            EXPECT_EQ(r.rc, 0) << command << ": " << r.err;
        }
        const Outcome stats = Program("stats --reply-rule " + std::string(c.rule) + " " + chat);
        ASSERT_EQ(stats.rc, 0) << stats.err;
        EXPECT_NE(stats.err.find(c.summary), std::string::npos) << stats.err;
        EXPECT_EQ(stats.err.empty(), *c.summary == '\0') << stats.err;
        if (*c.sameAs != '\0') {
            EXPECT_EQ(stats.out, statsOf.at(c.sameAs));
        } else {
            for (const auto& [rule, other] : statsOf) {
                EXPECT_NE(stats.out, other) << rule;
            }
        }
        statsOf[c.rule] = stats.out;
    }
    // Wrong values are usage errors that say what the option takes.
    for (const char* bad : {"adjacent:", "adjacent:-1", "adjacent:1x", "sometimes", "''"}) {
        SCOPED_TRACE(bad);
        const Outcome r = Program("stats " + chat + " --reply-rule " + bad);
        EXPECT_EQ(r.rc, 2);
        EXPECT_NE(r.err.find("--reply-rule takes links, adjacent, adjacent:MINUTES (0 to 525600) "
                             "or none"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(Program("stats " + chat + " --reply-rule").rc, 2);
    EXPECT_EQ(Program("stats " + chat + " --reply-rule none --reply-rule links").rc, 2);
}

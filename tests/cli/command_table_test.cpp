// The table of commands is the one list of them: --help lists them, the bash completion is made
// from --completion-words, and the program runs each by its name.
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace veldramor::cli;

namespace {

// The program's standard output and standard error with these arguments, and its exit code.
vdtest::Result RunProgram(const std::string& args) {
    std::string text;
    FILE* const pipe = ::popen((std::string(VD_CLI_EXE) + " " + args + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "", "popen failed"};
    }
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        text.append(buf, n);
    }
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text, ""};
}

std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (const CommandEntry& c : Commands()) {
        names.emplace_back(c.Name);
    }
    return names;
}

// The first word of each line that starts with exactly two spaces and a letter, from the line
// after "commands:" to the first empty line.
std::vector<std::string> HelpCommandNames(const std::string& help) {
    std::vector<std::string> names;
    const size_t from = help.find("\ncommands:\n");
    if (from == std::string::npos) {
        return names;
    }
    std::istringstream lines(help.substr(from + 11));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && std::isalpha(line[2]) != 0) {
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return names;
}

} // namespace

TEST(CommandTable, HelpListsTheTableCommandsInOrder) {
    const vdtest::Result help = RunProgram("--help");
    ASSERT_EQ(help.rc, kExitOk);
    EXPECT_EQ(HelpCommandNames(help.out), TableNames());
}

// A line per command with its own options, then the options of every command.
TEST(CommandTable, CompletionWordsListTheTableCommandsAndOptions) {
    const vdtest::Result words = RunProgram("--completion-words");
    ASSERT_EQ(words.rc, kExitOk);
    std::string expected;
    for (const CommandEntry& c : Commands()) {
        expected += c.Name;
        for (const CommandOption& o : c.Options) {
            expected += " " + std::string(o.Name) + (o.TakesValue ? "=" : "");
        }
        expected += "\n";
    }
    EXPECT_EQ(words.out.substr(0, expected.size()), expected);
    const std::string rest = words.out.substr(std::min(expected.size(), words.out.size()));
    EXPECT_EQ(rest.rfind("* --input-format= ", 0), 0u) << rest;
    EXPECT_NE(rest.find(" --help\n"), std::string::npos) << rest;
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1);
}

// Every command of the table runs by its name: without its arguments it is a usage error of that
// command, never an unknown command; a name not in the table is one.
TEST(CommandTable, TheProgramRunsEveryTableCommand) {
    for (const std::string& name : TableNames()) {
        const vdtest::Result r = RunProgram(name);
        EXPECT_EQ(r.rc, kExitUsage) << name << ": " << r.out;
        EXPECT_EQ(r.out.find("unknown command"), std::string::npos) << name << ": " << r.out;
    }
    const vdtest::Result unknown = RunProgram("fight");
    EXPECT_EQ(unknown.rc, kExitUsage);
    EXPECT_NE(unknown.out.find("unknown command fight"), std::string::npos) << unknown.out;
}

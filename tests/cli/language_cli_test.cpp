// The language of the battle commands' output: without --lang it stays the Japanese output the
// files under expected/ keep (written by the program before English lines existed).
#include "CliCommon.h"
#include "CliTestSupport.h"
#include "SjisText.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace veldramor::cli;

namespace {

const std::string kSample = std::string(VD_SOURCE_DIR) + "/examples/sample.log";
const std::string kExpected = std::string(VD_SOURCE_DIR) + "/tests/cli/expected/";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The output with the 活動時間 cells of the battle tables (real milliseconds) blanked: the fifth
// field of every row after a "=== A" or "=== B" line and its captions.
std::string WithoutTimes(const std::string& text, char separator) {
    std::string out;
    bool inTable = false;
    bool captions = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        start = end;
        if (line.rfind("=== ", 0) == 0) {
            inTable = true;
            captions = true;
        } else if (captions) {
            captions = false;
        } else if (inTable) {
            size_t field = 0;
            for (int i = 0; i < 4 && field != std::string::npos; ++i) {
                field = line.find(separator, field);
                field = field == std::string::npos ? field : field + 1;
            }
            if (field != std::string::npos) {
                const size_t fieldEnd = line.find(separator, field);
                if (fieldEnd != std::string::npos) {
                    line.replace(field, fieldEnd - field, "*");
                }
            }
        }
        out += line;
    }
    return out;
}

struct JapaneseCase {
    const char* Name;
    vdtest::Command Command;
    std::vector<std::string> Args;
    const char* Expected; // file under expected/
    char Separator;
};

TEST(JapaneseOutput, IsByteForByteTheOutputOfBefore) {
    const JapaneseCase cases[] = {
        {"free-for-all",
         CmdBattle,
         {kSample, "--a", "LYV73895,XUW59155,FJC33905", "--seed", "7"},
         "battle-free-for-all.tsv",
         '\t'},
        {"group battle, CSV in Shift-JIS",
         CmdBattle,
         {kSample, "--a", "LYV73895,XUW59155,BQW41705,CUH35004", "--b",
          "FJC33905,CHM41287,CMW13764,DJA37412", "--seed", "143", "--format", "csv", "--sjis"},
         "battle-group.sjis.csv",
         ','},
        {"tournament",
         CmdTournament,
         {kSample, "--a", "LYV73895,XUW59155,BQW41705", "--b", "FJC33905,CHM41287", "--battles",
          "40", "--seed", "7"},
         "tournament-group.tsv",
         '\t'},
    };
    for (const JapaneseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const vdtest::Result r = vdtest::Call(c.Command, c.Args);
        ASSERT_EQ(r.rc, kExitOk) << r.err;
        const std::string expected = ReadAll(kExpected + c.Expected);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(WithoutTimes(r.out, c.Separator), WithoutTimes(expected, c.Separator));
    }
}

TEST(JapaneseOutput, HtmlLogIsByteForByteTheLogOfBefore) {
    vdtest::TempDir dir;
    const std::string html = dir.File("log.html");
    const vdtest::Result r = vdtest::Call(
        CmdBattle, {kSample, "--a", "LYV73895,XUW59155,FJC33905", "--seed", "7", "--html", html});
    ASSERT_EQ(r.rc, kExitOk) << r.err;
    EXPECT_EQ(ReadAll(html), ReadAll(kExpected + "battle-free-for-all.html"));
}

} // namespace

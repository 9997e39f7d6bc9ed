#include "settings/AliasMemory.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldramor {
namespace {

using test::TempDir;

// Aliases are kept per input (the same paths in the same order), beside the settings file, in
// the command line's file format; an empty table removes the file.
TEST(AliasMemory, KeepsOneFilePerInputBesideTheSettings) {
    TempDir dir;
    const AliasMemory memory(dir / "v.ini");
    const std::vector<std::string> a = {"/data/list.mbox"};
    const std::vector<std::string> ab = {"/data/list.mbox", "/data/more.mbox"};
    EXPECT_FALSE(memory.Read(a));
    const std::string text = "bob@home.example = bob@work.example\n";
    ASSERT_TRUE(memory.Write(a, text, {}));
    EXPECT_EQ(memory.FileOf(a).parent_path(), dir / "v.ini.aliases");
    EXPECT_EQ(memory.Read(a), text);
    EXPECT_FALSE(memory.Read(ab));
    EXPECT_FALSE(memory.Read({"/data/more.mbox", "/data/list.mbox"}));
    ASSERT_TRUE(memory.Write(a, "", {}));
    EXPECT_FALSE(memory.Read(a));
    EXPECT_FALSE(std::filesystem::exists(memory.FileOf(a)));
}

// A write that fails says where, and keeps what was kept before.
TEST(AliasMemory, FailedWriteIsReportedAndKeepsTheOldFile) {
    TempDir dir;
    const AliasMemory memory(dir / "v.ini");
    const std::vector<std::string> input = {"/data/chat.json"};
    ASSERT_TRUE(memory.Write(input, "a = b\n", {}));
    // A folder where the file would go cannot be replaced by a file.
    const AliasMemory blocked(dir / "blocked.ini");
    std::filesystem::create_directories(blocked.FileOf(input));
    std::string reported;
    EXPECT_FALSE(
        blocked.Write(input, "a = c\n", [&](const std::string& message) { reported = message; }));
    EXPECT_NE(reported.find(AliasMemory::KeyOf(input) + " に書き込めません"), std::string::npos)
        << reported;
    EXPECT_EQ(memory.Read(input), "a = b\n");
    EXPECT_FALSE(AliasMemory({}).Read(input));
}

} // namespace
} // namespace veldramor

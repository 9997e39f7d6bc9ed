/*
 * Checks that CsvColumnMemory keeps, in a CsvColumns section, one value per CSV header that maps
 * each header column to one of its known field names or to none. Writes go through a ProfileFile
 * and reads take a loaded ProfileDocument, so each check reloads after writing. A stored value is
 * accepted only when it fits the header exactly.
 */
#include "settings/CsvColumnMemory.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldramor {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Field indexes follow this order: id 0, author 1, handle 2, parent 3, body 4, size 5.
const CsvColumnMemory kMemory({"id", "author", "handle", "parent", "body", "size"});
const std::vector<std::string> kHeader = {"id", "message_id", "author", "text"};

// A mapping written for a header reads back for that header only, and every other line of the
// file stays as it was.
TEST(CsvColumnMemory, RemembersPerHeaderAndKeepsTheRestOfTheFile) {
    TempDir dir;
    const auto path = dir / "v.ini";
    const std::string before = "; mine\r\n[Other]\r\nKey = 1\r\n";
    WriteFile(path, before);
    const ProfileFile profile(path);
    EXPECT_FALSE(kMemory.Read(profile.Load(), kHeader));
    // One index per header column, -1 for none: id gets nothing, message_id gets field 0 (id),
    // author 1, and text 4 (body), which is stored as ,id,author,body.
    ASSERT_TRUE(kMemory.Write(profile, kHeader, {-1, 0, 1, 4}, {}));
    EXPECT_EQ(kMemory.Read(profile.Load(), kHeader), (std::vector<int>{-1, 0, 1, 4}));
    EXPECT_FALSE(kMemory.Read(profile.Load(), {"id", "message_id", "author", "body"}));
    // Joining the names without a separator gives the same characters, yet the key must differ.
    EXPECT_FALSE(kMemory.Read(profile.Load(), {"idmessage_id", "author", "text"}));
    const std::string after = ReadFile(path);
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_NE(
        after.find("[CsvColumns]\r\n" + CsvColumnMemory::KeyOf(kHeader) + "=,id,author,body\r\n"),
        std::string::npos)
        << after;
}

// A hand-edited value that does not fit the header is no mapping.
TEST(CsvColumnMemory, ValuesThatDoNotFitAreIgnored) {
    const std::string key = CsvColumnMemory::KeyOf(kHeader);
    const struct {
        std::string value;
        bool fits;
    } cases[] = {
        {",id,author,body", true},
        {"id,,author,size", true},
        {",id,author", false},
        {",id,author,body,", false},
        {",id,id,body", false},
        {",id,writer,body", false},
        {"", false},
        {",,,", true},
    };
    // A value fits only with one name per header column (four here), each name empty or a known
    // field, and no field used twice; ,,, is four empty names and fits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TempDir dir;
        const auto path = dir / "v.ini";
        WriteFile(path, "[CsvColumns]\n" + key + "=" + c.value + "\n");
        EXPECT_EQ(kMemory.Read(ProfileFile(path).Load(), kHeader).has_value(), c.fits);
    }
}

TEST(CsvColumnMemory, UnwritableFileReportsTheError) {
    TempDir dir;
    std::string message;
    // The parent path is created as a plain file before Write, so no folder can be made there.
    const ProfileFile blocked(dir / "file" / "v.ini");
    WriteFile(dir / "file", "not a folder");
    EXPECT_FALSE(
        kMemory.Write(blocked, kHeader, {0, -1, 1, 4}, [&](const std::string& m) { message = m; }));
    EXPECT_NE(message.find("に書き込めません"), std::string::npos);
}

} // namespace
} // namespace veldramor

/*
 * Checks how the settings file path is chosen. When the executable's folder is writable, the file
 * goes beside the executable, with the executable's last extension replaced by .ini. Otherwise it
 * goes in a user config folder. ChooseSettingsFilePath takes the writability and both candidate
 * folders as arguments, so every branch is tested without touching the disk.
 */
#include "settings/SettingsLocation.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace veldramor {
namespace {

struct BesideCase {
    const char* executable;
    const char* settings;
};

void PrintTo(const BesideCase& c, std::ostream* os) {
    *os << c.executable;
}

class SettingsBesideTest : public ::testing::TestWithParam<BesideCase> {};

TEST_P(SettingsBesideTest, ExtensionReplacedByIni) {
    EXPECT_EQ(SettingsFileBesideExecutable(GetParam().executable).string(), GetParam().settings);
}

// Only the last extension of the file name is replaced, dots in folder names are ignored, and a
// trailing dot counts as an empty extension.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsBesideTest,
                         ::testing::Values(BesideCase{"/opt/vd/veldramor", "/opt/vd/veldramor.ini"},
                                           BesideCase{"/opt/vd/prog.exe", "/opt/vd/prog.ini"},
                                           BesideCase{"/opt/v.d/veldramor",
                                                      "/opt/v.d/veldramor.ini"},
                                           BesideCase{"/a/prog.tar.gz", "/a/prog.tar.ini"},
                                           BesideCase{"/a/prog.", "/a/prog.ini"}));

TEST(SettingsLocation, UnwritableFolderMovesToUserConfig) {
    const std::filesystem::path exe = "/usr/bin/veldramor";
    // When the folder is not writable, an absolute config folder is used. An empty or relative one
    // falls back to .config under home. With neither folder given, the file stays beside the
    // executable.
    EXPECT_EQ(ChooseSettingsFilePath(exe, true, "/x", "/home/u"), "/usr/bin/veldramor.ini");
    EXPECT_EQ(ChooseSettingsFilePath(exe, false, "/cfg", "/home/u"),
              "/cfg/veldramor/veldramor.ini");
    EXPECT_EQ(ChooseSettingsFilePath(exe, false, "", "/home/u"),
              "/home/u/.config/veldramor/veldramor.ini");
    EXPECT_EQ(ChooseSettingsFilePath(exe, false, "relative/cfg", "/home/u"),
              "/home/u/.config/veldramor/veldramor.ini");
    EXPECT_EQ(ChooseSettingsFilePath(exe, false, "", ""), "/usr/bin/veldramor.ini");
}

TEST(SettingsLocation, WritableFolderKeepsFileBesideExecutable) {
    test::TempDir dir;
    EXPECT_EQ(SettingsFilePath(dir / "veldramor"), dir / "veldramor.ini");
}

TEST(SettingsLocation, FolderWithSeparator) {
    // A bare name resolves against the current folder.
    EXPECT_EQ(FolderWithSeparator("/opt/vd/veldramor"), "/opt/vd/");
    EXPECT_EQ(FolderWithSeparator("/veldramor"), "/");
    EXPECT_EQ(FolderWithSeparator("veldramor"), std::filesystem::current_path().string() + "/");
}

} // namespace
} // namespace veldramor

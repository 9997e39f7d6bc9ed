// A settings file as the program stores it, with a value other than the design value in every
// key: reading every section and writing it back gives the same file byte for byte, so no section
// or key name has changed and no key is read under one name and written under another.
#include "settings/CsvColumnMemory.h"
#include "settings/LanguageSettings.h"
#include "settings/RecentFiles.h"
#include "settings/WindowSettings.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldramor {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::filesystem::path kStored =
    std::filesystem::path(VD_SOURCE_DIR) / "tests/settings/data/stored.ini";

TEST(StoredFile, EverySectionReadAndWrittenBackUnchanged) {
    const std::string stored = ReadFile(kStored);
    ASSERT_FALSE(stored.empty()) << kStored;
    TempDir dir;
    const auto path = dir / "v.ini";
    WriteFile(path, stored);
    const ProfileFile profile(path);

    MainWindowSettings main;
    main.Read(profile.Load(), "/opt/vd/");
    BattleWindowSettings battle;
    ASSERT_TRUE(battle.Read(profile, nullptr));
    CoefDialogSettings coef;
    EXPECT_TRUE(coef.Read(profile.Load(), 1920, 1080));
    TournamentDialogSettings tournament;
    tournament.Read(profile.Load());
    LanguageSettings language;
    language.Read(profile.Load());
    RecentFiles recent;
    recent.Read(profile.Load());
    const CsvColumnMemory csv({"id", "author", "body"});
    const std::vector<std::string> header{"id", "author", "text"};
    const auto roles = csv.Read(profile.Load(), header);

    // Every key was found: each struct holds the file's values, not its design values.
    EXPECT_EQ(main.Bounds, (WindowBounds{210, 120, 1000, 700}));
    EXPECT_EQ(main.WarriorPrmFolder, "/home/u/params/");
    EXPECT_EQ(main.Lv2ColWidth[6], 76);
    EXPECT_EQ(battle.MsgFont[9], (MessageFontStyle{"IPAGothic", 20, 40960, 10}));
    EXPECT_EQ(battle.BtlSpeed, 250);
    EXPECT_EQ(coef.Bounds, (WindowBounds{370, 190, 380, 250}));
    EXPECT_EQ(tournament.Seed, "42");
    EXPECT_EQ(tournament.Lv1ColWidth[10], 75);
    EXPECT_EQ(language.Language, UiLanguage::English);
    EXPECT_EQ(recent.Paths, (std::vector<std::string>{"/home/u/ログ.txt", "/home/u/chat.json"}));
    EXPECT_EQ(roles, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ReadFile(path), stored) << "reading alone changes nothing";

    ASSERT_TRUE(main.Write(profile, nullptr));
    ASSERT_TRUE(battle.Write(profile, nullptr));
    ASSERT_TRUE(coef.Write(profile, nullptr));
    ASSERT_TRUE(tournament.Write(profile, nullptr));
    ASSERT_TRUE(language.Write(profile, nullptr));
    ASSERT_TRUE(recent.Write(profile, nullptr));
    ASSERT_TRUE(csv.Write(profile, header, *roles, nullptr));
    EXPECT_EQ(ReadFile(path), stored);
}

} // namespace
} // namespace veldramor

/*
 * Checks how the window settings structs read from and write to a ProfileFile: design values when
 * the file is absent, parsing and clamping of hand-edited values, takeover and erasure of the
 * legacy TBallleFieldFm section, the order and count of keys per section, survival of foreign
 * content and CRLF endings, and whole-or-nothing writes. Each test works in its own TempDir,
 * prepares the ini text with WriteFile, and inspects the result through the structs, through
 * direct ProfileFile or ProfileDocument reads, or through KeysOf on the raw text. ErrorBox
 * collects what a SettingsErrorSink receives, so a test can assert that a failure was reported
 * exactly once or not at all. FileSizeLimit makes writes fail partway, as on a full disk.
 */
#include "settings/WindowSettings.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace veldramor {
namespace {

using test::FileSizeLimit;
using test::KeysOf;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The design font name: LvFontName and FontName1 hold it when the file lacks them, and LvFontName
// falls back to it when the stored bytes are not valid UTF-8 (see OddValuesInTheFile).
const std::string kGothic = "ＭＳ ゴシック";

// Keys word+from through word+to, both ends included. For example, Numbered("Lv1ColWidth", 0, 8)
// gives nine keys, Lv1ColWidth0 to Lv1ColWidth8. It gives an empty list when from > to.
std::vector<std::string> Numbered(const std::string& word, int from, int to) {
    std::vector<std::string> keys;
    for (int i = from; i <= to; ++i) {
        keys.push_back(word + std::to_string(i));
    }
    return keys;
}

// Concatenates the parts in argument order, so an expected key list keeps the order in which a
// section is written.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Collects what a handler would show in its error box.
struct ErrorBox {
    std::vector<std::string> shown;
    // The lambda captures this, so the ErrorBox must outlive every use of the sink it returns.
    // Each report appends one entry, so shown.size() counts the reports.
    SettingsErrorSink Sink() {
        return [this](const std::string& message) { shown.push_back(message); };
    }
};

// With no file, every struct gets its design values, nothing is reported, and the file is still
// not created. WarriorPrmFolder takes the folder passed to Read rather than a fixed value.
TEST(WindowSettings, DesignValuesWithoutFile) {
    TempDir dir;
    const ProfileFile profile(dir / "v.ini");

    MainWindowSettings main;
    main.Read(profile.Load(), "/opt/vd/");
    EXPECT_EQ(main.Bounds, (WindowBounds{203, 105, 969, 635}));
    EXPECT_EQ(main.LvFontName, kGothic);
    EXPECT_EQ(main.LvFontSize, 12);
    // This is 0x80000008 read as a signed 32-bit int: 2147483656 - 4294967296 = -2147483640.
    // OddValuesInTheFile reads the same value from hex text.
    EXPECT_EQ(main.LvFontColor, -2147483640);
    EXPECT_FALSE(main.GroupMode);
    EXPECT_EQ(main.Lv1ColWidth,
              (std::array<std::int32_t, 9>{50, 120, 120, 120, 120, 120, 120, 120, 110}));
    EXPECT_EQ(main.Lv2ColWidth, (std::array<std::int32_t, 7>{50, 120, 80, 80, 80, 92, 80}));
    EXPECT_EQ(main.FileName, "");
    EXPECT_EQ(main.WarriorPrmFolder, "/opt/vd/");
    EXPECT_EQ(main.WarriorPrmFileName, "");

    BattleWindowSettings battle;
    ErrorBox box;
    EXPECT_TRUE(battle.Read(profile, box.Sink()));
    EXPECT_EQ(battle, BattleWindowSettings{});
    EXPECT_EQ(battle.MsgBackCol, 0);
    EXPECT_EQ(battle.MsgFont, DefaultMessageFonts());

    CoefDialogSettings dialog;
    EXPECT_TRUE(dialog.Read(profile.Load(), 1920, 1080));
    EXPECT_EQ(dialog, CoefDialogSettings{});

    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "v.ini")) << "reading must not create the file";
}

// The battle window's defaults written to the file read back, key by key, as the battle's table
// of message kinds: FontName1 to FontStyle10 are kinds 1 to 10.
TEST(WindowSettings, MessageFontDefaultsReadBackAsTheBattlesKinds) {
    TempDir dir;
    const ProfileFile profile(dir / "v.ini");
    // The test reads the raw keys through ProfileDocument rather than BattleWindowSettings::Read,
    // so a key read and written under the same wrong name would still fail. Message kind n maps to
    // key suffix n.
    ASSERT_TRUE(BattleWindowSettings{}.Write(profile, {}));
    const ProfileDocument file = ProfileDocument::Load(profile.Path());
    const std::string_view section = BattleWindowSettings::kSection;
    for (int kind = 1; kind <= kMsgKindCount; ++kind) {
        const std::string n = std::to_string(kind);
        const MessageKindSpec& expected = MessageKind(kind);
        EXPECT_EQ(file.ReadText(section, "FontName" + n, ""), expected.Face) << kind;
        EXPECT_EQ(file.ReadInt(section, "FontSize" + n, -1), expected.Size) << kind;
        // The file holds a signed int. Casting it to uint32 brings back the spec's unsigned Colour
        // bits for the comparison.
        EXPECT_EQ(static_cast<std::uint32_t>(file.ReadInt(section, "FontColor" + n, -1)),
                  expected.Colour)
            << kind;
        EXPECT_EQ(file.ReadInt(section, "FontStyle" + n, -1), expected.Style) << kind;
    }
    // Nothing is written past kMsgKindCount, so a read of FontName11 falls back to its default.
    EXPECT_EQ(file.ReadText(section, "FontName11", "none"), "none");
}

// When a key is missing, "current" fields (Bounds, BtlSpeed, LvFontSize) keep whatever the struct
// already held. "Fixed" fields (sort column and direction, MsgBackCol, message fonts, GroupMode,
// FileName, WarriorPrmFolder) are reset to their design values first.
TEST(WindowSettings, CurrentValuesAreDefaultsFixedOnesAreNot) {
    TempDir dir;
    const ProfileFile profile(dir / "v.ini");
    BattleWindowSettings battle;
    battle.Bounds = {1, 2, 3, 4};
    battle.BtlSpeed = 300;
    battle.SortColumn1 = 5;
    battle.SortDir1 = -1;
    battle.MsgBackCol = 0xFF0000;
    battle.MsgFont[0].FontSize = 99;
    ASSERT_TRUE(battle.Read(profile, nullptr));
    EXPECT_EQ(battle.Bounds, (WindowBounds{1, 2, 3, 4}));
    EXPECT_EQ(battle.BtlSpeed, 300);
    EXPECT_EQ(battle.SortColumn1, 0);
    EXPECT_EQ(battle.SortDir1, 1);
    EXPECT_EQ(battle.MsgBackCol, 0);
    // MsgFont[0] is message kind 1, whose default size is 12.
    EXPECT_EQ(battle.MsgFont[0].FontSize, 12) << "fonts start from the kinds' defaults";

    MainWindowSettings main;
    main.GroupMode = true;
    main.FileName = "/x/log.txt";
    main.WarriorPrmFolder = "/elsewhere/";
    main.LvFontSize = 20;
    main.Read(profile.Load(), "/opt/vd/");
    EXPECT_FALSE(main.GroupMode);
    EXPECT_EQ(main.FileName, "");
    EXPECT_EQ(main.WarriorPrmFolder, "/opt/vd/");
    EXPECT_EQ(main.LvFontSize, 20);
}

// Section and key names match without regard to case. groupmode=2 reads as true. Text that is not
// a number ("abc") leaves the design SortDir1 of 1. Quotes and surrounding spaces are stripped,
// and hex is accepted both as 0x… and as $….
TEST(WindowSettings, OddValuesInTheFile) {
    TempDir dir;
    const auto path = dir / "v.ini";
    WriteFile(path, "[tveldramormainfm]\n"
                    "groupmode=2\nsortdir1=abc\nSortDir2=-1\nlvfontstyle=3\n"
                    "LvFontColor=0x80000008\nLvFontName=\x82\x6c\x82\x72\nLvFontSize=\"14\"\n"
                    "FileName = \"/home/u/my log.txt\" \n"
                    "[TBattleFieldFm]\n"
                    "FontStyle8=260\nMsgBackCol=0x0000FF\nSortDir1=abc\nBtlSpeed=5000\n"
                    "FontName3=IPAGothic\n"
                    "[TIndividualPrmDspDlg]\nsortdir1=abc\nLv1ColWidth2=$40\n");
    const ProfileFile profile(path);

    MainWindowSettings main;
    main.Read(profile.Load(), "/opt/vd/");
    EXPECT_TRUE(main.GroupMode);
    EXPECT_EQ(main.SortDir1, 1);
    EXPECT_EQ(main.SortDir2, -1);
    EXPECT_EQ(main.LvFontStyle, 3);
    EXPECT_EQ(main.LvFontColor, -2147483640);
    EXPECT_EQ(main.LvFontName, kGothic) << "Shift-JIS text counts as missing";
    EXPECT_EQ(main.LvFontSize, 14);
    EXPECT_EQ(main.FileName, "/home/u/my log.txt");

    BattleWindowSettings battle;
    ASSERT_TRUE(battle.Read(profile, nullptr));
    // FontStyle8=260 comes back as 4, and BtlSpeed=5000 is capped at 1000.
    EXPECT_EQ(battle.MsgFont[7].FontStyle, 4);
    EXPECT_EQ(battle.MsgBackCol, 255);
    EXPECT_EQ(battle.SortDir1, 1);
    EXPECT_EQ(battle.BtlSpeed, 1000);
    EXPECT_EQ(battle.MsgFont[2].FontName, "IPAGothic");

    CoefDialogSettings dialog;
    dialog.Read(profile.Load(), 1920, 1080);
    EXPECT_EQ(dialog.SortDir1, 1);
    // "$40" is hex 0x40, which is 64.
    EXPECT_EQ(dialog.Lv1ColWidth[2], 64);

    // Group mode goes back as "1", in the line where "groupmode" stood.
    ASSERT_TRUE(main.Write(profile, nullptr));
    // The write keeps the existing line and its lower-case key spelling, and a read under the
    // canonical case still finds it.
    EXPECT_EQ(profile.ReadText("TVeldramorMainFm", "GroupMode", ""), "1");
    EXPECT_NE(ReadFile(path).find("\ngroupmode=1\n"), std::string::npos);
}

// A negative speed becomes 0; the current 200 is not kept.
TEST(WindowSettings, NegativeSpeedBecomesZero) {
    TempDir dir;
    WriteFile(dir / "v.ini", "[TBattleFieldFm]\nBtlSpeed=-5\n");
    BattleWindowSettings battle;
    battle.BtlSpeed = 200;
    ASSERT_TRUE(battle.Read(ProfileFile(dir / "v.ini"), nullptr));
    EXPECT_EQ(battle.BtlSpeed, 0);
}

// Only a legacy section exists. Read takes over its current-value keys (bounds, Lv1Height, widths,
// BtlSpeed, fonts) but not the fixed ones, then erases it. It was the file's only section, so the
// file becomes empty.
TEST(WindowSettings, LegacyBattleSectionTakenOverAndErased) {
    TempDir dir;
    const auto path = dir / "v.ini";
    WriteFile(path, "[TBallleFieldFm]\nLeft=10\nTop=20\nWidth=300\nHeight=200\nLv1Height=99\n"
                    "Lv1ColWidth3=55\nSortColumn1=4\nSortDir1=-1\nBtlSpeed=500\n"
                    "MsgBackCol=255\nFontName2=Foo\nFontSize2=30\nFontColor2=123\n"
                    "FontStyle2=1\n");
    const ProfileFile profile(path);
    BattleWindowSettings battle;
    ErrorBox box;
    ASSERT_TRUE(battle.Read(profile, box.Sink()));
    EXPECT_EQ(battle.Bounds, (WindowBounds{10, 20, 300, 200}));
    EXPECT_EQ(battle.Lv1Height, 99);
    EXPECT_EQ(battle.Lv1ColWidth[3], 55);
    EXPECT_EQ(battle.BtlSpeed, 500);
    EXPECT_EQ(battle.MsgFont[1], (MessageFontStyle{"Foo", 30, 123, 1}));
    EXPECT_EQ(battle.MsgFont[0], DefaultMessageFonts()[0]);
    // Fixed defaults: not taken over.
    EXPECT_EQ(battle.SortColumn1, 0);
    EXPECT_EQ(battle.SortDir1, 1);
    EXPECT_EQ(battle.MsgBackCol, 0);
    EXPECT_EQ(ReadFile(path), "") << "the legacy section is erased";

    ASSERT_TRUE(battle.Write(profile, box.Sink()));
    const std::string text = ReadFile(path);
    // 59 = 4 bounds + Lv1Height + 10 column widths + SortColumn1, SortDir1, BtlSpeed, MsgBackCol +
    // 4 font keys × 10 kinds.
    EXPECT_EQ(KeysOf(text, "TBattleFieldFm").size(), 59u);
    EXPECT_TRUE(KeysOf(text, "TBallleFieldFm").empty());
    EXPECT_EQ(profile.ReadInt("TBattleFieldFm", "BtlSpeed", 0), 500);
    EXPECT_EQ(profile.ReadText("TBattleFieldFm", "FontName2", ""), "Foo");
    EXPECT_TRUE(box.shown.empty());

    // The next showing finds the same values in the new section alone.
    BattleWindowSettings again;
    ASSERT_TRUE(again.Read(profile, nullptr));
    EXPECT_EQ(again, battle);
}

// Precedence is decided key by key. The new section's Left=1 and SortDir1=-1 win, Top=20 comes
// from the legacy section, and the legacy SortDir1=5 is ignored. Read removes the legacy section
// but keeps the new section's trailing blank line.
TEST(WindowSettings, NewBattleSectionWinsOverLegacy) {
    TempDir dir;
    const auto path = dir / "v.ini";
    WriteFile(path, "[TBattleFieldFm]\nLeft=1\nSortDir1=-1\n\n[TBallleFieldFm]\nLeft=10\n"
                    "Top=20\nSortDir1=5\n");
    BattleWindowSettings battle;
    ASSERT_TRUE(battle.Read(ProfileFile(path), nullptr));
    EXPECT_EQ(battle.Bounds.Left, 1);
    EXPECT_EQ(battle.Bounds.Top, 20);
    EXPECT_EQ(battle.SortDir1, -1);
    EXPECT_EQ(ReadFile(path), "[TBattleFieldFm]\nLeft=1\nSortDir1=-1\n\n");
}

TEST(WindowSettings, EveryKeyWrittenInOrder) {
    TempDir dir;
    const auto path = dir / "v.ini";
    const ProfileFile profile(path);
    ASSERT_TRUE(MainWindowSettings{}.Write(profile, nullptr));
    ASSERT_TRUE(BattleWindowSettings{}.Write(profile, nullptr));
    ASSERT_TRUE(CoefDialogSettings{}.Write(profile, nullptr));
    const std::string text = ReadFile(path);

    const std::vector<std::string> bounds{"Top", "Left", "Width", "Height"};
    // 4 + 5 + 9 + 2 + 7 + 5 = 32 keys. Bounds are written Top, Left, Width, Height, in that order,
    // in every section.
    const auto mainKeys =
        Join({bounds,
              {"LvFontName", "LvFontSize", "LvFontColor", "LvFontStyle", "GroupMode"},
              Numbered("Lv1ColWidth", 0, 8),
              {"SortColumn1", "SortDir1"},
              Numbered("Lv2ColWidth", 0, 6),
              {"SortColumn2", "SortDir2", "FileName", "WarriorPrmFolder", "WarriorPrmFileName"}});
    EXPECT_EQ(mainKeys.size(), 32u);
    EXPECT_EQ(KeysOf(text, "TVeldramorMainFm"), mainKeys);

    std::vector<std::string> battleKeys =
        Join({bounds,
              {"Lv1Height"},
              Numbered("Lv1ColWidth", 0, 9),
              {"SortColumn1", "SortDir1", "BtlSpeed", "MsgBackCol"}});
    for (int n = 1; n <= 10; ++n) {
        for (const char* word : {"FontName", "FontSize", "FontColor", "FontStyle"}) {
            battleKeys.push_back(word + std::to_string(n));
        }
    }
    EXPECT_EQ(battleKeys.size(), 59u);
    EXPECT_EQ(KeysOf(text, "TBattleFieldFm"), battleKeys);

    // The whole CoefDialogSettings section with its design values is 10 keys, the count that
    // ForeignContentSurvivesWrites expects.
    EXPECT_NE(text.find("[TIndividualPrmDspDlg]\nTop=181\nLeft=365\nWidth=365\nHeight=241\n"
                        "Lv1ColWidth0=50\nLv1ColWidth1=120\nLv1ColWidth2=64\nLv1ColWidth3=64\n"
                        "SortColumn1=0\nSortDir1=1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("LvFontColor=-2147483640\n"), std::string::npos);
    EXPECT_NE(text.find("FontName1=" + kGothic + "\n"), std::string::npos);
    EXPECT_NE(text.find("FontColor10=8421376\n"), std::string::npos);
}

// Every field set here must survive a write and a read. Read's folder argument is "/unused/"
// because WarriorPrmFolder is present in the file. The main window keeps a negative Left, since it
// has no on-screen check.
TEST(WindowSettings, WrittenValuesReadBack) {
    TempDir dir;
    const ProfileFile profile(dir / "v.ini");
    MainWindowSettings main;
    main.Bounds = {-5, 0, 800, 600};
    main.LvFontName = "IPAGothic";
    main.LvFontStyle = 9;
    main.GroupMode = true;
    main.Lv2ColWidth[6] = 7;
    main.SortColumn2 = 3;
    main.SortDir2 = -1;
    main.FileName = "/home/u/ログ.txt";
    main.WarriorPrmFolder = "/home/u/";
    main.WarriorPrmFileName = "/home/u/a.wrp";
    ASSERT_TRUE(main.Write(profile, nullptr));
    MainWindowSettings mainBack;
    mainBack.Read(profile.Load(), "/unused/");
    EXPECT_EQ(mainBack, main);

    BattleWindowSettings battle;
    battle.Lv1ColWidth[9] = 1;
    battle.SortColumn1 = 2;
    battle.BtlSpeed = 1000;
    battle.MsgBackCol = 0xFF0000;
    battle.MsgFont[9] = {"Noto Sans CJK JP", 8, -2147483643, 15};
    ASSERT_TRUE(battle.Write(profile, nullptr));
    BattleWindowSettings battleBack;
    ASSERT_TRUE(battleBack.Read(profile, nullptr));
    EXPECT_EQ(battleBack, battle);

    CoefDialogSettings dialog;
    dialog.Bounds = {0, 0, 500, 400};
    dialog.Lv1ColWidth = {1, 2, 3, 4};
    dialog.SortDir1 = -1;
    ASSERT_TRUE(dialog.Write(profile, nullptr));
    CoefDialogSettings dialogBack;
    EXPECT_TRUE(dialogBack.Read(profile.Load(), 1920, 1080));
    EXPECT_EQ(dialogBack, dialog);
}

// Seed is stored as text, so the largest uint64 round-trips exactly. On read, Battles is clamped
// to 1..1000000000 and Threads to 0..kMaxThreads.
TEST(WindowSettings, TournamentDialogValuesReadBackWithinTheirRanges) {
    TempDir dir;
    const ProfileFile profile(dir / "v.ini");
    TournamentDialogSettings dialog;
    dialog.Bounds = {10, 20, 900, 700};
    dialog.Battles = 123456;
    dialog.Seed = "18446744073709551615";
    dialog.Threads = 3;
    dialog.Lv1ColWidth[10] = 5;
    dialog.SortColumn1 = 4;
    dialog.SortDir1 = -1;
    ASSERT_TRUE(dialog.Write(profile, nullptr));
    TournamentDialogSettings back;
    back.Read(profile.Load());
    EXPECT_EQ(back, dialog);

    // Hand-edited values outside the fields' ranges are brought into them.
    WriteFile(dir / "v.ini", "[TTournamentDlg]\nBattles=0\nThreads=-4\n");
    back.Read(profile.Load());
    EXPECT_EQ(back.Battles, 1);
    EXPECT_EQ(back.Threads, 0);
    WriteFile(dir / "v.ini", "[TTournamentDlg]\nBattles=2000000000\nThreads=99999\n");
    back.Read(profile.Load());
    EXPECT_EQ(back.Battles, 1000000000);
    EXPECT_EQ(back.Threads, TournamentDialogSettings::kMaxThreads);
}

// One stored rectangle and whether Read should apply it on a 1024×768 screen.
struct DialogBoundsCase {
    const char* name;
    WindowBounds stored;
    bool applied;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const DialogBoundsCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogBoundsTest : public ::testing::TestWithParam<DialogBoundsCase> {};

// Bounds apply only when Left and Top are at least 0 and Width and Height are below the screen's
// size. "FarRight" shows that a position beyond the screen is not checked. Read's return value
// tells whether the bounds were applied.
TEST_P(DialogBoundsTest, AppliedOnlyWhenOnScreen) {
    TempDir dir;
    const auto& stored = GetParam().stored;
    WriteFile(dir / "v.ini", "[TIndividualPrmDspDlg]\nLeft=" + std::to_string(stored.Left) +
                                 "\nTop=" + std::to_string(stored.Top) +
                                 "\nWidth=" + std::to_string(stored.Width) + "\nHeight=" +
                                 std::to_string(stored.Height) + "\nLv1ColWidth0=77\n");
    CoefDialogSettings dialog;
    EXPECT_EQ(dialog.Read(ProfileFile(dir / "v.ini").Load(), 1024, 768), GetParam().applied);
    EXPECT_EQ(dialog.Bounds, GetParam().applied ? stored : CoefDialogSettings{}.Bounds);
    EXPECT_EQ(dialog.Lv1ColWidth[0], 77) << "the rest is read either way";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogBoundsTest,
    ::testing::Values(DialogBoundsCase{"Fits", {0, 0, 1023, 767}, true},
                      DialogBoundsCase{"LeftNegative", {-1, 0, 300, 200}, false},
                      DialogBoundsCase{"TopNegative", {0, -1, 300, 200}, false},
                      DialogBoundsCase{"WidthOfScreen", {0, 0, 1024, 200}, false},
                      DialogBoundsCase{"HeightOfScreen", {0, 0, 300, 768}, false},
                      DialogBoundsCase{"FarRight", {5000, 5000, 300, 200}, true}),
    [](const auto& c) { return std::string(c.param.name); });

// A comment, unknown sections and an unknown key stay as they were. Existing keys are updated in
// place: Left=1 becomes 203. New keys follow them, Top first. Every line, old or new, keeps CRLF.
// The 33 keys are the 32 written plus Unknown.
TEST(WindowSettings, ForeignContentSurvivesWrites) {
    TempDir dir;
    const auto path = dir / "v.ini";
    const std::string head = "; kept by hand\r\n[Foreign]\r\nx = 1\r\n\r\n";
    WriteFile(path, head + "[TVeldramorMainFm]\r\nUnknown=5\r\nLeft=1\r\n\r\n[TBallleFieldFm]\r\n"
                           "Left=3\r\n\r\n[Tail]\r\ny=2\r\n");
    const ProfileFile profile(path);
    ASSERT_TRUE(MainWindowSettings{}.Write(profile, nullptr));
    BattleWindowSettings battle;
    ASSERT_TRUE(battle.Read(profile, nullptr));
    ASSERT_TRUE(battle.Write(profile, nullptr));
    ASSERT_TRUE(CoefDialogSettings{}.Write(profile, nullptr));
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind(head + "[TVeldramorMainFm]\r\nUnknown=5\r\nLeft=203\r\nTop=105\r\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("\r\n\r\n[Tail]\r\ny=2\r\n"), std::string::npos);
    EXPECT_EQ(KeysOf(text, "TVeldramorMainFm").size(), 33u);
    EXPECT_EQ(KeysOf(text, "TBattleFieldFm").size(), 59u);
    EXPECT_EQ(KeysOf(text, "TIndividualPrmDspDlg").size(), 10u);
    // battle.Read erased the legacy section before the writes.
    EXPECT_EQ(text.find("TBallleFieldFm"), std::string::npos);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
    }
}

// The parent path is a regular file, so the ini cannot be created. Each Write returns false,
// reports one message built from the path, and leaves that file untouched.
TEST(WindowSettings, FailedWriteReportsOnceAndWritesNothing) {
    TempDir dir;
    WriteFile(dir / "plain-file", "x");
    const auto path = dir / "plain-file" / "v.ini";
    const ProfileFile profile(path);
    const std::string message = path.string() + " に書き込めません";

    ErrorBox box;
    EXPECT_FALSE(MainWindowSettings{}.Write(profile, box.Sink()));
    EXPECT_EQ(box.shown, std::vector<std::string>{message});
    box.shown.clear();
    EXPECT_FALSE(BattleWindowSettings{}.Write(profile, box.Sink()));
    EXPECT_EQ(box.shown, std::vector<std::string>{message});
    box.shown.clear();
    EXPECT_FALSE(CoefDialogSettings{}.Write(profile, box.Sink()));
    EXPECT_EQ(box.shown, std::vector<std::string>{message});
    EXPECT_EQ(ReadFile(dir / "plain-file"), "x");
}

// A section is written as a whole: the file is replaced once with every key, or, when that
// fails, it stays as it was and the failure is reported once.
TEST(WindowSettings, SectionWriteIsWholeOrNothing) {
    TempDir dir;
    const auto path = dir / "v.ini";
    const std::string old = "[Other]\nKey=1\n";
    WriteFile(path, old);
    const ProfileFile profile(path);
    ErrorBox box;
    {
        // Room for the first few keys only.
        FileSizeLimit limit(60);
        EXPECT_FALSE(BattleWindowSettings{}.Write(profile, box.Sink()));
    }
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(ReadFile(path), old);

    EXPECT_TRUE(BattleWindowSettings{}.Write(profile, box.Sink()));
    const auto written = KeysOf(ReadFile(path), "TBattleFieldFm");
    ASSERT_EQ(written.size(), 59u);
    EXPECT_EQ(written.front(), "Top");
    EXPECT_EQ(box.shown.size(), 1u);
}

// The rewrite that would erase the legacy section exceeds 10 bytes and fails. Read then returns
// false and reports once, yet still merges Left from the legacy section and Top from the new one,
// and the file stays byte for byte as it was.
TEST(WindowSettings, FailedLegacyEraseIsReportedAndValuesStillRead) {
    TempDir dir;
    const auto path = dir / "v.ini";
    const std::string old = "[TBallleFieldFm]\nLeft=10\n; padding so the new file needs room\n"
                            "[TBattleFieldFm]\nTop=20\n";
    WriteFile(path, old);
    BattleWindowSettings battle;
    ErrorBox box;
    {
        FileSizeLimit limit(10);
        EXPECT_FALSE(battle.Read(ProfileFile(path), box.Sink()));
    }
    EXPECT_EQ(box.shown, std::vector<std::string>{path.string() + " に書き込めません"});
    EXPECT_EQ(battle.Bounds.Left, 10);
    EXPECT_EQ(battle.Bounds.Top, 20);
    EXPECT_EQ(ReadFile(path), old);
}

} // namespace
} // namespace veldramor

/*
 * Checks ParseProfileInt and the two views of an INI-style settings file. ProfileFile reads the
 * file afresh on every call, and a write that changes something replaces the file while keeping
 * every byte it need not touch. ProfileDocument loads once, answers reads from memory and reaches
 * the disk only on Save. Parameterised suites give exact inputs and outputs for parsing, reading
 * and editing. The remaining tests cover size limits, failed writes, permissions, links and the
 * load counter.
 */
#include "settings/Profile.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <sys/stat.h>

namespace veldramor {
namespace {

using test::FilesIn;
using test::FileSizeLimit;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// ---- Integers ----

struct IntCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

// Prints the case's text so that a failing parameter is named by its input.
void PrintTo(const IntCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ParseProfileIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseProfileIntTest, ParsesWholeNumbersOnly) {
    EXPECT_EQ(ParseProfileInt(GetParam().text), GetParam().expected) << GetParam().text;
}

// Decimal and hexadecimal (0x, 0X or $) are accepted with an optional sign. Hex is read as a
// 32-bit pattern, so 0x80000008 gives -2147483640 and 0xFFFFFFFF gives -1; leading zeros do not
// count toward the width, and a minus sign negates the result, so -$10 gives -16. Values outside
// int32, hex wider than 32 bits, blanks, fractions, exponents and trailing characters all give
// nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseProfileIntTest,
    ::testing::Values(IntCase{"0", 0}, IntCase{"42", 42}, IntCase{"+7", 7}, IntCase{"-1", -1},
                      IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", INT32_MIN},
                      IntCase{"2147483648", std::nullopt}, IntCase{"-2147483649", std::nullopt},
                      IntCase{"99999999999999999999999", std::nullopt}, IntCase{"0x0000FF", 255},
                      IntCase{"0XfF", 255}, IntCase{"$ff", 255}, IntCase{"-$10", -16},
                      IntCase{"0x80000008", -2147483640}, IntCase{"0xFFFFFFFF", -1},
                      IntCase{"0x000000000000000001", 1}, IntCase{"0x100000000", std::nullopt},
                      IntCase{"-0x80000000", INT32_MIN}, IntCase{"", std::nullopt},
                      IntCase{"-", std::nullopt}, IntCase{"0x", std::nullopt},
                      IntCase{"$", std::nullopt}, IntCase{"abc", std::nullopt},
                      IntCase{"12abc", std::nullopt}, IntCase{"1.5", std::nullopt},
                      IntCase{" 12", std::nullopt}, IntCase{"0x1g", std::nullopt},
                      IntCase{"--1", std::nullopt}, IntCase{"1e3", std::nullopt}));

// ---- Reading ----

struct ReadCase {
    const char* name;
    std::string file;
    std::string expected; // "<default>" when the default comes back
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTextTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTextTest, FindsValue) {
    TempDir dir;
    const auto path = dir / "s.ini";
    WriteFile(path, GetParam().file);
    EXPECT_EQ(ProfileFile(path).ReadText("Sec", "Key", "<default>"), GetParam().expected);
}

// Names match without case, and blanks and tabs around heading, key and value are trimmed. One
// matching pair of double or single quotes around the value is removed, and whatever is inside is
// kept as is. Only the first matching section and the first matching key are looked at, so a key
// in a later copy of the section is never found. A byte order mark is skipped, and other bytes
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextTest,
    ::testing::Values(
        ReadCase{"Plain", "[Sec]\nKey=abc\n", "abc"},
        ReadCase{"CaseOfNames", "[sEC]\nkey=abc\n", "abc"},
        ReadCase{"BlanksAroundEverything", "  [ Sec ]  \n\t Key \t=\t a b \t\r\n", "a b"},
        ReadCase{"DoubleQuotes", "[Sec]\nKey= \"  abc \" \n", "  abc "},
        ReadCase{"SingleQuotes", "[Sec]\nKey='abc'\n", "abc"},
        ReadCase{"OnlyOnePairOfQuotes", "[Sec]\nKey=\"\"abc\"\"\n", "\"abc\""},
        ReadCase{"UnmatchedQuotes", "[Sec]\nKey=\"abc'\n", "\"abc'"},
        ReadCase{"LoneQuote", "[Sec]\nKey=\"\n", "\""},
        ReadCase{"EmptyQuotes", "[Sec]\nKey=\"\"\n", ""},
        ReadCase{"EmptyValue", "[Sec]\nKey=\n", ""},
        ReadCase{"EqualsInValue", "[Sec]\nKey=a=b\n", "a=b"},
        ReadCase{"CrLf", "[Sec]\r\nKey=abc\r\n", "abc"},
        ReadCase{"NoFinalLineEnd", "[Sec]\nKey=abc", "abc"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[Sec]\nKey=abc\n", "abc"},
        ReadCase{"FirstKeyWins", "[Sec]\nKey=1\nKEY=2\n", "1"},
        ReadCase{"FirstSectionWins", "[Sec]\nOther=1\n[SEC]\nKey=2\n", "<default>"},
        ReadCase{"MissingKey", "[Sec]\nKeys=1\nKe=2\n", "<default>"},
        ReadCase{"MissingSection", "[Se]\nKey=1\n[Secs]\nKey=2\n", "<default>"},
        ReadCase{"KeyInOtherSection", "[Sec]\n[Next]\nKey=1\n", "<default>"},
        ReadCase{"KeyBeforeAnySection", "Key=1\n[Sec]\n", "<default>"},
        ReadCase{"CommentedOut", "[Sec]\n;Key=1\n", "<default>"},
        ReadCase{"HeadingWithoutBracket", "[Sec\nKey=1\n", "<default>"},
        ReadCase{"ShiftJisBytesKept", "[Sec]\nKey=\x82\x6c\x82\x72\n", "\x82\x6c\x82\x72"}),
    [](const auto& c) { return std::string(c.param.name); });

// A missing file gives each default, and reading never creates it.
TEST(ProfileRead, MissingFileGivesDefaults) {
    TempDir dir;
    const ProfileFile profile(dir / "none.ini");
    EXPECT_EQ(profile.ReadText("Sec", "Key", "d"), "d");
    EXPECT_EQ(profile.ReadInt("Sec", "Key", -7), -7);
    EXPECT_TRUE(profile.ReadFlag("Sec", "Key", true));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST(ProfileRead, IntegersAndFlags) {
    TempDir dir;
    const auto path = dir / "s.ini";
    WriteFile(path, "[Sec]\nDir=abc\nCol=0x0000FF\nNeg=-2147483640\nQuoted=\"12\"\n"
                    "Two=2\nZero=0\nHexFlag=$10\nBig=4294967296\n");
    const ProfileFile profile(path);
    // ReadInt falls back to the default when the text does not parse, as with abc here, or with
    // 4294967296, which is beyond int32; quotes are stripped before parsing.
    EXPECT_EQ(profile.ReadInt("Sec", "Dir", 1), 1);
    EXPECT_EQ(profile.ReadInt("Sec", "Col", 0), 255);
    EXPECT_EQ(profile.ReadInt("Sec", "Neg", 0), -2147483640);
    EXPECT_EQ(profile.ReadInt("Sec", "Quoted", 0), 12);
    EXPECT_EQ(profile.ReadInt("Sec", "Big", 5), 5);
    // Flags are read as numbers: non-zero is true, zero is false, and text that is no number gives
    // the default.
    EXPECT_TRUE(profile.ReadFlag("Sec", "Two", false));
    EXPECT_FALSE(profile.ReadFlag("Sec", "Zero", true));
    EXPECT_TRUE(profile.ReadFlag("Sec", "HexFlag", false));
    EXPECT_TRUE(profile.ReadFlag("Sec", "Dir", true));
    EXPECT_FALSE(profile.ReadFlag("Sec", "Dir", false));
}

TEST(ProfileRead, ValueCutAt1023Bytes) {
    TempDir dir;
    const auto path = dir / "s.ini";
    // 1 + 400 × 3 = 1201 bytes, more than the 1023-byte limit.
    std::string utf8 = "a";
    for (int i = 0; i < 400; ++i) {
        utf8 += "あ"; // three bytes each
    }
    // Long and Quoted exceed the limit, Exact meets it, and Sjis is 1022 ASCII bytes plus two
    // more, 1024 in all.
    WriteFile(path, "[Sec]\nLong=" + std::string(2000, 'x') + "\nQuoted=\"" +
                        std::string(1100, 'q') + "\"\nExact=" + std::string(1023, 'e') +
                        "\nUtf8=" + utf8 + "\nSjis=" + std::string(1022, 'a') + "\x82\xa0\n");
    const ProfileFile profile(path);
    EXPECT_EQ(profile.ReadText("Sec", "Long", ""), std::string(1023, 'x'));
    // 1100 bytes inside quotes still give 1023, so the quotes are removed before the value is cut.
    EXPECT_EQ(profile.ReadText("Sec", "Quoted", ""), std::string(1023, 'q'));
    EXPECT_EQ(profile.ReadText("Sec", "Exact", ""), std::string(1023, 'e'));
    // Never half a character of valid UTF-8: the 341st character would not fit whole.
    EXPECT_EQ(profile.ReadText("Sec", "Utf8", ""), utf8.substr(0, 1021));
    // Bytes that are not UTF-8 are cut at exactly 1023.
    EXPECT_EQ(profile.ReadText("Sec", "Sjis", "").size(), 1023u);
}

// A ProfileFile keeps nothing between calls, so it can be made before the file exists and still
// sees each rewrite.
TEST(ProfileRead, EveryReadSeesTheFileAsItIsNow) {
    TempDir dir;
    const auto path = dir / "s.ini";
    const ProfileFile profile(path);
    WriteFile(path, "[Sec]\nKey=1\n");
    EXPECT_EQ(profile.ReadInt("Sec", "Key", 0), 1);
    WriteFile(path, "[Sec]\nKey=2\n");
    EXPECT_EQ(profile.ReadInt("Sec", "Key", 0), 2);
}

// A folder in place of the file, or a file one byte over kMaxFileBytes, reads as defaults, and
// writing to the oversized file fails.
TEST(ProfileRead, FolderOrOversizedFileGivesDefaults) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_EQ(ProfileFile(dir / "folder.ini").ReadInt("Sec", "Key", 3), 3);
    const auto big = dir / "big.ini";
    WriteFile(big, "[Sec]\nKey=1\n");
    std::filesystem::resize_file(big, ProfileFile::kMaxFileBytes + 1);
    EXPECT_EQ(ProfileFile(big).ReadInt("Sec", "Key", 3), 3);
    EXPECT_FALSE(ProfileFile(big).WriteInt("Sec", "Key", 2));
}

// ---- Writing and erasing: the whole file before and after ----

struct EditCase {
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    // Makes the change and returns whether it succeeded; every case expects true.
    std::function<bool(const ProfileFile&)> edit;
    std::optional<std::string> after; // nullopt: still no file
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

// An existing key keeps its line's blanks and spelling, and only its value changes, in the first
// matching section only. A value is cut at its first line break. It is double-quoted when it has
// blanks at either end or begins and ends with a quote, so that a read gives it back whole.
class ProfileEditTest : public ::testing::TestWithParam<EditCase> {};

// DropSection removes every copy of the section, matched without case, from its heading through
// its last key line. It keeps the blank lines and comments that follow, and any byte order mark.
// Dropping a missing section succeeds without change, even when there is no file.
TEST_P(ProfileEditTest, ChangesOnlyWhatItMust) {
    TempDir dir;
    const auto path = dir / "s.ini";
    if (GetParam().before) {
        WriteFile(path, *GetParam().before);
    }
    EXPECT_TRUE(GetParam().edit(ProfileFile(path)));
    if (GetParam().after) {
        EXPECT_EQ(ReadFile(path), *GetParam().after);
    } else {
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Expects one file when one is expected and none otherwise, so any helper file left behind by
    // the write fails the count.
    EXPECT_EQ(FilesIn(dir.Path()).size(), GetParam().after ? 1u : 0u) << "temporary file left";
}

// Every edit case writes key k of section S.
bool SetKey(const ProfileFile& p, std::string_view value) {
    return p.WriteText("S", "k", value);
}

// Each case gives the exact bytes after the edit. A new key goes after the last key line of its
// section, ahead of comments and blank lines. A missing section goes at the end after one blank
// line, and an existing trailing blank line serves as that line. New lines take the file's own
// line end, and an unterminated last line gets one first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileEditTest,
    ::testing::Values(
        EditCase{"CreatesFile", std::nullopt, [](auto& p) { return SetKey(p, "v"); }, "[S]\nk=v\n"},
        EditCase{"ReplacesInPlace", "[S]\nk=1\nz=2\n", [](auto& p) { return SetKey(p, "9"); },
                 "[S]\nk=9\nz=2\n"},
        EditCase{"KeepsEverythingElseByteForByte",
                 "; made by hand\r\n[Other]\r\nx = y\r\n\r\n[s]\r\n  K = old value \r\njunk\r\n"
                 "[Tail]\r\nk=1",
                 [](auto& p) { return SetKey(p, "new"); },
                 "; made by hand\r\n[Other]\r\nx = y\r\n\r\n[s]\r\n  K = new \r\njunk\r\n"
                 "[Tail]\r\nk=1"},
        EditCase{"EmptyValueReplaced", "[S]\nk=\n", [](auto& p) { return SetKey(p, "5"); },
                 "[S]\nk=5\n"},
        EditCase{"AppendsAfterLastKeyOfSection", "[S]\na=1\n; note\n\n[T]\nk=2\n",
                 [](auto& p) { return SetKey(p, "3"); }, "[S]\na=1\nk=3\n; note\n\n[T]\nk=2\n"},
        EditCase{"AppendsUnderEmptySection", "[S]\n[T]\n", [](auto& p) { return SetKey(p, "3"); },
                 "[S]\nk=3\n[T]\n"},
        EditCase{"AppendsAfterUnterminatedLine", "[S]\na=1", [](auto& p) { return SetKey(p, "3"); },
                 "[S]\na=1\nk=3\n"},
        EditCase{"AppendsSection", "[T]\nb=2", [](auto& p) { return SetKey(p, "3"); },
                 "[T]\nb=2\n\n[S]\nk=3\n"},
        EditCase{"AppendsSectionAfterBlankLineOnce", "[T]\nb=2\n\n",
                 [](auto& p) { return SetKey(p, "3"); }, "[T]\nb=2\n\n[S]\nk=3\n"},
        // A section rewritten whole (dropped, then added at the end) leaves the file as it was.
        EditCase{"SectionRewrittenAtEndKeepsItsPlace", "[T]\r\nb=2\r\n\r\n[S]\r\nk=3\r\n",
                 [](auto& p) { return p.DropSection("S") && SetKey(p, "3"); },
                 "[T]\r\nb=2\r\n\r\n[S]\r\nk=3\r\n"},
        EditCase{"NewLinesTakeTheFilesLineEnd", "[T]\r\nb=2\r\n",
                 [](auto& p) { return SetKey(p, "3"); }, "[T]\r\nb=2\r\n\r\n[S]\r\nk=3\r\n"},
        EditCase{"ValueCannotAddLines", "[S]\nk=1\n",
                 [](auto& p) { return SetKey(p, "x\n[T]\ny=1"); }, "[S]\nk=x\n"},
        EditCase{"BlanksKeptByQuoting", std::nullopt, [](auto& p) { return SetKey(p, " padded "); },
                 "[S]\nk=\" padded \"\n"},
        EditCase{"QuotesKeptByQuoting", "[S]\nk=1\n", [](auto& p) { return SetKey(p, "'q'"); },
                 "[S]\nk=\"'q'\"\n"},
        EditCase{"IntAndFlag", std::nullopt,
                 [](auto& p) {
                     // Integers are written in decimal and flags as 1 and 0, each new key after
                     // the one written before it.
                     return p.WriteInt("S", "i", -2147483640) && p.WriteFlag("S", "t", true) &&
                            p.WriteFlag("S", "f", false);
                 },
                 "[S]\ni=-2147483640\nt=1\nf=0\n"},
        EditCase{"DropKeepsOthers", "[A]\na=1\n[L]\nx=1\n; inside\ny=2\n\n; about B\n[B]\nb=1\n",
                 [](auto& p) { return p.DropSection("l"); }, "[A]\na=1\n\n; about B\n[B]\nb=1\n"},
        EditCase{"DropKeepsByteOrderMark", "\xEF\xBB\xBF[L]\nx=1\n[A]\na=1\n",
                 [](auto& p) { return p.DropSection("L"); }, "\xEF\xBB\xBF[A]\na=1\n"},
        EditCase{"DropEveryCopy", "[L]\nx=1\n[A]\na=1\n[l]\ny=2\n",
                 [](auto& p) { return p.DropSection("L"); }, "[A]\na=1\n"},
        EditCase{"DropMissingSection", "[A]\na=1\n", [](auto& p) { return p.DropSection("L"); },
                 "[A]\na=1\n"},
        EditCase{"DropWithoutFile", std::nullopt, [](auto& p) { return p.DropSection("L"); },
                 std::nullopt}),
    [](const auto& c) { return std::string(c.param.name); });

// Names that a read could not find again are refused before any file is made: a section with ] or
// a line break, and a key with = in it, an empty key, or a key starting with ; or a blank.
TEST(ProfileWrite, RefusesNamesThatCouldNotBeReadBack) {
    TempDir dir;
    const ProfileFile profile(dir / "s.ini");
    EXPECT_FALSE(profile.WriteText("S]x", "k", "v"));
    EXPECT_FALSE(profile.WriteText("S\n", "k", "v"));
    EXPECT_FALSE(profile.WriteText("S", "k=", "v"));
    EXPECT_FALSE(profile.WriteText("S", "", "v"));
    EXPECT_FALSE(profile.WriteText("S", ";k", "v"));
    EXPECT_FALSE(profile.WriteText("S", " k", "v"));
    EXPECT_FALSE(std::filesystem::exists(dir / "s.ini"));
}

// Reads with different letter case find what was written; non-ASCII text and INT32_MIN come back
// unchanged.
TEST(ProfileWrite, RoundTripsValues) {
    TempDir dir;
    const ProfileFile profile(dir / "s.ini");
    ASSERT_TRUE(profile.WriteText("S", "Name", "ＭＳ ゴシック"));
    ASSERT_TRUE(profile.WriteInt("S", "Min", INT32_MIN));
    EXPECT_EQ(profile.ReadText("s", "name", ""), "ＭＳ ゴシック");
    EXPECT_EQ(profile.ReadInt("S", "Min", 0), INT32_MIN);
}

// Each write replaces the value before it, and quoting lets blanks, quotes, = and brackets come
// back as written.
TEST(ProfileWrite, AnyOneLineValueReadsBackAsWritten) {
    TempDir dir;
    const ProfileFile profile(dir / "s.ini");
    for (const std::string value :
         {" a", "b ", "\t", "\"x\"", "'y'", "\"", "'", "\"\"", "a\"b\"", "\"a' ", "x = y", "[T]"}) {
        ASSERT_TRUE(profile.WriteText("S", "k", value));
        EXPECT_EQ(profile.ReadText("S", "k", "<default>"), value) << value;
    }
}

// The write creates the missing parent folders.
TEST(ProfileWrite, CreatesMissingFolder) {
    TempDir dir;
    const ProfileFile profile(dir / "a" / "b" / "s.ini");
    ASSERT_TRUE(profile.WriteInt("S", "k", 1));
    EXPECT_EQ(profile.ReadInt("S", "k", 0), 1);
}

// The parent path is a plain file, so no folder can be made; both writes fail and that file keeps
// its one byte.
TEST(ProfileWrite, FailsWhenFolderCannotBeWritten) {
    TempDir dir;
    WriteFile(dir / "plain-file", "x");
    const ProfileFile profile(dir / "plain-file" / "s.ini");
    EXPECT_FALSE(profile.WriteInt("S", "k", 1));
    EXPECT_FALSE(profile.WriteText("S", "k", "v"));
    EXPECT_EQ(ReadFile(dir / "plain-file"), "x");
}

TEST(ProfileWrite, FullDiskLeavesOldFileIntact) {
    TempDir dir;
    const auto path = dir / "s.ini";
    const std::string old = "[S]\nk=1\n; a comment long enough to pass the limit\n";
    WriteFile(path, old);
    const ProfileFile profile(path);
    {
        // 20 bytes is less than any new text here: after dropping S, the comment line alone is
        // longer, so both edits fail.
        FileSizeLimit limit(20);
        EXPECT_FALSE(profile.WriteText("S", "k", "2"));
        EXPECT_FALSE(profile.DropSection("S"));
    }
    EXPECT_EQ(ReadFile(path), old);
    // The failure leaves no helper file beside the settings file.
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"s.ini"});
}

TEST(ProfileWrite, KeepsPermissions) {
    TempDir dir;
    const auto path = dir / "s.ini";
    WriteFile(path, "[S]\nk=1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The rewrite keeps the file's 0640 mode.
    ASSERT_TRUE(ProfileFile(path).WriteInt("S", "k", 2));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ProfileWrite, UnchangedValueLeavesFileAlone) {
    TempDir dir;
    const auto path = dir / "s.ini";
    WriteFile(path, "[S]\nk=1\n");
    struct stat before {};
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Writing the value already stored does not replace the file, so the inode stays the same; a
    // real change brings a new inode, because the file is replaced rather than edited in place.
    ASSERT_TRUE(ProfileFile(path).WriteInt("S", "k", 1));
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    ASSERT_TRUE(ProfileFile(path).WriteInt("S", "k", 2));
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
}

TEST(ProfileWrite, FollowsSymbolicLink) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteFile(dir / "real" / "s.ini", "[S]\nk=1\n");
    std::filesystem::create_symlink(dir / "real" / "s.ini", dir / "link.ini");
    // The link stays a link, and the file it points to receives the change.
    ASSERT_TRUE(ProfileFile(dir / "link.ini").WriteInt("S", "k", 2));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadFile(dir / "real" / "s.ini"), "[S]\nk=2\n");
}

TEST(ProfileWrite, ErrorMessageNamesFullPath) {
    // A relative path is made absolute against the current folder, and the message is that path
    // followed by the fixed text.
    const ProfileFile profile("relative/settings.ini");
    const std::string expected =
        (std::filesystem::current_path() / "relative/settings.ini").string() + " に書き込めません";
    EXPECT_EQ(profile.WriteErrorMessage(), expected);
}

// A document reads the file once and serves every read from memory; its writes reach the file
// only when it is saved, and a save without a change leaves the file alone.
// The load count counts reads of a settings file, and nothing else: a document without a path
// (no settings file) reads as empty and cannot be saved.
TEST(ProfileDocument, LoadCountCountsReadsOfAFile) {
    TempDir dir;
    const auto path = dir / "v.ini";
    WriteFile(path, "[S]\nA=1\n");
    const std::uint64_t before = ProfileDocument::LoadCount();
    // A document with no path reads nothing from disk, so the count stays the same; its reads give
    // defaults and its writes fail.
    ProfileDocument none = ProfileDocument::Load({});
    EXPECT_EQ(ProfileDocument::LoadCount(), before);
    EXPECT_EQ(none.ReadInt("S", "A", 7), 7);
    EXPECT_FALSE(none.WriteInt("S", "A", 2));
    const ProfileDocument doc = ProfileFile(path).Load();
    // Two reads of one loaded document count as a single load.
    EXPECT_EQ(doc.ReadInt("S", "A", 0) + doc.ReadInt("S", "B", 5), 6);
    EXPECT_EQ(ProfileDocument::LoadCount(), before + 1);
    // A ProfileFile read loads the file again, which counts as another load.
    EXPECT_EQ(ProfileFile(path).ReadInt("S", "A", 0), 1);
    EXPECT_EQ(ProfileDocument::LoadCount(), before + 2);
}

TEST(ProfileDocument, LoadsOnceAndSavesOnce) {
    TempDir dir;
    const auto path = dir / "v.ini";
    WriteFile(path, "[S]\r\nA=1\r\n; kept\r\n");
    ProfileDocument doc = ProfileDocument::Load(path);
    // Removing the file after loading shows that reads come from memory and that writes wait for
    // Save.
    std::filesystem::remove(path);
    EXPECT_EQ(doc.ReadInt("s", "a", 0), 1);
    EXPECT_TRUE(doc.WriteInt("S", "B", 2));
    EXPECT_TRUE(doc.WriteText("T", "C", " x "));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(doc.Save());
    // Save keeps the CRLF line ends, puts B after A and before the comment, adds T after a blank
    // line, and quotes the padded value.
    EXPECT_EQ(ReadFile(path), "[S]\r\nA=1\r\nB=2\r\n; kept\r\n\r\n[T]\r\nC=\" x \"\r\n");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    EXPECT_TRUE(doc.WriteInt("S", "B", 2)); // the same value: no change
    ASSERT_TRUE(doc.Save());
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // Writing the same value leaves nothing to save, so the file is not replaced.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(ProfileFile(path).ReadText("T", "C", ""), " x ");
}

} // namespace
} // namespace veldramor

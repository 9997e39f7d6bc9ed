/*
 * Checks how LanguageSettings turns the Interface key of the Language section into a UiLanguage
 * and writes it back through ProfileFile. Read takes a loaded document and falls back to Japanese
 * for anything that does not match en. Write edits only the one value line, adds the section at
 * the end when it is missing, and reports a failed write through the sink while leaving the file
 * as it was.
 */
#include "settings/LanguageSettings.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldramor {
namespace {

using test::FileSizeLimit;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(LanguageSettings, StoredValueToLanguage) {
    struct Case {
        const char* file; // nullptr: no file at all
        UiLanguage expected;
    };
    // Section, key and value compare without case and one pair of quotes is stripped, but only the
    // value en selects English; a longer value, an empty one, other bytes, or the key under
    // another section all give the default.
    const Case cases[] = {
        {nullptr, UiLanguage::Japanese},
        {"", UiLanguage::Japanese},
        {"[Language]\nInterface=en\n", UiLanguage::English},
        {"[language]\r\ninterface = EN\r\n", UiLanguage::English},
        {"[Language]\nInterface=\"en\"\n", UiLanguage::English},
        {"[Language]\nInterface=ja\n", UiLanguage::Japanese},
        {"[Language]\nInterface=eng\n", UiLanguage::Japanese},
        {"[Language]\nInterface=\n", UiLanguage::Japanese},
        {"[Language]\nInterface=\x82\xa0\n", UiLanguage::Japanese},
        {"[Other]\nInterface=en\n", UiLanguage::Japanese},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto path = dir / "v.ini";
        if (c.file != nullptr)
            WriteFile(path, c.file);
        LanguageSettings s;
        s.Read(ProfileFile(path).Load());
        EXPECT_EQ(s.Language, c.expected) << (c.file ? c.file : "(no file)");
    }
}

TEST(LanguageSettings, WriteChangesOnlyItsOwnLine) {
    TempDir dir;
    const auto path = dir / "v.ini";
    const std::string before = "; kept\r\n[TVeldramorMainFm]\r\nTop=105\r\n\r\n[Language]\r\n"
                               "Interface=ja\r\n[TBattleFieldFm]\r\nBtlSpeed=40\r\n";
    WriteFile(path, before);
    std::vector<std::string> errors;
    const auto sink = [&](const std::string& m) { errors.push_back(m); };

    LanguageSettings s;
    s.Language = UiLanguage::English;
    ASSERT_TRUE(s.Write(ProfileFile(path), sink));
    std::string expected = before;
    // Interface=ja is 12 characters, so only the value in that one line changes.
    expected.replace(expected.find("Interface=ja"), 12, "Interface=en");
    EXPECT_EQ(ReadFile(path), expected);

    s.Language = UiLanguage::Japanese;
    ASSERT_TRUE(s.Write(ProfileFile(path), sink));
    // Writing Japanese stores ja rather than removing the line, so the file returns to its first
    // bytes.
    EXPECT_EQ(ReadFile(path), before);

    // A file without the section gets it at the end, after a blank line, in the file's own line
    // ends.
    const std::string other = "[TVeldramorMainFm]\r\nTop=105\r\n";
    WriteFile(path, other);
    s.Language = UiLanguage::English;
    ASSERT_TRUE(s.Write(ProfileFile(path), sink));
    EXPECT_EQ(ReadFile(path), other + "\r\n[Language]\r\nInterface=en\r\n");
    LanguageSettings back;
    back.Read(ProfileFile(path).Load());
    EXPECT_EQ(back.Language, UiLanguage::English);
    EXPECT_TRUE(errors.empty());
}

TEST(LanguageSettings, FailedWriteIsReportedAndKeepsTheFile) {
    TempDir dir;
    const auto path = dir / "v.ini";
    const std::string old = "[TVeldramorMainFm]\nTop=105\n";
    WriteFile(path, old);
    std::vector<std::string> errors;
    LanguageSettings s;
    s.Language = UiLanguage::English;
    {
        // The limit equals the old file's size and the new text adds the Language section, so the
        // write must pass the limit; the limit applies only inside this block, before the file is
        // read back.
        FileSizeLimit limit(static_cast<rlim_t>(old.size()));
        EXPECT_FALSE(
            s.Write(ProfileFile(path), [&](const std::string& m) { errors.push_back(m); }));
    }
    // Exactly one message: the full path followed by the fixed text.
    EXPECT_EQ(errors, std::vector<std::string>{path.string() + " に書き込めません"});
    EXPECT_EQ(ReadFile(path), old);
}

} // namespace
} // namespace veldramor

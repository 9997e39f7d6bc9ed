// ASCII case folding and the Shift-JIS conversions the layers share.
#include "text/Ascii.h"
#include "text/Charset.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace veldramor;

TEST(Ascii, FoldsOnlyAToZ) {
    const struct {
        std::string_view a, b;
        bool equal;
    } cases[] = {
        {"TBattleFieldFm", "tbattlefieldfm", true},
        {"Content-Type", "content-type", true},
        {"[", "{", false},               // 0x5B and 0x7B differ by the case bit but are no letters
        {"\x82\x60", "\x82\x81", false}, // Shift-JIS "Ａ" and "ａ" stay apart
        {"abc", "abcd", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AsciiEqualFold(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
    EXPECT_EQ(AsciiLowered("Text/HTML; Charset=UTF-8"), "text/html; charset=utf-8");
    EXPECT_EQ(AsciiLowered("ＭＳ Gothic"), "ＭＳ gothic");
}

TEST(Charset, ShiftJisBothWaysWithReplacements) {
    const std::string sjis = "\x83\x6E\x83\x93\x83\x68\x83\x8B"; // ハンドル
    EXPECT_EQ(SjisToUtf8(sjis), "ハンドル");
    EXPECT_EQ(Utf8ToSjis("ハンドル"), sjis);
    EXPECT_EQ(SjisToUtf8("a\x80z"), "a\xEF\xBF\xBDz"); // a byte that does not decode
    EXPECT_EQ(Utf8ToSjis("a\xFFz"), "a?z");            // a byte that is not UTF-8
    EXPECT_EQ(ConvertCharset("abc", "NO-SUCH-SET", "UTF-8", "?"), "abc");
}

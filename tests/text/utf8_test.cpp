#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string_view>

using veldramor::IsValidUtf8;

TEST(Utf8, Validity) {
    const struct {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"", true},
        {"ＭＳ ゴシック", true},
        {"\xF0\x9F\x98\x80", true},  // U+1F600
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last
        {"\x82\x6c\x82\x72", false}, // Shift-JIS "ＭＳ"
        {"\xC0\xAF", false},         // overlong
        {"\xE0\x80\xAF", false},     // overlong in three bytes
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xE3\x81", false},         // cut short
        {"a\x80", false},            // a continuation byte alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(std::string(c.text));
    }
}

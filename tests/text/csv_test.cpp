// CSV as the saved tables write it.
#include "text/Csv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace veldramor;

// Each pair is an input and the field expected for it: a comma, a quote, LF or CR makes the whole
// field quoted, with each inner quote doubled; a tab or Shift-JIS-free multibyte text passes
// unchanged.
TEST(CsvText, QuotesOnlyWhereNeeded) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"tab\there", "tab\there"},
        {"ハンドル", "ハンドル"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(CsvQuoted(in), out) << in;
    }
    // Fields are joined with commas and the line ends in CRLF, so the empty last field leaves a
    // trailing comma.
    EXPECT_EQ(CsvLine({"1", "a,b", ""}), "1,\"a,b\",\r\n");
}

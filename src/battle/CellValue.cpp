/*
 * Turns the text of a battle-table cell into a number and orders two cells by it. CellValue trims
 * spaces, checks the sign, digits, separator and exponent by hand, rewrites them with '.', and
 * then std::from_chars reads the result. CellCompare passes two such values to CellValueCompare.
 */
#include "battle/CellValue.h"

#include <charconv>
#include <string>
#include <system_error>

namespace veldramor {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

long double CellValue(std::string_view text, char decimalSeparator) {
    if (text.empty() || text == "-" || text == "WIN") {
        return 0;
    }
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] == ' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == ' ') {
        --end;
    }
    // Checked by hand and rewritten with '.', so the conversion depends on no locale.
    std::string plain;
    size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        plain += text[i++];
    }
    size_t digits = 0;
    while (i < end && IsDigit(text[i])) {
        plain += text[i++];
        ++digits;
    }
    // The given separator is written as '.', so with ',' the text " 1,5 " becomes "1.5" and reads
    // as 1.5.
    if (i < end && text[i] == decimalSeparator) {
        plain += '.';
        ++i;
        while (i < end && IsDigit(text[i])) {
            plain += text[i++];
            ++digits;
        }
    }
    // Checked before the exponent, so "+", "." and "e5" all give 0.
    if (digits == 0) {
        return 0;
    }
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            plain += text[i++];
        }
        size_t expDigits = 0;
        while (i < end && IsDigit(text[i])) {
            plain += text[i++];
            ++expDigits;
        }
        if (expDigits == 0) {
            return 0;
        }
    }
    // Any leftover character, as in "12abc" or "1.2.3", makes the whole cell 0.
    if (i != end) {
        return 0;
    }
    // from_chars reads the plain form whatever the process locale is; it takes no '+'.
    const char* first = plain.data();
    const char* last = plain.data() + plain.size();
    if (*first == '+') {
        ++first;
    }
    long double v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last) {
        return 0; // out of range
    }
    return v;
}

int CellValueCompare(long double first, long double second) {
    // The sign is taken after rounding to float, so 1 and 1 + 1e-50 compare as equal: their
    // difference is below the smallest float and becomes 0.
    const float d = static_cast<float>(first - second);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int CellCompare(std::string_view first, std::string_view second, char decimalSeparator) {
    return CellValueCompare(CellValue(first, decimalSeparator),
                            CellValue(second, decimalSeparator));
}

} // namespace veldramor

// ASCII case folding: names that files and headers compare regardless of case (settings
// sections and keys, mail header fields, CSV column names). Bytes outside A-Z stay as they are,
// so Shift-JIS and UTF-8 text passes through unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veldramor {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = AsciiLower(c);
    }
    return out;
}

// Whether the two are equal once A-Z are folded to a-z.
constexpr bool AsciiEqualFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace veldramor

// Conversions between character sets, through the C library's iconv: the forum logs and the
// parameter files are Shift-JIS (CP932), everything else the program reads or writes is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace veldramor {

// Text in one character set converted to another; a byte that does not convert becomes the
// replacement, and the text comes back as it was when the conversion is unknown.
std::string ConvertCharset(std::string_view in, const char* to, const char* from,
                           std::string_view replacement);

// CP932 bytes as UTF-8; bytes that do not decode become U+FFFD.
std::string SjisToUtf8(std::string_view sjis);
// UTF-8 as CP932; characters it lacks and bytes that are not UTF-8 become '?'.
std::string Utf8ToSjis(std::string_view utf8);

} // namespace veldramor

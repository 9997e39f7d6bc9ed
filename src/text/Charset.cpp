/*
 * Converts text between character sets with iconv, flushing output through a 4096-byte buffer; the
 * two wrappers fix the CP932 name and the replacement for each direction.
 */
#include "text/Charset.h"

#include <iconv.h>

#include <cerrno>

namespace veldramor {

std::string ConvertCharset(std::string_view in, const char* to, const char* from,
                           std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(in);
    }
    std::string out;
    out.reserve(in.size() * 3 / 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[4096];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        // E2BIG only means the buffer filled, so the loop flushes it and goes on. Other errors
        // skip one input byte, add the replacement and reset the conversion state.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // An invalid or incomplete sequence: replace one byte and go on.
            out += replacement;
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string SjisToUtf8(std::string_view sjis) {
    return ConvertCharset(sjis, "UTF-8", "CP932", "\xEF\xBF\xBD");
}

std::string Utf8ToSjis(std::string_view utf8) {
    return ConvertCharset(utf8, "CP932", "UTF-8", "?");
}

} // namespace veldramor

// The byte scans of the forum log reader. Each vector kernel stands beside its plain twin, which
// states what it computes; the tests hold every kernel this processor runs to its twin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veldramor {

// The next byte c in [from, end), or end. Inlined with SSE2 where the target has it: lines are
// short, and a library call per line would cost more than the scan itself.
inline size_t FindByte(const char* base, size_t from, size_t end, char c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    while (from + 16 <= end) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + from));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted));
        if (mask != 0) {
            return from + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
        from += 16;
    }
#endif
    while (from < end && base[from] != c) {
        ++from;
    }
    return from;
}

inline size_t FindLineFeed(const char* base, size_t from, size_t end) {
    return FindByte(base, from, end, '\n');
}

// Lists the positions of the slashes in base[from, end), whose length is a multiple of 64, into
// out (room for end - from + kScanSlack entries); returns how many there are.
inline constexpr size_t kScanSlack = 3;
using SlashScanner = size_t (*)(const char* base, size_t from, size_t end, uint32_t* out);
// The plain twin of the slash scanners.
size_t ScanSlashesPlain(const char* base, size_t from, size_t end, uint32_t* out);
// The ways of doing so that this processor can run, the fastest first (the plain one last).
std::vector<SlashScanner> SlashScanners();

// The end of the line that goes on at from (a line feed in [from, end), or end), and whether the
// byte wanted occurs before it: 16 bytes at a time where the processor has SSE2, and its plain
// twin.
// Inlined: it runs once per article.
inline size_t LineEndSeeingPlain(const char* base, size_t from, size_t end, char wanted,
                                 bool& seen) {
    seen = false;
    while (from < end && base[from] != '\n') {
        seen = seen || base[from] == wanted;
        ++from;
    }
    return from;
}

inline size_t LineEndSeeing(const char* base, size_t from, size_t end, char wanted, bool& seen) {
    seen = false;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i byte = _mm_set1_epi8(wanted);
    while (from + 16 <= end) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + from));
        const auto lfMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
        const auto wantedMask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, byte)));
        if (lfMask != 0) {
            const unsigned before = (lfMask & (0u - lfMask)) - 1; // the bits below the line feed
            seen = seen || (wantedMask & before) != 0;
            return from + static_cast<size_t>(__builtin_ctz(lfMask));
        }
        seen = seen || wantedMask != 0;
        from += 16;
    }
#endif
    bool rest = false;
    from = LineEndSeeingPlain(base, from, end, wanted, rest);
    seen = seen || rest;
    return from;
}

// The handle field without the bytes up to 0x20 at either end: with one vector compare for a
// 16-byte field where the processor has SSE2, and its plain twin.
std::string_view TrimHandle(std::string_view handle);
std::string_view TrimHandlePlain(std::string_view handle);

} // namespace veldramor

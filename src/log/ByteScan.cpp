/*
 * Implements the out-of-line byte scans: three slash scanners that share one contract (plain,
 * SSE2, and AVX2 with BMI and POPCNT) and the trimming of a handle field. SlashScanners checks the
 * processor at run time and offers the scanners fastest first. The vector scanners fold 64 bytes
 * per turn into one bit mask and turn its set bits into positions in ascending order, so each
 * yields the same list as the plain loop.
 */
#include "log/ByteScan.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// The AVX2 kernel is compiled only for GCC-compatible x86 targets, and SlashScanners still checks
// the processor before offering it.
#define VELDRAMOR_AVX2_SCAN 1
#endif

namespace veldramor {

// The slashes of [from, end), whose length is a multiple of 64, as positions in out.
size_t ScanSlashesPlain(const char* base, size_t from, size_t end, uint32_t* out) {
    size_t n = 0;
    for (size_t p = from; p < end; ++p) {
        if (base[p] == '/') {
            out[n++] = static_cast<uint32_t>(p);
        }
    }
    return n;
}

namespace {

// Appends block plus the index of each set bit, lowest first, clearing the lowest bit each turn.
// For example, mask 0b1010 at block 128 appends 129 and then 131.
inline size_t EmitMask(uint64_t mask, size_t block, uint32_t* out, size_t n) {
    while (mask != 0) {
        out[n++] = static_cast<uint32_t>(block + static_cast<size_t>(__builtin_ctzll(mask)));
        mask &= mask - 1;
    }
    return n;
}

#if defined(__SSE2__)
size_t ScanSlashesSse2(const char* base, size_t from, size_t end, uint32_t* out) {
    const __m128i slash = _mm_set1_epi8('/');
    size_t n = 0;
    for (size_t block = from; block < end; block += 64) {
        uint64_t mask = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i chunk =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + block + 16 * i));
            // Chunk i's 16 compare bits are shifted into bits 16i to 16i+15, so bit k of the mask
            // stands for byte block + k.
            mask |= static_cast<uint64_t>(
                        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, slash))))
                    << (16 * i);
        }
        n = EmitMask(mask, block, out, n);
    }
    return n;
}
#endif

#if defined(VELDRAMOR_AVX2_SCAN)
__attribute__((target("avx2,bmi,popcnt"))) size_t ScanSlashesAvx2(const char* base, size_t from,
                                                                  size_t end, uint32_t* out) {
    const __m256i slash = _mm256_set1_epi8('/');
    size_t n = 0;
    for (size_t block = from; block < end; block += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + block));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + block + 32));
        uint64_t mask =
            static_cast<uint64_t>(
                static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, slash)))) |
            (static_cast<uint64_t>(
                 static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, slash))))
             << 32);
        // Most blocks hold no slash, a header's blocks one to three: three places are written
        // whatever the count (the places past it are written over later), so that no branch
        // depends on the text.
        const auto count = static_cast<size_t>(_mm_popcnt_u64(mask));
        for (size_t i = 0; i < 3; ++i) {
            out[n + i] = static_cast<uint32_t>(block + _tzcnt_u64(mask));
            mask = _blsr_u64(mask);
        }
        // The fixed loop has already cleared the three lowest bits, so EmitMask appends the
        // remaining slashes after the three places written.
        if (count > 3) {
            n = EmitMask(mask, block, out, n + 3);
        } else {
            n += count;
        }
    }
    return n;
}
#endif

} // namespace

// The plain scanner is always pushed last, so the list is never empty and front() is the fastest
// this processor runs.
std::vector<SlashScanner> SlashScanners() {
    std::vector<SlashScanner> all;
#if defined(VELDRAMOR_AVX2_SCAN)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("popcnt")) {
        all.push_back(ScanSlashesAvx2);
    }
#endif
#if defined(__SSE2__)
    all.push_back(ScanSlashesSse2);
#endif
    all.push_back(ScanSlashesPlain);
    return all;
}

std::string_view TrimHandlePlain(std::string_view h) {
    while (!h.empty() && static_cast<unsigned char>(h.front()) <= 0x20) {
        h.remove_prefix(1);
    }
    while (!h.empty() && static_cast<unsigned char>(h.back()) <= 0x20) {
        h.remove_suffix(1);
    }
    return h;
}

std::string_view TrimHandle(std::string_view h) {
#if defined(__SSE2__)
    // Only a field of exactly 16 bytes takes the vector path, since the load reads 16 bytes from
    // h.data().
    if (h.size() == 16) {
        // Bytes above 0x20, compared as unsigned through a signed compare of bytes offset by 0x80.
        const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
        const __m128i bytes =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h.data())), bias);
        const auto kept = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80)))));
        // Every byte is at or below 0x20, so the field is blank.
        if (kept == 0) {
            return {};
        }
        const auto first = static_cast<size_t>(__builtin_ctz(kept));
        // For example, kept = 0x7C (bits 2 to 6) gives first 2 and last 31 - 25 = 6, so the result
        // is h.substr(2, 5).
        const auto last = static_cast<size_t>(31 - __builtin_clz(kept));
        return h.substr(first, last - first + 1);
    }
#endif
    return TrimHandlePlain(h);
}

} // namespace veldramor

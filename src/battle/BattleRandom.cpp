/*
 * Supplies the battle's random numbers from two sources: a 64-bit Mersenne Twister and a replayed
 * list. Seed() fills the state and sets next_ to 312 so that the first Next() calls Refill().
 * Refill() renews all 312 words in one round and tempers them into out_. It uses four lanes when
 * the processor reports AVX2, two lanes under SSE2, and single words otherwise. The replay source
 * hands out its list in order and throws RandomsExhausted once the list is used up. ReadRandoms()
 * fills such a list from text, and UniformToInt() turns a number in [0, 1) into an index.
 */
#include "battle/BattleRandom.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the processor has them (asked at run time), four words at once.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VD_RANDOM_AVX2 1
#include <immintrin.h>
#endif

namespace veldramor {

// Works in long double so that u x n rounds less. For example, u = 0.5 and n = 3 give floor(1.5) =
// 1.
int32_t UniformToInt(double u, int32_t n) {
    if (n <= 0) {
        return 0;
    }
    const long double v = std::floor(static_cast<long double>(u) * static_cast<long double>(n));
    // The negated test also catches NaN, which compares false with everything, so NaN maps to 0
    // along with negatives.
    if (!(v >= 0)) {
        return 0;
    }
    // A u just below 1 times a large n can round up to n itself; the cap keeps the result within 0
    // .. n - 1.
    if (v >= static_cast<long double>(n - 1)) {
        return n - 1;
    }
    return static_cast<int32_t>(v);
}

namespace {

// The 64-bit Mersenne Twister: 312 words of state, the middle word 156 places on, the lower 31
// bits of a word taken from its successor.
constexpr size_t kN = 312;
constexpr size_t kM = 156;
constexpr uint64_t kMatrix = 0xB5026F5AA96619E9ULL;
constexpr uint64_t kUpper = ~uint64_t{0} << 31;
constexpr uint64_t kLower = ~kUpper;
constexpr uint64_t kSeedFactor = 6364136223846793005ULL;
constexpr uint64_t kTemperD = 0x5555555555555555ULL;
constexpr uint64_t kTemperB = 0x71D67FFFEDA60000ULL;
constexpr uint64_t kTemperC = 0xFFF7EEE000000000ULL;

uint64_t Twist(uint64_t word, uint64_t successor, uint64_t far) {
    const uint64_t y = (word & kUpper) | (successor & kLower);
    // 0 - (y & 1) is all ones for an odd y and zero for an even one, so kMatrix is mixed in
    // without a branch.
    return far ^ (y >> 1) ^ ((0 - (y & 1)) & kMatrix);
}

uint64_t Temper(uint64_t z) {
    z ^= (z >> 29) & kTemperD;
    z ^= (z << 17) & kTemperB;
    z ^= (z << 37) & kTemperC;
    return z ^ (z >> 43);
}

#if defined(__SSE2__)
// Two words at once: the same steps in both 64-bit lanes.
__m128i Load(const uint64_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void Store(uint64_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

__m128i Splat(uint64_t v) {
    return _mm_set1_epi64x(static_cast<long long>(v));
}

__m128i Twist2(__m128i word, __m128i successor, __m128i far) {
    const __m128i y =
        _mm_or_si128(_mm_and_si128(word, Splat(kUpper)), _mm_and_si128(successor, Splat(kLower)));
    // The same odd-y mask, built separately in each lane.
    const __m128i odd = _mm_sub_epi64(_mm_setzero_si128(), _mm_and_si128(y, Splat(1)));
    return _mm_xor_si128(_mm_xor_si128(far, _mm_srli_epi64(y, 1)),
                         _mm_and_si128(odd, Splat(kMatrix)));
}

__m128i Temper2(__m128i z) {
    z = _mm_xor_si128(z, _mm_and_si128(_mm_srli_epi64(z, 29), Splat(kTemperD)));
    z = _mm_xor_si128(z, _mm_and_si128(_mm_slli_epi64(z, 17), Splat(kTemperB)));
    z = _mm_xor_si128(z, _mm_and_si128(_mm_slli_epi64(z, 37), Splat(kTemperC)));
    return _mm_xor_si128(z, _mm_srli_epi64(z, 43));
}
#endif

#if defined(VD_RANDOM_AVX2)
[[gnu::target("avx2")]] __m256i Load4(const uint64_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::target("avx2")]] void Store4(uint64_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

[[gnu::target("avx2")]] __m256i Splat4(uint64_t v) {
    return _mm256_set1_epi64x(static_cast<long long>(v));
}

[[gnu::target("avx2")]] __m256i Twist4(__m256i word, __m256i successor, __m256i far) {
    const __m256i y = _mm256_or_si256(_mm256_and_si256(word, Splat4(kUpper)),
                                      _mm256_and_si256(successor, Splat4(kLower)));
    const __m256i odd = _mm256_sub_epi64(_mm256_setzero_si256(), _mm256_and_si256(y, Splat4(1)));
    return _mm256_xor_si256(_mm256_xor_si256(far, _mm256_srli_epi64(y, 1)),
                            _mm256_and_si256(odd, Splat4(kMatrix)));
}

[[gnu::target("avx2")]] __m256i Temper4(__m256i z) {
    z = _mm256_xor_si256(z, _mm256_and_si256(_mm256_srli_epi64(z, 29), Splat4(kTemperD)));
    z = _mm256_xor_si256(z, _mm256_and_si256(_mm256_slli_epi64(z, 17), Splat4(kTemperB)));
    z = _mm256_xor_si256(z, _mm256_and_si256(_mm256_slli_epi64(z, 37), Splat4(kTemperC)));
    return _mm256_xor_si256(z, _mm256_srli_epi64(z, 43));
}

// The same round as SeededRandom::Refill(), four neighbouring words at a time.
[[gnu::target("avx2")]] void Refill4(uint64_t* state, uint64_t* out) {
    size_t k = 0;
    // Because kM is a multiple of 4, this loop stops exactly at word 156, and every word k + 156
    // it reads has not yet been renewed.
    for (; k + 4 <= kN - kM; k += 4) {
        Store4(state + k, Twist4(Load4(state + k), Load4(state + k + 1), Load4(state + k + kM)));
    }
    // The loop stops before the last group of four, because the last word's successor would be
    // word 312, which must wrap to word 0.
    for (; k + 4 < kN; k += 4) {
        Store4(state + k,
               Twist4(Load4(state + k), Load4(state + k + 1), Load4(state + k + kM - kN)));
    }
    // The final words go one at a time; the modulo makes word 311 read the renewed word 0.
    for (; k < kN; ++k) {
        state[k] = Twist(state[k], state[(k + 1) % kN], state[k + kM - kN]);
    }
    for (k = 0; k < kN; k += 4) {
        Store4(out + k, Temper4(Load4(state + k)));
    }
}

bool HasAvx2() {
    // The static local queries the processor only once, on the first call.
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif

} // namespace

void SeededRandom::Seed(uint64_t seed) {
    state_[0] = seed;
    for (size_t i = 1; i < kN; ++i) {
        // Each word comes from the one before it; adding i keeps a zero seed from giving an
        // all-zero state.
        state_[i] = kSeedFactor * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
    }
    // Marks the output block as used up, so no output of an earlier seed is returned.
    next_ = kN;
}

// Word k becomes Twist(word k, word k + 1, word k + 156), indexes taken modulo 312. The first 156
// words read only words not yet renewed; the others read renewed words 156 places back; only the
// last reads a renewed successor (word 0). So pairs of neighbouring words can be renewed together
// everywhere but at the end.
void SeededRandom::Refill() {
    // These conditions make every vector loop end exactly on the 156 and 312 boundaries the scalar
    // loops expect.
    static_assert(kStateSize == kN && kN % 4 == 0 && kM % 4 == 0);
    next_ = 0;
#if defined(VD_RANDOM_AVX2)
    if (HasAvx2()) {
        Refill4(state_, out_);
        return;
    }
#endif
    size_t k = 0;
#if defined(__SSE2__)
    // With SSE2, these loops leave k at 310, so the scalar loops below only finish words 310 and
    // 311.
    for (; k + 2 <= kN - kM; k += 2) {
        Store(state_ + k, Twist2(Load(state_ + k), Load(state_ + k + 1), Load(state_ + k + kM)));
    }
    for (; k + 2 < kN; k += 2) {
        Store(state_ + k,
              Twist2(Load(state_ + k), Load(state_ + k + 1), Load(state_ + k + kM - kN)));
    }
#endif
    // Without SSE2, k starts at 0 and these two loops renew the whole state.
    for (; k < kN - kM; ++k) {
        state_[k] = Twist(state_[k], state_[k + 1], state_[k + kM]);
    }
    for (; k < kN; ++k) {
        state_[k] = Twist(state_[k], state_[(k + 1) % kN], state_[k + kM - kN]);
    }
    k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= kN; k += 2) {
        Store(out_ + k, Temper2(Load(state_ + k)));
    }
#endif
    for (; k < kN; ++k) {
        out_[k] = Temper(state_[k]);
    }
}

double ReplayRandom::Random() {
    // Throws without advancing, so Used() still counts only the numbers that were returned.
    if (next_ >= numbers_.size()) {
        throw RandomsExhausted();
    }
    return numbers_[next_++];
}

int32_t ReplayRandom::RandomInt(int32_t n) {
    return UniformToInt(Random(), n);
}

bool ReadRandoms(std::istream& in, std::vector<double>& numbers, std::string& error) {
    std::string line;
    long lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Drops the CR of a CR LF line ending.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        double v = 0;
        const char* first = line.data();
        const char* last = line.data() + line.size();
        const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
        // Rejects a parse failure, trailing text such as "0.5x", and any value outside [0, 1),
        // including NaN. Numbers already read stay in numbers.
        if (ec != std::errc() || ptr != last || !(v >= 0.0 && v < 1.0)) {
            // The offending line is cut to 40 characters in the message.
            error = "line " + std::to_string(lineNo) +
                    ": not a decimal number in [0, 1): " + line.substr(0, 40);
            return false;
        }
        numbers.push_back(v);
    }
    return true;
}

} // namespace veldramor

#include "battle/RunningSums.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veldramor {

namespace {

// How many of the first `count` values are below x, several at a time.
size_t CountBelow(const float* values, size_t count, float x) {
    size_t below = 0;
    size_t j = 0;
#if defined(__SSE2__)
    const __m128 xs = _mm_set1_ps(x);
    __m128i lanes = _mm_setzero_si128();
    for (; j + 4 <= count; j += 4) {
        // A lane that compares true is -1.
        lanes = _mm_sub_epi32(lanes, _mm_castps_si128(_mm_cmplt_ps(_mm_loadu_ps(values + j), xs)));
    }
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    below = static_cast<size_t>(_mm_cvtsi128_si32(lanes));
#endif
    for (; j < count; ++j) {
        below += values[j] < x ? 1 : 0;
    }
    return below;
}

size_t CountBelow(const double* values, size_t count, double x) {
    size_t below = 0;
    size_t j = 0;
#if defined(__SSE2__)
    const __m128d xs = _mm_set1_pd(x);
    __m128i lanes = _mm_setzero_si128();
    for (; j + 2 <= count; j += 2) {
        lanes = _mm_sub_epi64(lanes, _mm_castpd_si128(_mm_cmplt_pd(_mm_loadu_pd(values + j), xs)));
    }
    lanes = _mm_add_epi64(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    below = static_cast<size_t>(_mm_cvtsi128_si64(lanes));
#endif
    for (; j < count; ++j) {
        below += values[j] < x ? 1 : 0;
    }
    return below;
}

// Up to this many values, counting them all is quicker than bisection: the comparisons do not
// wait for each other.
constexpr size_t kCountLimit = 64;

// The first of the first `count` running sums that x is not greater than; count when none is.
template <class T>
size_t FirstNotBelowOf(const std::vector<T>& sums, size_t count, bool ascending, T x) {
    if (ascending) {
        // Ascending sums below x come first, so their number is the index sought.
        if (count <= kCountLimit) {
            return CountBelow(sums.data(), count, x);
        }
        // Bisection without branches on the data: the draws are random, so a branch on each
        // comparison would be mispredicted half of the time.
        const T* base = sums.data();
        size_t n = count;
        while (n > 1) {
            const size_t half = n / 2;
            base = base[half] < x ? base + half : base;
            n -= half;
        }
        return static_cast<size_t>(base - sums.data()) + (*base < x ? 1 : 0);
    }
    for (size_t j = 0; j < count; ++j) {
        if (!(x > sums[j])) {
            return j;
        }
    }
    return count;
}

// Doubles as unsigned integers in the same order (NaNs beyond the infinities), and back.
uint64_t OrderKey(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

double FromOrderKey(uint64_t key) {
    return std::bit_cast<double>((key >> 63) != 0 ? key & ~(uint64_t{1} << 63) : ~key);
}

// The greatest draw whose point is not beyond the sum: for a total above 0 the point grows with
// the draw, so the draws that pick sums[j] or an earlier one are those up to this bound.
double DrawBound(float sum, float total) {
    uint64_t yes = OrderKey(-std::numeric_limits<double>::infinity());
    uint64_t no = OrderKey(std::numeric_limits<double>::infinity());
    while (no - yes > 1) {
        const uint64_t mid = yes + (no - yes) / 2;
        (sum < ArmamentScale::Point(FromOrderKey(mid), total) ? no : yes) = mid;
    }
    return FromOrderKey(yes);
}

} // namespace

bool Ascending(const std::vector<float>& sums, size_t count) {
    for (size_t j = 0; j < count; ++j) {
        if (!(sums[j] == sums[j]) || (j > 0 && !(sums[j] >= sums[j - 1]))) {
            return false;
        }
    }
    return true;
}

size_t FirstNotBelow(const std::vector<float>& sums, size_t count, bool ascending, float x) {
    return FirstNotBelowOf(sums, count, ascending, x);
}

float ArmamentScale::Point(double u, float total) {
    return static_cast<float>(static_cast<long double>(u) * total);
}

void ArmamentScale::Assign(std::vector<float>& sums) {
    // A tournament battles with the same roster again and again: the bounds are kept.
    const bool same = sums == sums_ && !sums_.empty();
    sums_.swap(sums);
    if (same) {
        return;
    }
    const size_t count = sums_.size();
    ascending_ = Ascending(sums_, count);
    const float total = count > 0 ? sums_[count - 1] : 0.0f;
    bounds_.clear();
    if (ascending_ && total > 0 && std::isfinite(total)) {
        for (size_t j = 0; j < count; ++j) {
            bounds_.push_back(DrawBound(sums_[j], total));
        }
    }
}

size_t ArmamentScale::Select(double u) const {
    const size_t n = sums_.size();
    // The sums below the draw's point are those whose bounds are below the draw.
    if (!bounds_.empty()) {
        return FirstNotBelowOf(bounds_, n, true, u);
    }
    const float total = n > 0 ? sums_[n - 1] : 0.0f;
    return FirstNotBelowOf(sums_, n, ascending_, Point(u, total));
}

} // namespace veldramor

// The picks by running sums against the plain rule: walk the sums and take the first one the point
// does not exceed.
#include "battle/RunningSums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace veldramor;

namespace {

size_t PlainFirst(const std::vector<float>& sums, float x) {
    for (size_t j = 0; j < sums.size(); ++j) {
        if (!(x > sums[j])) {
            return j;
        }
    }
    return sums.size();
}

// Running sums of rates as the engine builds them.
std::vector<float> Sums(const std::vector<float>& rates) {
    std::vector<float> sums;
    float sum = 0;
    for (const float r : rates) {
        sum = static_cast<float>(static_cast<long double>(sum) + r);
        sums.push_back(sum);
    }
    return sums;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rates of rosters: random, with zeros, tiny and huge ones, and some that make the sums fall, stop
// at infinity, or hold NaN (where the scale walks the sums instead).
std::vector<std::vector<float>> Rosters() {
    std::vector<std::vector<float>> rosters = {
        {},
        {1.0f},
        {0.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.5f},
        {1e-30f, 1.0f, 1e-30f},
        {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f},
        {3e38f, 3e38f},
        {0.5f, -0.2f, 0.5f},
        {-1.0f, 0.5f},
        {0.5f, kNaN, 0.5f},
        {0.5f, kInf},
    };
    std::mt19937_64 g(11);
    std::uniform_real_distribution<float> rate(0.0f, 1.0f);
    for (const size_t n : {2u, 5u, 10u, 63u, 64u, 65u, 100u, 300u}) {
        std::vector<float> rates;
        for (size_t i = 0; i < n; ++i) {
            rates.push_back(i % 7 == 3 ? 0.0f : rate(g));
        }
        rosters.push_back(rates);
    }
    return rosters;
}

// The pick changes where the point passes a sum: each roster is tried with the doubles around
// those draws, the ends of [0, 1), random draws and draws from outside [0, 1).
TEST(RunningSums, ArmamentScalePicksAsThePlainRule) {
    ArmamentScale scale; // one scale for all rosters, as an engine keeps it
    std::mt19937_64 g(5);
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    for (const auto& rates : Rosters()) {
        const std::vector<float> sums = Sums(rates);
        std::vector<float> taken = sums;
        scale.Assign(taken);
        ASSERT_EQ(scale.Size(), sums.size());
        const float total = sums.empty() ? 0.0f : sums.back();
        std::vector<double> draws = {0.0,
                                     -0.0,
                                     std::nextafter(1.0, 0.0),
                                     0.5,
                                     1.0,
                                     -0.25,
                                     7.0,
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::denorm_min()};
        for (const float s : sums) {
            // The point passes s where u x total passes the middle between s and the next float.
            const double middle =
                (static_cast<double>(s) + static_cast<double>(std::nextafter(s, kInf))) / 2;
            double u = middle / static_cast<double>(total);
            for (int k = 0; k < 40; ++k) {
                u = std::nextafter(u, -1.0);
            }
            for (int k = 0; k < 80; ++k) {
                draws.push_back(u);
                u = std::nextafter(u, 2.0);
            }
        }
        for (int k = 0; k < 200; ++k) {
            draws.push_back(draw(g));
        }
        for (const double u : draws) {
            ASSERT_EQ(scale.Select(u), PlainFirst(sums, ArmamentScale::Point(u, total)))
                << "draw " << u << " over " << sums.size() << " sums";
        }
    }
}

TEST(RunningSums, FirstNotBelowAsThePlainRule) {
    std::mt19937_64 g(8);
    std::uniform_real_distribution<float> rate(0.0f, 0.1f);
    for (const size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 64u, 65u, 200u}) {
        std::vector<float> rates;
        for (size_t i = 0; i < n; ++i) {
            rates.push_back(i % 5 == 1 ? 0.0f : rate(g));
        }
        const std::vector<float> sums = Sums(rates);
        ASSERT_TRUE(Ascending(sums, n));
        std::vector<float> points = {-1.0f, 0.0f, kInf, kNaN};
        for (const float s : sums) {
            points.insert(points.end(), {s, std::nextafter(s, -1.0f), std::nextafter(s, 2.0f)});
        }
        for (const float x : points) {
            ASSERT_EQ(FirstNotBelow(sums, n, true, x), PlainFirst(sums, x)) << n << " " << x;
            ASSERT_EQ(FirstNotBelow(sums, n, false, x), PlainFirst(sums, x)) << n << " " << x;
        }
    }
    // Sums that fall or hold NaN are not ascending, and are walked: counting the sums below the
    // point would give 1 and 2.
    const std::vector<float> falling = {0.5f, 0.2f, 0.7f};
    const std::vector<float> broken = {0.5f, kNaN, 0.7f};
    EXPECT_FALSE(Ascending(falling, 3));
    EXPECT_FALSE(Ascending(broken, 3));
    EXPECT_TRUE(Ascending(falling, 1));
    EXPECT_EQ(FirstNotBelow(falling, 3, false, 0.3f), 0u);
    EXPECT_EQ(FirstNotBelow(broken, 3, false, 0.8f), 1u);
}

} // namespace

// Random numbers of the battle: Random() in [0, 1) and RandomInt(n) in 0 .. n - 1, from a seeded
// generator or from a replayed list of numbers.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace veldramor {

class IRandomSource {
public:
    virtual ~IRandomSource() = default;
    virtual double Random() = 0;
    virtual int32_t RandomInt(int32_t n) = 0;
};

// floor(u x n) in extended precision, capped at n - 1; 0 when n <= 0.
int32_t UniformToInt(double u, int32_t n);

// m x 2^-53 for m < 2^53: the number in [0, 1) of a 53-bit draw. Exact; a signed conversion is a
// single instruction.
inline double DrawToUnit(uint64_t m) {
    return static_cast<double>(static_cast<int64_t>(m)) * 0x1p-53;
}

// The largest n for which DrawToInt() needs no extended precision (0 where long double is no wider
// than double).
inline constexpr int32_t kExactDrawRange =
    std::numeric_limits<long double>::digits >= 64 ? 2048 : 0;

// UniformToInt(m x 2^-53, n) for m < 2^53. Extended precision holds u x n exactly for n up to
// kExactDrawRange, since m x n < 2^64; its floor is then the integer quotient (m x n) / 2^53.
inline int32_t DrawToInt(uint64_t m, int32_t n) {
    if (n > 0 && n <= kExactDrawRange) {
        return static_cast<int32_t>((m * static_cast<uint64_t>(n)) >> 53);
    }
    return UniformToInt(DrawToUnit(m), n);
}

// The draws of a battle come from here millions of times a second, so the generator keeps a block
// of outputs ready and the draws are inline: the engine calls them without a virtual call when it
// knows its source is this one. The numbers are those of std::mt19937_64 with the same seed
// (tested), so the same seed gives the same numbers everywhere; Random() = (the next output >> 11)
// x 2^-53; RandomInt(n) = UniformToInt(Random(), n).
class SeededRandom final : public IRandomSource {
public:
    explicit SeededRandom(uint64_t seed) { Seed(seed); }
    // Starts over as if newly made with this seed.
    void Seed(uint64_t seed);
    // The next 64-bit output.
    uint64_t Next() {
        if (next_ == kStateSize) {
            Refill();
        }
        return out_[next_++];
    }
    double Random() override { return DrawToUnit(Next() >> 11); }
    int32_t RandomInt(int32_t n) override { return DrawToInt(Next() >> 11, n); }

private:
    static constexpr size_t kStateSize = 312;
    // The next kStateSize outputs: the state advanced by one round of the recurrence, then
    // tempered into out_.
    void Refill();

    uint64_t state_[kStateSize];
    uint64_t out_[kStateSize];
    size_t next_ = kStateSize;
};

// Thrown by ReplayRandom when a draw finds no number left.
class RandomsExhausted : public std::runtime_error {
public:
    RandomsExhausted() : std::runtime_error("no random number left") {}
};

// Returns the given numbers in order: Random() the next number, RandomInt(n) UniformToInt of the
// next number.
class ReplayRandom final : public IRandomSource {
public:
    explicit ReplayRandom(std::vector<double> numbers) : numbers_(std::move(numbers)) {}
    double Random() override;
    int32_t RandomInt(int32_t n) override;
    size_t Used() const { return next_; }

private:
    std::vector<double> numbers_;
    size_t next_ = 0;
};

// Reads one decimal number in [0, 1) per line (CR LF accepted, empty lines skipped). On a bad
// line returns false with a message naming the line.
bool ReadRandoms(std::istream& in, std::vector<double>& numbers, std::string& error);

} // namespace veldramor

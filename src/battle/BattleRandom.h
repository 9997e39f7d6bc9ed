// Random numbers of the battle: Random() in [0, 1) and RandomInt(n) in 0 .. n - 1, from a seeded
// generator or from a replayed list of numbers.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <random>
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

// std::mt19937_64 seeded with the seed; Random() = (the next output >> 11) x 2^-53, so the same
// seed gives the same numbers everywhere; RandomInt(n) = UniformToInt(Random(), n).
class TSeededRandom final : public IRandomSource {
public:
    explicit TSeededRandom(uint64_t seed) : engine_(seed) {}
    // Starts over as if newly made with this seed.
    void Seed(uint64_t seed) { engine_.seed(seed); }
    double Random() override;
    int32_t RandomInt(int32_t n) override;

private:
    std::mt19937_64 engine_;
};

// Thrown by TReplayRandom when a draw finds no number left.
class TRandomsExhausted : public std::runtime_error {
public:
    TRandomsExhausted() : std::runtime_error("no random number left") {}
};

// Returns the given numbers in order: Random() the next number, RandomInt(n) UniformToInt of the
// next number.
class TReplayRandom final : public IRandomSource {
public:
    explicit TReplayRandom(std::vector<double> numbers) : numbers_(std::move(numbers)) {}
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

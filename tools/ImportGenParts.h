// The pieces the generators of the import formats share: the seeded numbers, the members and
// the texts of their messages.
#pragma once

#include "ImportGen.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace veldramor::tools::gen {

// SplitMix64: the same numbers on every machine.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t Below(uint64_t n) { return Next() % n; }

private:
    uint64_t state_;
};

struct Person {
    std::string name;  // UTF-8
    std::string login; // ASCII
    bool japanese;
};

// The members of a discussion: Japanese and Latin names in turn, numbered past the first twenty.
std::vector<Person> People(const ImportGenOptions& o);
// One to four lines of words, each ending with a line feed.
std::string Body(Rng& rng);

// A WhatsApp export or a LINE talk history in the style the options name; returns the number of
// messages written (system lines not counted).
int64_t GenerateChatText(ImportGenFormat format, const ImportGenOptions& o, std::ostream& out);

} // namespace veldramor::tools::gen

#include "battle/BattleRandom.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <system_error>

namespace veldramor {

int32_t UniformToInt(double u, int32_t n) {
    if (n <= 0) {
        return 0;
    }
    const long double v = std::floor(static_cast<long double>(u) * static_cast<long double>(n));
    if (!(v >= 0)) {
        return 0;
    }
    if (v >= static_cast<long double>(n - 1)) {
        return n - 1;
    }
    return static_cast<int32_t>(v);
}

double TSeededRandom::Random() {
    return static_cast<double>(engine_() >> 11) * 0x1p-53;
}

int32_t TSeededRandom::RandomInt(int32_t n) {
    return UniformToInt(Random(), n);
}

double TReplayRandom::Random() {
    if (next_ >= numbers_.size()) {
        throw TRandomsExhausted();
    }
    return numbers_[next_++];
}

int32_t TReplayRandom::RandomInt(int32_t n) {
    return UniformToInt(Random(), n);
}

bool ReadRandoms(std::istream& in, std::vector<double>& numbers, std::string& error) {
    std::string line;
    long lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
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
        if (ec != std::errc() || ptr != last || !(v >= 0.0 && v < 1.0)) {
            error = "line " + std::to_string(lineNo) +
                    ": not a decimal number in [0, 1): " + line.substr(0, 40);
            return false;
        }
        numbers.push_back(v);
    }
    return true;
}

} // namespace veldramor

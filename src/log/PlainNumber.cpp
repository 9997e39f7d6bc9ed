#include "log/PlainNumber.h"

#include <algorithm>
#include <cstdio>
#include <locale.h>

namespace veldramor {

namespace {

// Switches the calling thread to the "C" locale (made once) for as long as it lives.
class CLocaleScope {
public:
    CLocaleScope() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (c) {
            previous_ = uselocale(c);
        }
    }
    ~CLocaleScope() {
        if (previous_) {
            uselocale(previous_);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

} // namespace

std::string FixedDecimal(long double value, int decimals) {
    decimals = std::clamp(decimals, 0, 20);
    const CLocaleScope scope;
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
    if (n < 0) {
        return std::string();
    }
    if (static_cast<size_t>(n) < sizeof buf) {
        return std::string(buf, static_cast<size_t>(n));
    }
    // A huge value: its whole digits do not fit the buffer.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*Lf", decimals, value);
    big.resize(static_cast<size_t>(n));
    return big;
}

} // namespace veldramor

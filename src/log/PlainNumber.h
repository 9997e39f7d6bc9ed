// Numbers the program writes for itself and reads back: always with "." as the decimal point and
// no digit grouping, whatever locale the process runs under.
#pragma once

#include <string>

namespace veldramor {

// The value with exactly `decimals` decimals (0 to 20), rounded as printf's "%.*Lf" rounds.
std::string FixedDecimal(long double value, int decimals);

} // namespace veldramor

// The number a battle-table cell shows, as the tables sort by it.
#pragma once

#include <string_view>

namespace veldramor {

// "-", "WIN" and the empty text give 0. Otherwise the text is read as a decimal number: optional
// sign, digits with at most one decimal separator, optional exponent, spaces allowed around it; a
// text that is not such a number gives 0.
long double CellValue(std::string_view text, char decimalSeparator = '.');

} // namespace veldramor

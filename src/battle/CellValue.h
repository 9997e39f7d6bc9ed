// The number a battle-table cell shows, as the tables sort by it.
#pragma once

#include <string_view>

namespace veldramor {

// "-", "WIN" and the empty text give 0. Otherwise the text is read as a decimal number: optional
// sign, digits with at most one decimal separator, optional exponent, spaces allowed around it; a
// text that is not such a number gives 0.
long double CellValue(std::string_view text, char decimalSeparator = '.');

// The comparison of two cell values of the battle tables and the coefficients table: their
// difference, computed in extended precision and rounded to a 32-bit float, gives -1, 1 or 0.
// The caller multiplies by the sort direction.
int CellValueCompare(long double first, long double second);
// The same for two cells' texts (CellValue of each).
int CellCompare(std::string_view first, std::string_view second, char decimalSeparator = '.');

} // namespace veldramor

// CSV as every table the program saves writes it (RFC 4180, CR LF line ends).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvQuoted(std::string_view cell);
// The fields joined by commas, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& cells);

} // namespace veldramor

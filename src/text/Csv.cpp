/*
 * Formats CSV cells and lines. A cell is left bare unless it has a comma, quote, CR or LF; then it
 * is quoted and each quote doubled, so a"b becomes "a""b".
 */
#include "text/Csv.h"

namespace veldramor {

std::string CsvQuoted(std::string_view cell) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(cell);
    }
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvLine(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += CsvQuoted(cells[i]);
    }
    line += "\r\n";
    return line;
}

} // namespace veldramor

#include "TableOutput.h"

#include "app/BattleExport.h"

#include <ostream>

namespace veldramor::cli {

bool ParseTableFormat(std::string_view text, TableFormat& format) {
    if (text == "tsv") {
        format = TableFormat::Tsv;
    } else if (text == "csv") {
        format = TableFormat::Csv;
    } else if (text == "json") {
        format = TableFormat::Json;
    } else {
        return false;
    }
    return true;
}

std::string CsvField(std::string_view cell) {
    return CsvQuoted(cell);
}

std::string JsonString(std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string s = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\t') {
            s += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            s += "\\u00";
            s += kHex[u >> 4];
            s += kHex[u & 0xF];
        } else {
            s += c;
        }
    }
    s += '"';
    return s;
}

namespace {

// A number exactly as JSON writes one: -?(0|[1-9][0-9]*)(\.[0-9]+)?
bool IsJsonNumber(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') {
        ++i;
    }
    const size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
    }
    const size_t intLen = i - intStart;
    if (intLen == 0 || (intLen > 1 && s[intStart] == '0')) {
        return false;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        const size_t fracStart = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
        }
        if (i == fracStart) {
            return false;
        }
    }
    return i == s.size();
}

} // namespace

void TableWriter::Header(const std::vector<TableColumnOut>& columns) {
    columns_ = columns;
    switch (format_) {
    case TableFormat::Tsv: {
        std::vector<std::string> captions;
        for (const auto& c : columns) {
            captions.push_back(c.Caption);
        }
        out_.Row(captions);
        break;
    }
    case TableFormat::Csv: {
        std::vector<std::string> captions;
        for (const auto& c : columns) {
            captions.push_back(c.Caption);
        }
        Row(captions);
        rows_ = 0;
        break;
    }
    case TableFormat::Json:
        out_.Stream() << "[";
        break;
    }
}

void TableWriter::Row(const std::vector<std::string>& cells) {
    std::string line;
    switch (format_) {
    case TableFormat::Tsv:
        out_.Row(cells);
        break;
    case TableFormat::Csv:
        out_.Stream() << CsvLine(cells);
        break;
    case TableFormat::Json:
        line = rows_ == 0 ? "\n  {" : ",\n  {";
        for (size_t i = 0; i < cells.size(); ++i) {
            const bool number = i < columns_.size() && columns_[i].Number;
            if (i > 0) {
                line += ", ";
            }
            line += JsonString(i < columns_.size() ? columns_[i].Caption : std::to_string(i));
            line += ": ";
            line += number && IsJsonNumber(cells[i]) ? cells[i] : JsonString(cells[i]);
        }
        line += '}';
        out_.Stream() << line;
        break;
    }
    ++rows_;
}

void TableWriter::Finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (format_ == TableFormat::Json) {
        out_.Stream() << (rows_ == 0 ? "]\n" : "\n]\n");
    }
}

} // namespace veldramor::cli

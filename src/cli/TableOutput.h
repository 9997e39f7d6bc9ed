// Tables on the command line in the format the user asks for: TAB-separated (the default),
// comma-separated (RFC 4180) or JSON (an array with one object per row, keyed by caption).
#pragma once

#include "CliCommon.h"

#include <string>
#include <string_view>
#include <vector>

namespace veldramor::cli {

enum class TableFormat { Tsv, Csv, Json };

// "tsv", "csv" or "json"; false for anything else.
bool ParseTableFormat(std::string_view text, TableFormat& format);

// The option's usage text, for the usage lines of the commands.
inline constexpr std::string_view kFormatOption = "[--format tsv|csv|json]";

struct TableColumnOut {
    std::string Caption; // in the output's encoding, as TextOut::Sys gives it
    bool Number = false; // a JSON number when the cell reads as one
};

// Writes one table. Cells come in the output's encoding (TextOut::Log / TextOut::Sys). JSON is
// always UTF-8, so callers refuse --sjis together with --format json.
class TableWriter {
public:
    TableWriter(const TextOut& out, TableFormat format) : out_(out), format_(format) {}
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;
    ~TableWriter() { Finish(); }

    void Header(const std::vector<TableColumnOut>& columns);
    void Row(const std::vector<std::string>& cells);
    // Closes the JSON array; the destructor calls it when nobody did.
    void Finish();

private:
    const TextOut& out_;
    TableFormat format_;
    std::vector<TableColumnOut> columns_;
    size_t rows_ = 0;
    bool finished_ = false;
};

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view cell);
// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);

} // namespace veldramor::cli

// Tables on the command line in the format the user asks for: TAB-separated (the default) or
// comma-separated (RFC 4180), both under the tables' captions; or a JSON document of ASCII keys
// (docs/json-output.md), which scripts read.
#pragma once

#include "CliCommon.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor::cli {

enum class TableFormat { Tsv, Csv, Json };

// "tsv", "csv" or "json"; false for anything else.
bool ParseTableFormat(std::string_view text, TableFormat& format);

// The option's usage text, for the usage lines of the commands.
inline constexpr std::string_view kFormatOption = "[--format tsv|csv|json]";

// Writes one table as TSV or CSV. Captions and cells come in the output's encoding
// (TextOut::Log / TextOut::Sys).
class TableWriter {
public:
    TableWriter(const TextOut& out, TableFormat format) : out_(out), format_(format) {}
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    void Header(const std::vector<std::string>& captions);
    void Row(const std::vector<std::string>& cells);

private:
    const TextOut& out_;
    TableFormat format_;
};

// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);

// The version of the JSON documents' keys and meanings. It goes up when a key is renamed or
// removed or a value changes its meaning or type; a key added leaves it as it is.
inline constexpr int kJsonSchemaVersion = 1;

// One JSON object on one line, its members in the order they are added. Texts are UTF-8.
class JsonObject {
public:
    JsonObject& Text(std::string_view key, std::string_view utf8);
    // A number as the tables write it (plain decimal: "12", "-1.50"). A cell that shows no
    // value ("-") is not a number and gives null.
    JsonObject& Number(std::string_view key, std::string_view decimal);
    JsonObject& Number(std::string_view key, uint64_t value);
    JsonObject& Bool(std::string_view key, bool value);
    JsonObject& Null(std::string_view key);
    // A value written as JSON already (an object, an array, null).
    JsonObject& Json(std::string_view key, std::string_view json);
    // The object, closed.
    std::string Str() const { return text_ + "}"; }

private:
    void Key(std::string_view key);
    std::string text_ = "{";
};

// Whether the text is a number as JSON writes one: -?(0|[1-9][0-9]*)(\.[0-9]+)?
bool IsJsonNumber(std::string_view text);

// The JSON document of one command, written as it goes: an object whose first members are
// "schema_version" and "command". The items of an array stand one to a line, so that a battle's
// messages stream out while it runs:
//
//   {
//     "schema_version": 1,
//     "command": "stats",
//     "members": [
//       {"id": "AAA00001", ...},
//       {"id": "BBB00002", ...}
//     ]
//   }
class JsonDocument {
public:
    JsonDocument(std::ostream& os, std::string_view command);
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    // Closes what is open; Finish does it earlier.
    ~JsonDocument() { Finish(); }

    // A member whose value is JSON already.
    void Member(std::string_view key, std::string_view json);
    void BeginArray(std::string_view key);
    void Item(std::string_view json);
    void EndArray();
    // Closes an open array and the document.
    void Finish();

private:
    std::ostream& os_;
    uint64_t items_ = 0;
    bool inArray_ = false;
    bool finished_ = false;
};

} // namespace veldramor::cli

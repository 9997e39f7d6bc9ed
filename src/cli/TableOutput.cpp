/*
 * Implements the table and JSON writers declared in the header. TableWriter sends each row either
 * to CsvLine or to TextOut::Row. JsonObject builds one object as a string that the caller adds to
 * a document. JsonDocument writes straight to the stream and tracks an open array and its item
 * count, so commas and closing brackets land correctly. Its construction writes the opening, each
 * later call appends, and Finish or the destructor closes the document.
 */
#include "TableOutput.h"

#include "text/Csv.h"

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

// For example, "12", "-1.50", "0" and "0.5" are numbers. "007", "-", "1.", ".5", "1e3" and "" are
// not.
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
    // Rejects an empty integer part, and a leading zero followed by more digits, such as "01".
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

// The caption row is written exactly like any other row; the caller decides whether to write it.
void TableWriter::Header(const std::vector<std::string>& captions) {
    Row(captions);
}

void TableWriter::Row(const std::vector<std::string>& cells) {
    if (format_ == TableFormat::Csv) {
        out_.Stream() << CsvLine(cells);
    } else {
        out_.Row(cells);
    }
}

void JsonObject::Key(std::string_view key) {
    // text_ starts as "{", so a size greater than 1 means an earlier member needs a separating
    // comma.
    if (text_.size() > 1) {
        text_ += ", ";
    }
    text_ += JsonString(key);
    text_ += ": ";
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view utf8) {
    Key(key);
    text_ += JsonString(utf8);
    return *this;
}

JsonObject& JsonObject::Number(std::string_view key, std::string_view decimal) {
    Key(key);
    // A cell such as "-" that is not a valid JSON number is written as null.
    text_ += IsJsonNumber(decimal) ? decimal : std::string_view("null");
    return *this;
}

JsonObject& JsonObject::Number(std::string_view key, uint64_t value) {
    Key(key);
    text_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
    Key(key);
    text_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Null(std::string_view key) {
    return Json(key, "null");
}

JsonObject& JsonObject::Json(std::string_view key, std::string_view json) {
    Key(key);
    text_ += json;
    return *this;
}

JsonDocument::JsonDocument(std::ostream& os, std::string_view command) : os_(os) {
    os_ << "{\n  \"schema_version\": " << kJsonSchemaVersion
        << ",\n  \"command\": " << JsonString(command);
}

void JsonDocument::Member(std::string_view key, std::string_view json) {
    // Closes an open array first, so a member written after an array lands at the top level of the
    // document.
    EndArray();
    os_ << ",\n  " << JsonString(key) << ": " << json;
}

void JsonDocument::BeginArray(std::string_view key) {
    EndArray();
    os_ << ",\n  " << JsonString(key) << ": [";
    inArray_ = true;
    items_ = 0;
}

void JsonDocument::Item(std::string_view json) {
    // The first item goes on a new line; each later item is preceded by a comma.
    os_ << (items_ == 0 ? "\n    " : ",\n    ") << json;
    ++items_;
}

void JsonDocument::EndArray() {
    if (!inArray_) {
        return;
    }
    inArray_ = false;
    // An array that got no items closes as "[]" on the same line.
    os_ << (items_ == 0 ? "]" : "\n  ]");
}

void JsonDocument::Finish() {
    // Prevents a second closing brace when Finish was called explicitly and the destructor calls
    // it again.
    if (finished_) {
        return;
    }
    EndArray();
    finished_ = true;
    os_ << "\n}\n";
}

} // namespace veldramor::cli

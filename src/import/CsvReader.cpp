// CSV with a header row (RFC 4180 quoting, UTF-8 with or without a byte order mark): columns id,
// author, optional handle and parent, and body or size; other columns are ignored.
#include "import/ImportSink.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace veldramor::import {

namespace {

std::string At(size_t line) {
    return "line " + std::to_string(line);
}

// Reads one record from pos; fields receive its cells. line counts the line feeds passed.
// Returns false at the end of the text.
bool NextRecord(std::string_view text, size_t& pos, size_t& line,
                std::vector<std::string>& fields) {
    fields.clear();
    if (pos >= text.size()) {
        return false;
    }
    const size_t startLine = line;
    std::string cell;
    while (true) {
        cell.clear();
        if (pos < text.size() && text[pos] == '"') {
            ++pos;
            while (true) {
                const size_t quote = text.find('"', pos);
                if (quote == std::string_view::npos) {
                    throw ImportError(At(startLine) + ": a quoted field is not closed");
                }
                const std::string_view piece = text.substr(pos, quote - pos);
                line += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
                cell += piece;
                pos = quote + 1;
                if (pos < text.size() && text[pos] == '"') {
                    cell += '"';
                    ++pos;
                } else {
                    break;
                }
            }
            if (pos < text.size() && text[pos] != ',' && text[pos] != '\n' && text[pos] != '\r') {
                throw ImportError(At(line) + ": text after a quoted field");
            }
        } else {
            const size_t end = text.find_first_of(",\n", pos);
            const size_t stop = end == std::string_view::npos ? text.size() : end;
            std::string_view piece = text.substr(pos, stop - pos);
            if (!piece.empty() && piece.back() == '\r' &&
                (end == std::string_view::npos || text[end] == '\n')) {
                piece.remove_suffix(1);
            }
            if (piece.find('"') != std::string_view::npos) {
                throw ImportError(At(line) + ": a quote inside an unquoted field");
            }
            cell = piece;
            pos = stop;
        }
        fields.push_back(cell);
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;
        }
        if (pos >= text.size()) {
            return true;
        }
        if (text[pos] == ',') {
            ++pos;
            continue;
        }
        // A line feed ends the record.
        ++pos;
        ++line;
        return true;
    }
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::optional<size_t> Column(const std::vector<std::string>& header, std::string_view name) {
    for (size_t i = 0; i < header.size(); ++i) {
        std::string cell = header[i];
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        if (Lower(cell) == name) {
            return i;
        }
    }
    return std::nullopt;
}

bool ParseSize(std::string_view text, uint64_t& value) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= INT32_MAX;
}

} // namespace

void ReadCsv(MappedFile& file, MessageSink& sink) {
    const std::string_view all = file.Text();
    const std::string_view text = SkipBom(all);
    const size_t bom = all.size() - text.size();
    if (!IsValidUtf8(text)) {
        throw ImportError("the CSV file is not UTF-8 text");
    }
    size_t pos = 0;
    size_t line = 1;
    std::vector<std::string> header;
    if (!NextRecord(text, pos, line, header)) {
        throw ImportError("the CSV file is empty: it needs a header row");
    }
    const auto id = Column(header, "id");
    const auto author = Column(header, "author");
    const auto handle = Column(header, "handle");
    const auto parent = Column(header, "parent");
    const auto body = Column(header, "body");
    const auto size = Column(header, "size");
    if (!id || !author || (!body && !size)) {
        throw ImportError("line 1: the header row needs the columns id, author and body or size");
    }
    std::vector<std::string> row;
    while (true) {
        const size_t rowLine = line;
        if (!NextRecord(text, pos, line, row)) {
            break;
        }
        if (row.size() == 1 && row[0].empty()) {
            continue; // a blank line
        }
        if (row.size() != header.size()) {
            throw ImportError(At(rowLine) + ": " + std::to_string(row.size()) +
                              " fields, the header has " + std::to_string(header.size()));
        }
        Message m;
        m.Key = row[*id];
        if (m.Key.empty()) {
            throw ImportError(At(rowLine) + ": the id is empty");
        }
        if (sink.HasKey(m.Key)) {
            throw ImportError(At(rowLine) + ": the id " + row[*id] + " was used before");
        }
        m.Author = row[*author];
        if (m.Author.empty()) {
            throw ImportError(At(rowLine) + ": the author is empty");
        }
        if (handle) {
            m.Handle = row[*handle];
        }
        if (parent && !row[*parent].empty()) {
            m.HasParent = true;
            m.Parent = row[*parent];
        }
        if (body) {
            m.Size = row[*body].size();
        } else if (!ParseSize(row[*size], m.Size)) {
            throw ImportError(At(rowLine) +
                              ": the size is not a whole number from 0 to 2147483647");
        }
        sink.Add(m, Place{"line", rowLine});
        file.Release(bom + pos);
        if (!sink.Continue(bom + pos)) {
            return;
        }
    }
}

} // namespace veldramor::import

// CSV with a header row (RFC 4180 quoting, UTF-8 with or without a byte order mark): columns id,
// author, optional handle and parent, and body or size; other columns are ignored.
#include "import/Dates.h"
#include "import/ImportSink.h"
#include "text/Ascii.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace veldramor::import {

namespace {

constexpr std::string_view kNoAuthor = "(no author)";

std::string At(size_t line) {
    return "line " + std::to_string(line);
}

// The largest record (one message) read: a larger one is refused, as mail and chat messages are.
constexpr size_t kMaxRecord = size_t{32} << 20;

// One field of a record as it stands in the text: a quoted field without its quotes, its doubled
// quotes still doubled. Read only where its column is used, so that the others cost no copy.
struct Cell {
    std::string_view raw;
    size_t doubled = 0; // the doubled quotes in raw
    // The bytes of the value.
    size_t Size() const { return raw.size() - doubled; }
    // The value; buffer holds it when quotes had to be undoubled.
    std::string_view Value(std::string& buffer) const {
        if (doubled == 0) {
            return raw;
        }
        buffer.clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            buffer += raw[i];
            i += raw[i] == '"' ? 1 : 0;
        }
        return buffer;
    }
};

// Reads one record from pos; cells receive its fields. line counts the line feeds passed.
// Returns false at the end of the text. A record longer than kMaxRecord is refused before more
// of it is looked at.
bool NextRecord(std::string_view all, char separator, size_t& pos, size_t& line,
                std::vector<Cell>& cells) {
    cells.clear();
    if (pos >= all.size()) {
        return false;
    }
    const size_t startLine = line;
    // The record must end within the bound; what lies past it is not searched.
    const std::string_view text = all.substr(0, std::min(all.size(), pos + kMaxRecord + 1));
    const bool cut = text.size() < all.size();
    const auto tooLarge = [&] {
        return ImportError(At(startLine) + ": the record is larger than 32 MiB");
    };
    while (true) {
        Cell cell;
        if (pos < text.size() && text[pos] == '"') {
            ++pos;
            const size_t begin = pos;
            while (true) {
                const size_t quote = text.find('"', pos);
                if (quote == std::string_view::npos) {
                    if (cut) {
                        throw tooLarge();
                    }
                    throw ImportError(At(startLine) + ": a quoted field is not closed");
                }
                const std::string_view piece = text.substr(pos, quote - pos);
                line += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
                pos = quote + 1;
                if (pos < text.size() && text[pos] == '"') {
                    ++cell.doubled;
                    ++pos;
                } else {
                    break;
                }
            }
            cell.raw = text.substr(begin, pos - 1 - begin);
            if (pos < text.size() && text[pos] != separator && text[pos] != '\n' &&
                text[pos] != '\r') {
                throw ImportError(At(line) + ": text after a quoted field");
            }
        } else {
            const char stops[] = {separator, '\n', '\0'};
            const size_t end = text.find_first_of(stops, pos);
            const size_t stop = end == std::string_view::npos ? text.size() : end;
            std::string_view piece = text.substr(pos, stop - pos);
            if (!piece.empty() && piece.back() == '\r' &&
                (end == std::string_view::npos || text[end] == '\n')) {
                piece.remove_suffix(1);
            }
            if (piece.find('"') != std::string_view::npos) {
                throw ImportError(At(line) + ": a quote inside an unquoted field");
            }
            cell.raw = piece;
            pos = stop;
        }
        cells.push_back(cell);
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;
        }
        if (pos >= text.size()) {
            if (cut) {
                throw tooLarge();
            }
            return true;
        }
        if (text[pos] == separator) {
            ++pos;
            continue;
        }
        // A line feed ends the record.
        ++pos;
        ++line;
        return true;
    }
}

// The same with the values of the fields.
bool NextRecord(std::string_view text, char separator, size_t& pos, size_t& line,
                std::vector<std::string>& fields) {
    std::vector<Cell> cells;
    const bool read = NextRecord(text, separator, pos, line, cells);
    fields.clear();
    std::string buffer;
    for (const Cell& c : cells) {
        fields.emplace_back(c.Value(buffer));
    }
    return read;
}

enum Role { kId, kAuthor, kHandle, kParent, kBody, kSize, kDate, kRoles };
constexpr std::string_view kRoleNames[kRoles] = {"id",   "author", "handle", "parent",
                                                 "body", "size",   "date"};

// The column names each role goes by, as Normalize gives them.
const std::vector<std::string_view> kSynonyms[kRoles] = {
    {"id", "messageid", "postid", "msgid", "commentid", "番号"},
    {"author", "user", "userid", "authorid", "owneruserid", "投稿者"},
    {"handle", "name", "username", "displayname", "ownerdisplayname", "authorname", "nickname",
     "名前"},
    {"parent", "parentid", "replyto", "replytoid", "inreplyto", "inreplytoid", "返信先"},
    {"body", "text", "content", "message", "本文"},
    {"size", "length", "bytes"},
    {"date", "time", "timestamp", "datetime", "creationdate", "createdat", "created", "createdutc",
     "posted", "postedat", "sentat", "日時", "日付", "投稿日時", "時刻"},
};

// A column name without case, spaces and punctuation: "In-Reply-To ID" and "in_reply_to_id" are
// the same name. Bytes outside ASCII (Japanese names) are kept.
std::string Normalize(std::string_view name) {
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const char lower = AsciiLower(c);
        if (u >= 0x80 || (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z')) {
            out += lower;
        }
    }
    return out;
}

std::optional<Role> RoleOf(std::string_view column) {
    const std::string name = Normalize(column);
    for (int r = 0; r < kRoles; ++r) {
        for (const std::string_view synonym : kSynonyms[r]) {
            if (name == synonym) {
                return static_cast<Role>(r);
            }
        }
    }
    return std::nullopt;
}

// The separator of a header line: the most frequent of ",", ";" and TAB outside quotes.
char SeparatorOf(std::string_view line) {
    size_t counts[3] = {};
    const char candidates[3] = {',', ';', '\t'};
    bool quoted = false;
    for (const char c : line.substr(0, line.find('\n'))) {
        if (c == '"') {
            quoted = !quoted;
        }
        for (size_t k = 0; k < 3 && !quoted; ++k) {
            counts[k] += c == candidates[k] ? 1 : 0;
        }
    }
    size_t best = 0;
    for (size_t k = 1; k < 3; ++k) {
        if (counts[k] > counts[best]) {
            best = k;
        }
    }
    return candidates[best];
}

struct Columns {
    std::optional<size_t> of[kRoles];
};

std::string ColumnList(const std::vector<std::string>& header) {
    std::string list;
    for (const auto& h : header) {
        list += (list.empty() ? "" : ", ") + h;
    }
    return list;
}

// The role of each column: by the override where it names one, else by the names of the table.
// An override with no column ("parent=") gives the role to none. Throws with the columns found
// and how to name them when a needed role is missing or claimed by more than one column.
Columns MapColumns(const std::vector<std::string>& header, std::string_view overrides) {
    Columns c;
    std::vector<bool> taken(header.size(), false);
    bool off[kRoles] = {};
    size_t pos = 0;
    while (pos < overrides.size()) {
        size_t end = overrides.find(',', pos);
        end = end == std::string_view::npos ? overrides.size() : end;
        const std::string_view item = overrides.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = item.find('=');
        int role = kRoles;
        for (int r = 0; r < kRoles && eq != std::string_view::npos; ++r) {
            role = item.substr(0, eq) == kRoleNames[r] ? r : role;
        }
        if (role == kRoles) {
            throw ImportError("--csv-columns takes ROLE=COLUMN items, ROLE one of id, author, "
                              "handle, parent, body, size: not " +
                              std::string(item));
        }
        const std::string_view name = item.substr(eq + 1);
        if (name.empty()) {
            off[role] = true; // no column has the role, whatever the names say
            continue;
        }
        size_t found = header.size();
        for (size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name ||
                (found == header.size() && Normalize(header[i]) == Normalize(name))) {
                found = i;
            }
        }
        if (found == header.size()) {
            throw ImportError("line 1: no column " + std::string(name) +
                              " (the columns are: " + ColumnList(header) + ")");
        }
        c.of[role] = found;
        taken[found] = true;
    }
    std::vector<std::string> ambiguous;
    bool given[kRoles];
    for (int r = 0; r < kRoles; ++r) {
        given[r] = c.of[r].has_value() || off[r];
    }
    for (size_t i = 0; i < header.size(); ++i) {
        const auto role = RoleOf(header[i]);
        if (!role || given[*role] || taken[i]) {
            continue;
        }
        if (c.of[*role]) {
            ambiguous.push_back(std::string(kRoleNames[*role]) + " (" + header[*c.of[*role]] +
                                " or " + header[i] + ")");
        } else {
            c.of[*role] = i;
        }
    }
    std::string missing;
    for (const Role r : {kId, kAuthor}) {
        if (!c.of[r]) {
            missing += (missing.empty() ? "" : ", ") + std::string(kRoleNames[r]);
        }
    }
    if (!c.of[kBody] && !c.of[kSize]) {
        missing += (missing.empty() ? "" : ", ") + std::string("body or size");
    }
    if (!missing.empty() || !ambiguous.empty()) {
        std::string why = "line 1: cannot tell which column is which (";
        why += missing.empty() ? "" : "missing: " + missing;
        for (const auto& a : ambiguous) {
            why += (why.back() == '(' ? "" : "; ") + std::string("which is ") + a;
        }
        throw ImportError(why + "). The columns are: " + ColumnList(header) +
                          ". Name them with --csv-columns "
                          "id=COL,author=COL,handle=COL,parent=COL,body=COL");
    }
    return c;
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

bool CsvHeaderHasRoles(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    std::vector<std::string> header;
    size_t pos = 0, number = 1;
    try {
        NextRecord(line, SeparatorOf(line), pos, number, header);
        MapColumns(header, {});
        return true;
    } catch (const ImportError&) {
        return false;
    }
}

bool CsvLooksTabular(std::string_view text) {
    constexpr size_t kMaxName = 256;
    constexpr size_t kRows = 20;
    const char separator = SeparatorOf(text);
    // Only whole lines: the text may be the first bytes of a file.
    text = text.substr(0, text.rfind('\n') + 1);
    std::vector<std::string> header;
    std::vector<std::string> row;
    size_t pos = 0, line = 1, rows = 0;
    try {
        if (!NextRecord(text, separator, pos, line, header) || header.size() < 2) {
            return false;
        }
        for (const std::string& name : header) {
            if (name.size() > kMaxName || !IsValidUtf8(name)) {
                return false;
            }
        }
        while (rows < kRows && NextRecord(text, separator, pos, line, row)) {
            if (row.size() == 1 && row[0].empty()) {
                continue;
            }
            if (row.size() != header.size()) {
                return false;
            }
            ++rows;
        }
    } catch (const ImportError&) {
        // A quoted field that goes on past the text, or damage the reading will report.
    }
    return rows >= 2;
}

namespace {

// The separators of ",", ";" and TAB a header line holds outside quotes, when it holds more than
// one kind.
std::string MixedSeparators(std::string_view line) {
    const std::pair<char, const char*> kinds[] = {{',', "','"}, {';', "';'"}, {'\t', "TAB"}};
    std::string found;
    int count = 0;
    for (const auto& [c, name] : kinds) {
        bool quoted = false;
        for (const char x : line) {
            quoted = x == '"' ? !quoted : quoted;
            if (!quoted && x == c) {
                found += (found.empty() ? "" : " and ") + std::string(name);
                ++count;
                break;
            }
        }
    }
    return count > 1 ? found : std::string();
}

} // namespace

void ReadCsv(MappedFile& file, MessageSink& sink, std::string_view columns) {
    const std::string_view all = file.Text();
    const std::string_view text = SkipBom(all);
    const size_t bom = all.size() - text.size();
    const char separator = SeparatorOf(text);
    size_t pos = 0;
    size_t line = 1;
    std::vector<std::string> header;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos && !sink.Strict()) {
        return; // no message at all
    }
    if (!NextRecord(text, separator, pos, line, header)) {
        throw ImportError("the CSV file is empty: it needs a header row");
    }
    if (!IsValidUtf8(text.substr(0, pos))) {
        throw ImportError("line 1: the CSV file is not UTF-8 text");
    }
    Columns c;
    try {
        c = MapColumns(header, columns);
    } catch (const ImportError& e) {
        const std::string mixed = MixedSeparators(text.substr(0, text.find('\n')));
        if (mixed.empty()) {
            throw;
        }
        throw ImportError(std::string(e.what()) + ". The header line mixes separators (" + mixed +
                          "): a CSV file separates its fields with one of them");
    }
    const auto& id = c.of[kId];
    const auto& author = c.of[kAuthor];
    const auto& handle = c.of[kHandle];
    const auto& parent = c.of[kParent];
    const auto& body = c.of[kBody];
    const auto& size = c.of[kSize];
    const auto& date = c.of[kDate];
    std::vector<Cell> row;
    std::string idText, authorText, handleText, parentText, sizeText, dateText;
    // After a row passed over: the progress and the abort flag as after a row taken.
    const auto passed = [&] {
        file.Release(bom + pos);
        return sink.Continue(bom + pos);
    };
    while (true) {
        const size_t rowLine = line;
        const size_t start = pos;
        const Place where{"line", rowLine};
        try {
            if (!NextRecord(text, separator, pos, line, row)) {
                break;
            }
        } catch (const ImportError& e) {
            // The records after a broken one cannot be told apart: the reading stops here.
            if (!sink.Stop(where, bom + start, e.what())) {
                throw;
            }
            return;
        }
        if (!IsValidUtf8(text.substr(start, pos - start))) {
            sink.Note(ImportIssue::NotUtf8, where, bom + start, "the CSV file is not UTF-8 text");
            if (!passed()) {
                return;
            }
            continue;
        }
        if (row.size() == 1 && row[0].raw.empty()) {
            continue; // a blank line
        }
        if (row.size() != header.size()) {
            sink.Note(ImportIssue::FieldCount, where, bom + start,
                      std::to_string(row.size()) + " fields, the header has " +
                          std::to_string(header.size()));
            if (!passed()) {
                return;
            }
            continue;
        }
        Message m;
        m.Key = row[*id].Value(idText);
        if (m.Key.empty()) {
            sink.Note(ImportIssue::NoId, where, bom + start, "the id is empty");
            if (!passed()) {
                return;
            }
            continue;
        }
        if (sink.HasKey(m.Key)) {
            sink.Note(ImportIssue::DuplicateId, where, bom + start,
                      "the id " + std::string(m.Key) + " was used before");
            if (!passed()) {
                return;
            }
            continue;
        }
        // Rows of deleted accounts have no author: they are one identity of their own, so
        // that replies to them still count.
        m.Author = row[*author].raw.empty() ? kNoAuthor : row[*author].Value(authorText);
        if (handle) {
            m.Handle = row[*handle].Value(handleText);
        }
        if (parent && !row[*parent].raw.empty()) {
            m.HasParent = true;
            m.Parent = row[*parent].Value(parentText);
        }
        if (body) {
            m.Size = row[*body].Size();
        } else if (!ParseSize(row[*size].Value(sizeText), m.Size)) {
            sink.Note(ImportIssue::BadSize, where, bom + start,
                      "the size is not a whole number from 0 to 2147483647");
            if (!passed()) {
                return;
            }
            continue;
        }
        // A table without a date column has undated rows, which a period leaves out.
        if (date) {
            const std::string_view stamp = row[*date].Value(dateText);
            if (const auto time = ParseCsvDate(stamp)) {
                m.Time = *time;
            } else {
                sink.Note(ImportIssue::NoDate, where, bom + start,
                          stamp.empty()
                              ? std::string("the date is empty")
                              : "an unreadable date: " + std::string(stamp.substr(0, 80)));
            }
        }
        sink.Add(m, where);
        file.Release(bom + pos);
        if (!sink.Continue(bom + pos)) {
            return;
        }
    }
}

} // namespace veldramor::import

namespace veldramor {

using import::kRoleNames;

std::string_view CsvRoleName(int role) {
    return role >= 0 && role < import::kRoles ? kRoleNames[role] : std::string_view();
}

namespace {

CsvColumnGuess GuessColumnsOf(const import::MappedFile& file, size_t previewRows) {
    constexpr size_t kPreviewBytes = size_t{256} << 10;
    const std::string_view all = file.Text();
    const std::string_view text = import::SkipBom(all.substr(0, kPreviewBytes));
    const size_t firstLine = text.find('\n');
    if (firstLine == std::string_view::npos && all.size() > kPreviewBytes) {
        throw ImportError("line 1: the header row is longer than 256 KiB");
    }
    // A cut inside a character only harms the last row, which is not shown then.
    if (!import::IsValidUtf8(text.substr(0, firstLine))) {
        throw ImportError("the CSV file is not UTF-8 text");
    }
    const char separator = import::SeparatorOf(text);
    CsvColumnGuess guess;
    size_t pos = 0, line = 1;
    if (!import::NextRecord(text, separator, pos, line, guess.Header)) {
        throw ImportError("the CSV file is empty: it needs a header row");
    }
    guess.Roles.assign(guess.Header.size(), -1);
    std::vector<bool> claimed(import::kRoles, false);
    for (size_t i = 0; i < guess.Header.size(); ++i) {
        const auto role = import::RoleOf(guess.Header[i]);
        if (role && !claimed[*role]) {
            claimed[*role] = true;
            guess.Roles[i] = *role;
        }
    }
    try {
        import::MapColumns(guess.Header, {});
        guess.Certain = true;
    } catch (const ImportError&) {
        guess.Certain = false;
    }
    std::vector<std::string> row;
    try {
        size_t start = pos;
        while (guess.Preview.size() < previewRows &&
               import::NextRecord(text, separator, pos, line, row)) {
            const bool whole = pos < text.size() || all.size() <= kPreviewBytes;
            if (!whole || !import::IsValidUtf8(text.substr(start, pos - start))) {
                break;
            }
            start = pos;
            if (!(row.size() == 1 && row[0].empty())) {
                guess.Preview.push_back(row);
            }
        }
    } catch (const ImportError&) {
        // The preview ends where the rows stop being CSV; the import reports that line.
    }
    return guess;
}

} // namespace

CsvColumnGuess GuessCsvColumns(const std::string& path, size_t previewRows) {
    import::MappedFile file(path);
    return file.Verified([&] { return GuessColumnsOf(file, previewRows); });
}

std::string CsvColumnsOverride(const std::vector<std::string>& header,
                               const std::vector<int>& roles) {
    std::string out;
    for (int r = 0; r < import::kRoles; ++r) {
        std::string column;
        for (size_t i = 0; i < header.size() && i < roles.size(); ++i) {
            column = roles[i] == r ? header[i] : column;
        }
        // A mapping without a date column leaves the date to the names, as before dates.
        if (r != import::kDate || !column.empty()) {
            out += (out.empty() ? "" : ",") + std::string(kRoleNames[r]) + "=" + column;
        }
    }
    return out;
}

} // namespace veldramor

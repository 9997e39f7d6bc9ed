// LINE's talk history ("Send chat history"), in the Japanese and the English interface:
//   [LINE] グループのトーク履歴          [LINE] Chat history with Name
//   保存日時：2024/02/01 10:00           Saved on: 2/1/2024, 10:00
//
//   2024/01/31(水)                       Wed, 01/31/2024
//   10:00<TAB>Name<TAB>text              10:00<TAB>Name<TAB>text
//   10:01<TAB>Name<TAB>"first line       (a text of several lines is quoted, a quote inside
//   second ""line"""                      it doubled)
//   10:02<TAB>Name joined the group.     (a system line: no name field)
// The header and empty lines are passed over; a system line (a join, a leave, an unsent message)
// is counted in the report as a system message, not read as a message; any other line that is
// no date line and no message line is skipped and reported.
//
// The name is both the identity and the handle. A message's size is the bytes of its text as
// written; for a quoted text, the bytes between its quotes with each doubled quote counted once
// and each line break as one byte (a carriage return before a line feed is not counted). The
// quoted text ends at the first line that ends in an odd number of quotes; when a date line or a
// message line comes before such a line, the quote opened no text of several lines. A text
// that starts with a quote but ends it on its own line is a text of one line, taken as written.
// "[スタンプ]", "[写真]", "[Sticker]", "[Photo]" and the like are messages of that size. Messages
// have no ids and answer none: the reply rule makes comments of them.
//
// The file gives no time zone: its times are taken as UTC, on the date of the date line above
// them; a message before any date line has no time.
#include "import/ChatText.h"
#include "text/CivilTime.h"

#include <optional>

namespace veldramor::import {

namespace {

using chat::Digits;

constexpr std::string_view kHeader = "[LINE]";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The day number of a date line ("2024/01/31(水)", "Wed, 01/31/2024"), or nothing.
std::optional<int64_t> DateLine(std::string_view line) {
    unsigned year = 0, month = 0, day = 0;
    size_t i = 0;
    if (Digits(line, i, 4, 4, year)) {
        if (!StartsWith(line.substr(i), "/") || !Digits(line, ++i, 1, 2, month) ||
            !StartsWith(line.substr(i), "/") || !Digits(line, ++i, 1, 2, day) ||
            !(i == line.size() || line[i] == '(' || line[i] == ' ')) {
            return std::nullopt;
        }
    } else {
        // "Wed, ": three letters, a comma and a space.
        if (line.size() < 5 || line.substr(3, 2) != ", ") {
            return std::nullopt;
        }
        for (size_t k = 0; k < 3; ++k) {
            const char c = static_cast<char>(line[k] | 0x20);
            if (c < 'a' || c > 'z') {
                return std::nullopt;
            }
        }
        i = 5;
        if (!Digits(line, i, 1, 2, month) || !StartsWith(line.substr(i), "/") ||
            !Digits(line, ++i, 1, 2, day) || !StartsWith(line.substr(i), "/") ||
            !Digits(line, ++i, 4, 4, year) || i != line.size()) {
            return std::nullopt;
        }
    }
    if (!IsCivilTime(year, month, day)) {
        return std::nullopt;
    }
    return DaysFromCivil(year, month, day);
}

// The time of a message line ("10:00<TAB>"), in seconds of the day, and where the rest starts.
bool TimeField(std::string_view line, unsigned& seconds, size_t& rest) {
    size_t i = 0;
    unsigned hour = 0, minute = 0;
    if (!Digits(line, i, 1, 2, hour) || !StartsWith(line.substr(i), ":") ||
        !Digits(line, ++i, 2, 2, minute) || !StartsWith(line.substr(i), "\t") || hour > 23 ||
        minute > 59) {
        return false;
    }
    seconds = hour * 3600 + minute * 60;
    rest = i + 1;
    return true;
}

// The number of quotes a line ends with.
size_t TrailingQuotes(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && line[line.size() - 1 - n] == '"') {
        ++n;
    }
    return n;
}

// The bytes of a quoted text as it reads: each run of quotes within it counts half (a doubled
// quote is one quote; a quote left single, which a good export never writes, counts as one).
uint64_t UnquotedSize(std::string_view text) {
    uint64_t size = text.size();
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '"') {
            ++i;
            continue;
        }
        size_t run = 0;
        while (i + run < text.size() && text[i + run] == '"') {
            ++run;
        }
        size -= run / 2;
        i += run;
    }
    return size;
}

uint64_t CrLfCount(std::string_view text) {
    uint64_t n = 0;
    for (size_t p = text.find("\r\n"); p != std::string_view::npos; p = text.find("\r\n", p + 2)) {
        ++n;
    }
    return n;
}

// Finds the line that closes a quoted text: the first line from a position on that ends in an
// odd number of quotes, unless a date line or a message line comes first (or is that line): then
// the quote opened no text of several lines (a text of one line that starts with a quote is written
// as it is). The answer is kept, so that the texts of a file are searched once however many of them
// start with a quote.
class Closings {
public:
    explicit Closings(std::string_view text) : text_(text) {}
    // The start of the closing line, or npos.
    size_t From(size_t from) {
        if (from <= stop_ && searchedFrom_ <= from) {
            return closes_ ? stop_ : std::string_view::npos;
        }
        searchedFrom_ = from;
        stop_ = std::string_view::npos;
        closes_ = false;
        chat::Lines lines(text_.substr(from));
        std::string_view line;
        unsigned seconds = 0;
        size_t rest = 0;
        while (lines.Next(line)) {
            if (TimeField(line, seconds, rest) || DateLine(line)) {
                stop_ = from + lines.Start();
                break;
            }
            closes_ = TrailingQuotes(line) % 2 == 1;
            if (closes_) {
                stop_ = from + lines.Start();
                break;
            }
        }
        return closes_ ? stop_ : std::string_view::npos;
    }

private:
    std::string_view text_;
    size_t searchedFrom_ = std::string_view::npos;
    size_t stop_ = 0;     // the first line that closes the quote or ends the search
    bool closes_ = false; // whether that line closes the quote
};

} // namespace

bool LineTalkHeader(std::string_view line) {
    return StartsWith(line, kHeader);
}

void ReadLine(MappedFile& file, MessageSink& sink) {
    const std::string_view all = file.Text();
    const std::string_view text = SkipBom(all);
    const size_t bom = all.size() - text.size();
    chat::Lines lines(text);
    chat::Progress progress(file, sink, bom);
    Closings closings(text);
    const size_t firstLine = file.Start().Line;
    std::optional<int64_t> day;
    std::string_view line;
    while (lines.Next(line)) {
        const size_t number = firstLine + lines.Number() - 1;
        const Place where{"line", number};
        const size_t offset = bom + lines.Start();
        unsigned seconds = 0;
        size_t restAt = 0;
        if (!TimeField(line, seconds, restAt)) {
            if (const std::optional<int64_t> date = DateLine(line)) {
                day = date;
            } else if (!line.empty() && !(lines.Number() == 1 && LineTalkHeader(line)) &&
                       !StartsWith(line, "保存日時") && !StartsWith(line, "Saved on")) {
                sink.Note(ImportIssue::NotAPost, where, offset,
                          "not a message line (HH:MM<TAB>NAME<TAB>TEXT) nor a date line");
            }
        } else {
            const std::string_view rest = line.substr(restAt);
            const size_t tab = rest.find('\t');
            const std::string_view name =
                tab == std::string_view::npos ? std::string_view() : rest.substr(0, tab);
            if (name.empty()) {
                sink.Note(ImportIssue::SystemMessage, where, offset,
                          "a system message, no member's");
            } else {
                const std::string_view body = rest.substr(tab + 1);
                Message m;
                m.Author = name;
                m.Handle = name;
                m.Size = body.size();
                // A text of several lines: quoted, its first line not closing the quote.
                if (!body.empty() && body.front() == '"' &&
                    TrailingQuotes(body.substr(1)) % 2 == 0) {
                    const size_t close = closings.From(lines.Position());
                    if (close != std::string_view::npos) {
                        std::string_view last;
                        while (lines.Start() < close && lines.Next(last)) {
                        }
                        // The bytes from the opening quote to the closing one, line breaks and
                        // carriage returns as they stand, less the carriage returns.
                        const size_t begin = static_cast<size_t>(body.data() - text.data()) + 1;
                        const size_t end =
                            static_cast<size_t>(last.data() - text.data()) + last.size() - 1;
                        const std::string_view quoted = text.substr(begin, end - begin);
                        m.Size = UnquotedSize(quoted) - CrLfCount(quoted);
                    }
                }
                if (day) {
                    m.Time = *day * 86400 + seconds;
                }
                sink.Add(m, where);
            }
        }
        if (!progress.At(lines.Position())) {
            return;
        }
    }
}

} // namespace veldramor::import

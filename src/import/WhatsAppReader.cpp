// WhatsApp's "Export chat" text (the .txt alone, or inside the .zip the app makes). Each message
// starts a line with its date and time and its sender's name:
//   31/01/2024, 10:00 - Name: text            (Android; also 1/31/24, 10:00 AM and 31.01.24)
//   [31/01/2024, 10:00:00] Name: text         (iOS; also [1/31/24, 10:00:00 AM])
// A line that starts no message continues the message before it. A line whose start has no
// "Name: " part is the service's own (encryption notice, joins, leaves, subject changes): it is
// counted in the report as a system message, not read as a message; so are the lines that
// continue it.
//
// The sender's name (or phone number) as written is both the identity and the handle, without
// the direction marks (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and spaces that
// exports put around it. A message's size is the bytes of its text as written after "Name: ",
// each line that continues it adding its own bytes and one for the line break before it (a
// carriage return before a line feed is not counted); "<Media omitted>" is a message of 15
// bytes. Messages have no ids and answer none: the reply rule makes comments of them.
//
// The file gives no time zone: its times are taken as UTC. Whether a date is day/month or
// month/day is decided for the whole file by the first date with a field over 12; when none has
// one, dates with a 12-hour clock (AM/PM) are month first, as the exports of the United States
// write them, and others day first. A two-digit year is one of 2000 to 2099. A date or time that
// is no real one (31/02, 25:00) leaves the message without a time.
#include "import/ChatText.h"
#include "text/CivilTime.h"

namespace veldramor::import {

namespace {

using chat::Digits;

constexpr std::string_view kLrm = "\xE2\x80\x8E";    // U+200E LEFT-TO-RIGHT MARK
constexpr std::string_view kNarrow = "\xE2\x80\xAF"; // U+202F NARROW NO-BREAK SPACE
constexpr std::string_view kNbsp = "\xC2\xA0";       // U+00A0 NO-BREAK SPACE

bool At(std::string_view text, size_t i, std::string_view what) {
    return text.substr(i, what.size()) == what;
}

// The start of a message or system line: its date and time as written, and where the rest of
// the line begins.
struct Stamp {
    unsigned first = 0, second = 0; // the date's first two fields: day and month in some order
    unsigned year = 0;
    unsigned hour = 0, minute = 0, sec = 0;
    bool twelveHour = false;
    bool pm = false;
    size_t rest = 0;
};

// Reads the start of a line; false when the line starts no message.
bool ReadStamp(std::string_view line, Stamp& s) {
    size_t i = 0;
    for (int marks = 0; marks < 2 && At(line, i, kLrm); ++marks) {
        i += kLrm.size();
    }
    const bool bracket = i < line.size() && line[i] == '[';
    i += bracket ? 1 : 0;
    if (!Digits(line, i, 1, 2, s.first) || i >= line.size()) {
        return false;
    }
    const char separator = line[i];
    if (separator != '/' && separator != '.' && separator != '-') {
        return false;
    }
    ++i;
    if (!Digits(line, i, 1, 2, s.second) || i >= line.size() || line[i] != separator) {
        return false;
    }
    ++i;
    const size_t yearAt = i;
    if (!Digits(line, i, 2, 4, s.year) || (i - yearAt != 2 && i - yearAt != 4)) {
        return false;
    }
    s.year += i - yearAt == 2 ? 2000 : 0;
    i += i < line.size() && line[i] == ',' ? 1 : 0;
    if (i >= line.size() || line[i] != ' ') {
        return false;
    }
    while (i < line.size() && line[i] == ' ') {
        ++i;
    }
    if (!Digits(line, i, 1, 2, s.hour) || !At(line, i, ":")) {
        return false;
    }
    ++i;
    if (!Digits(line, i, 2, 2, s.minute)) {
        return false;
    }
    s.sec = 0;
    if (At(line, i, ":")) {
        ++i;
        if (!Digits(line, i, 2, 2, s.sec)) {
            return false;
        }
    }
    s.twelveHour = false;
    for (const std::string_view space : {std::string_view(" "), kNarrow, kNbsp}) {
        if (!At(line, i, space)) {
            continue;
        }
        const std::string_view half = line.substr(i + space.size(), 2);
        if (half == "AM" || half == "am" || half == "PM" || half == "pm") {
            s.twelveHour = true;
            s.pm = half[0] == 'P' || half[0] == 'p';
            i += space.size() + 2;
        }
        break;
    }
    if (bracket) {
        if (!At(line, i, "] ")) {
            return false;
        }
        s.rest = i + 2;
        return true;
    }
    if (!At(line, i, " - ")) {
        return false;
    }
    s.rest = i + 3;
    return true;
}

// The length of a direction mark at text[i] (or of one just before end when backwards), or 0.
size_t MarkAt(std::string_view text, size_t i) {
    if (i + 3 > text.size() || text[i] != '\xE2') {
        return 0;
    }
    const auto b = static_cast<unsigned char>(text[i + 1]);
    const auto c = static_cast<unsigned char>(text[i + 2]);
    const bool mark = (b == 0x80 && (c == 0x8E || c == 0x8F || (c >= 0xAA && c <= 0xAE))) ||
                      (b == 0x81 && c >= 0xA6 && c <= 0xA9);
    return mark ? 3 : 0;
}

std::string_view TrimName(std::string_view name) {
    while (!name.empty()) {
        if (name.front() == ' ') {
            name.remove_prefix(1);
        } else if (const size_t n = MarkAt(name, 0)) {
            name.remove_prefix(n);
        } else if (name.back() == ' ') {
            name.remove_suffix(1);
        } else if (name.size() >= 3 && MarkAt(name, name.size() - 3) != 0) {
            name.remove_suffix(3);
        } else {
            break;
        }
    }
    return name;
}

// Whether the file's dates are day first: the first date with a field over 12 decides; without
// one, a 12-hour clock tells month first.
bool DayFirst(std::string_view text) {
    chat::Lines lines(text);
    std::string_view line;
    bool twelveHour = false;
    Stamp s;
    while (lines.Next(line)) {
        if (line.empty() ||
            !(line[0] == '[' || line[0] == '\xE2' || (line[0] >= '0' && line[0] <= '9')) ||
            !ReadStamp(line, s)) {
            continue;
        }
        if (s.first > 12) {
            return true;
        }
        if (s.second > 12) {
            return false;
        }
        twelveHour = twelveHour || s.twelveHour;
    }
    return !twelveHour;
}

int64_t TimeOf(const Stamp& s, bool dayFirst) {
    const unsigned day = dayFirst ? s.first : s.second;
    const unsigned month = dayFirst ? s.second : s.first;
    unsigned hour = s.hour;
    if (s.twelveHour) {
        if (hour < 1 || hour > 12) {
            return Message::kNoTime;
        }
        hour = hour % 12 + (s.pm ? 12 : 0);
    }
    if (!IsCivilTime(s.year, month, day, hour, s.minute, s.sec)) {
        return Message::kNoTime;
    }
    return EpochSeconds(s.year, month, day, hour, s.minute, s.sec);
}

} // namespace

bool WhatsAppLine(std::string_view line) {
    Stamp s;
    return ReadStamp(line, s);
}

void ReadWhatsApp(MappedFile& file, MessageSink& sink) {
    const std::string_view all = file.Text();
    const std::string_view text = SkipBom(all);
    const size_t bom = all.size() - text.size();
    const bool dayFirst = DayFirst(text);
    chat::Lines lines(text);
    chat::Progress progress(file, sink, bom);
    const size_t firstLine = file.Start().Line;
    // The message whose lines are being read, handed to the sink when the next line starts
    // another.
    Message pending;
    bool have = false;
    size_t pendingLine = 0;
    bool inSystem = false; // the lines read continue a system line
    const auto flush = [&] {
        if (have) {
            sink.Add(pending, Place{"line", pendingLine});
            have = false;
        }
    };
    std::string_view line;
    Stamp s;
    while (lines.Next(line)) {
        const size_t number = firstLine + lines.Number() - 1;
        const bool starts =
            !line.empty() &&
            (line[0] == '[' || line[0] == '\xE2' || (line[0] >= '0' && line[0] <= '9')) &&
            ReadStamp(line, s);
        if (!starts) {
            if (have) {
                pending.Size += 1 + line.size();
            } else if (!inSystem && !line.empty()) {
                sink.Note(ImportIssue::NotAPost, Place{"line", number}, bom + lines.Start(),
                          "not a message line (DATE, TIME - NAME: TEXT)");
            }
            if (!progress.At(lines.Position())) {
                return;
            }
            continue;
        }
        flush();
        const std::string_view rest = line.substr(s.rest);
        size_t colon = rest.find(": ");
        if (colon == std::string_view::npos && !rest.empty() && rest.back() == ':') {
            colon = rest.size() - 1; // a name and no text
        }
        const std::string_view name =
            colon == std::string_view::npos ? std::string_view() : TrimName(rest.substr(0, colon));
        if (name.empty()) {
            inSystem = true;
            sink.Note(ImportIssue::SystemMessage, Place{"line", number}, bom + lines.Start(),
                      "a system message, no member's");
        } else {
            inSystem = false;
            have = true;
            pendingLine = number;
            pending.Author = name;
            pending.Handle = name;
            pending.Size = rest.size() - std::min(rest.size(), colon + 2);
            pending.Time = TimeOf(s, dayFirst);
        }
        if (!progress.At(lines.Position())) {
            return;
        }
    }
    flush();
}

} // namespace veldramor::import

/*
 * Turns the date texts of the import formats into seconds since the epoch through small scanners
 * (Digits, SomeDigits, NumericOffset, Clock). Each reads at a position passed by reference and
 * moves it only when it succeeds, so a failed try leaves the caller where it was. Checked is the
 * single exit to a number: it bounds the year to four digits and hands the fields to IsCivilTime
 * and EpochSeconds. ParseMailDate strips comments, tries the whole text as ISO 8601, then sorts
 * its words one by one into day, month, year, clock, zone and AM/PM. ParseIsoDate, ParseDatDate
 * and ParseCsvDate each read one fixed layout, and the CSV reading falls back to plain Unix
 * seconds.
 */
#include "import/Dates.h"

#include "text/CivilTime.h"

#include <array>
#include <string>

namespace veldramor::import {

namespace {

constexpr int64_t kHour = 3600;
// Years a date may name: four digits, so that every time fits comfortably.
constexpr int64_t kFirstYear = 1000;
constexpr int64_t kLastYear = 9999;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
    // Only ASCII capitals change: 'A' (65) becomes 'a' (97); every other byte, UTF-8 ones
    // included, stays as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Compares without regard to ASCII case but needs equal lengths, so "JAN" matches "jan" while
// "January" does not; that is why full month and day names have tables of their own.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Reads n digits (exactly) at text[at], moving at past them.
std::optional<unsigned> Digits(std::string_view text, size_t& at, size_t n) {
    // Too few bytes left fails before any is read, and at moves only after all n digits are read,
    // so a failure leaves at untouched.
    if (at + n > text.size()) {
        return std::nullopt;
    }
    unsigned v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!IsDigit(text[at + i])) {
            return std::nullopt;
        }
        v = v * 10 + static_cast<unsigned>(text[at + i] - '0');
    }
    at += n;
    return v;
}

// Reads one to max digits at text[at].
std::optional<unsigned> SomeDigits(std::string_view text, size_t& at, size_t max) {
    // Counts at most max digits, then refuses a longer run rather than splitting it: with max 2,
    // "9:" reads 9 but "123" fails, since a third digit follows the two counted.
    size_t n = 0;
    while (at + n < text.size() && n < max && IsDigit(text[at + n])) {
        ++n;
    }
    if (n == 0 || (at + n < text.size() && IsDigit(text[at + n]))) {
        return std::nullopt;
    }
    return Digits(text, at, n);
}

// A numeric offset from UTC at text[at] ("+09:00", "+0900", "+09", "-05"), in seconds east.
std::optional<int64_t> NumericOffset(std::string_view text, size_t& at) {
    // Hours are always two digits, so "+9" fails here (ParseMailDate pads it first); minutes
    // follow after a colon or directly as two digits, and a lone "+09" gives whole hours. "-05:30"
    // gives -(5 × 3600 + 30 × 60) = -19800.
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) {
        return std::nullopt;
    }
    const int64_t sign = text[at] == '-' ? -1 : 1;
    size_t p = at + 1;
    const auto hours = Digits(text, p, 2);
    if (!hours) {
        return std::nullopt;
    }
    unsigned minutes = 0;
    if (p < text.size() && text[p] == ':') {
        ++p;
        const auto m = Digits(text, p, 2);
        if (!m) {
            return std::nullopt;
        }
        minutes = *m;
    } else if (p + 1 < text.size() && IsDigit(text[p]) && IsDigit(text[p + 1])) {
        // Two digits were just seen, so this read cannot fail; with a single digit after the hours
        // ("+093") no minutes are read, and the caller finds the stray digit in its end check.
        minutes = *Digits(text, p, 2);
    }
    if (*hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    // at moves only once hours 0–23 and minutes 0–59 are both in range.
    at = p;
    return sign * (static_cast<int64_t>(*hours) * kHour + minutes * 60);
}

// The year bounds come first, so IsCivilTime and EpochSeconds only ever see years 1000 to 9999;
// offset is passed on as seconds east of UTC.
std::optional<int64_t> Checked(int64_t year, unsigned month, unsigned day, unsigned hour,
                               unsigned minute, unsigned second, int64_t offset) {
    if (year < kFirstYear || year > kLastYear ||
        !IsCivilTime(year, month, day, hour, minute, second)) {
        return std::nullopt;
    }
    return EpochSeconds(year, month, day, hour, minute, second, offset);
}

// A time of day "9:15", "09:15:02", "09:15:02.12" at text[at].
struct ClockTime {
    // Hours are not bounded here: a value such as 25 passes Clock and is left to the checks of its
    // caller.
    unsigned hour = 0, minute = 0, second = 0;
};
// Reads an hour of one or two digits, ':' and two minute digits, then optionally ':' and two
// second digits with a fraction after '.' or ',' that is skipped, not kept. "9:15:02,5" gives 9,
// 15 and 2 and leaves at after the '5'.
std::optional<ClockTime> Clock(std::string_view text, size_t& at) {
    size_t p = at;
    ClockTime t;
    const auto h = SomeDigits(text, p, 2);
    if (!h || p >= text.size() || text[p] != ':') {
        return std::nullopt;
    }
    ++p;
    const auto m = Digits(text, p, 2);
    if (!m) {
        return std::nullopt;
    }
    t.hour = *h;
    t.minute = *m;
    if (p < text.size() && text[p] == ':') {
        ++p;
        const auto s = Digits(text, p, 2);
        if (!s) {
            return std::nullopt;
        }
        t.second = *s;
        if (p < text.size() && (text[p] == '.' || text[p] == ',')) {
            size_t q = p + 1;
            while (q < text.size() && IsDigit(text[q])) {
                ++q;
            }
            // A separator with no digit after it ("09:15:02.") fails the whole time.
            if (q == p + 1) {
                return std::nullopt;
            }
            p = q;
        }
    }
    at = p;
    return t;
}

// hours counts whole hours east of UTC and becomes seconds through kHour at lookup: "EST" gives -5
// × 3600 = -18000.
struct NamedZone {
    std::string_view name;
    int hours;
};
// The zone names of RFC 822 and a few that mail programs still write.
constexpr std::array<NamedZone, 20> kZones{{
    {"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4}, {"CST", -6},
    {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}, {"JST", 9},  {"KST", 9},
    {"CET", 1},  {"CEST", 2}, {"MET", 1},  {"MEST", 2}, {"EET", 2},  {"EEST", 3},
}};

// Compared through SameLetters, so any case matches; index i stands for month i + 1 in
// ParseMailDate.
constexpr std::array<std::string_view, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 12> kMonthNames{
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};
constexpr std::array<std::string_view, 7> kDays{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<std::string_view, 7> kDayNames{"monday", "tuesday",  "wednesday", "thursday",
                                                    "friday", "saturday", "sunday"};

// Returns the first index whose name matches w without regard to case, or -1 when none does.
template <size_t N> int IndexOf(const std::array<std::string_view, N>& names, std::string_view w) {
    for (size_t i = 0; i < N; ++i) {
        if (SameLetters(names[i], w)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

std::optional<int64_t> ParseMailDate(std::string_view text) {
    // Comments go first: "(CET)", "(Tokyo Standard Time)".
    std::string plain;
    plain.reserve(text.size());
    // depth counts nested parentheses, so "(a (b) c)" is dropped whole; a ')' with no open '(' is
    // kept, and the word holding it later fails.
    int depth = 0;
    for (const char c : text) {
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            // Commas, tabs and line breaks turn into spaces, so "Wed, 31 Jan" splits into words
            // and a header folded over several lines reads as one.
            plain += c == ',' || c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
        }
    }
    // The trimmed text is first tried whole as ISO 8601 ("2024-01-31T09:15:02Z"); only when that
    // fails are the words sorted below.
    if (plain.find_first_not_of(' ') != std::string::npos) {
        const size_t b = plain.find_first_not_of(' ');
        const size_t e = plain.find_last_not_of(' ');
        if (const auto iso = ParseIsoDate(std::string_view(plain).substr(b, e - b + 1))) {
            return iso;
        }
    }
    std::optional<int64_t> year;
    std::optional<unsigned> month, day;
    std::optional<ClockTime> clock;
    std::optional<int64_t> offset;
    bool pm = false, am = false;
    const std::string_view s = plain;
    // Words are runs between spaces; each branch reads its word from s at the same position and
    // must end exactly at end, so no word is taken in part.
    for (size_t at = 0; at < s.size();) {
        if (s[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = s.find(' ', at);
        if (end == std::string_view::npos) {
            end = s.size();
        }
        std::string_view word = s.substr(at, end - at);
        size_t p = at;
        // A signed word is an offset only once a clock is known and before any offset: "+0900"
        // gives 32400, and trailing bytes as in "+09001" fail.
        if (clock && !offset && (word[0] == '+' || word[0] == '-')) {
            offset = NumericOffset(s, p);
            if (!offset || p != end) {
                return std::nullopt;
            }
        } else if (!clock && word.find(':') != std::string_view::npos) {
            // The first word holding ':' is the clock; a later one that starts with a digit fails
            // as a number with bytes left over.
            clock = Clock(s, p);
            if (!clock) {
                return std::nullopt;
            }
            // A zone written onto the time: "09:15:02+0900", "09:15Z".
            if (p < end) {
                // A 'Z' right after the time means UTC; anything else there must be a numeric
                // offset that reaches the word's end.
                if (s[p] == 'Z' || s[p] == 'z') {
                    ++p;
                    offset = 0;
                } else {
                    offset = NumericOffset(s, p);
                }
                if (!offset || p != end) {
                    return std::nullopt;
                }
            }
        } else if (IsDigit(word[0])) {
            // A date written with dashes or slashes inside: "31-Jan-2024".
            size_t q = 0;
            // Up to four leading digits; what follows decides the case: a dash starts the
            // "31-Jan-2024" form, the end of the word makes a plain number.
            const auto n = SomeDigits(word, q, 4);
            if (!n) {
                return std::nullopt;
            }
            // Taken only before any day or month, so "31-Jan-2024" sets all three at once; its
            // month part must be a three-letter name.
            if (q < word.size() && word[q] == '-' && !day && !month) {
                day = *n;
                const size_t dash = word.find('-', q + 1);
                const std::string_view name = word.substr(q + 1, dash - q - 1);
                const int m = IndexOf(kMonths, name);
                // When no second dash follows, name runs to the word's end, and the missing dash
                // still fails the word.
                if (m < 0 || dash == std::string_view::npos) {
                    return std::nullopt;
                }
                month = static_cast<unsigned>(m + 1);
                size_t y = dash + 1;
                const size_t before = y;
                const auto yy = SomeDigits(word, y, 4);
                if (!yy || y != word.size()) {
                    return std::nullopt;
                }
                const size_t digits = y - before;
                // Four digits stand as they are, three add 1900, and shorter ones below 50 fall in
                // 2000–2049, the rest in 1950–1999: "24" gives 2024, "99" 1999, "124" 2024.
                year = digits == 4   ? *yy
                       : digits == 3 ? 1900 + *yy
                       : *yy < 50    ? 2000 + *yy
                                     : 1900 + *yy;
            } else if (q != word.size()) {
                return std::nullopt;
            } else if (q == 4 || (day && month && !year)) {
                // Four digits are always a year; a shorter number is one only after day and month
                // are known, as the "24" of "31 Jan 24". A second four-digit year fails.
                if (year) {
                    return std::nullopt;
                }
                // Obsolete years: two digits (1950-2049), three digits (from 1900).
                year = q == 4 ? *n : q == 3 ? 1900 + *n : *n < 50 ? 2000 + *n : 1900 + *n;
            } else if (!day && q <= 2) {
                // A one- or two-digit number while no day is set is the day, as the 31 of "Wed Jan
                // 31 09:15:02 2024", whose 2024 then comes as the year.
                day = *n;
            } else {
                return std::nullopt;
            }
        } else if (IsLetter(word[0])) {
            // Letters and dots are counted so that "Jan." reads as "Jan"; anything after them
            // makes the zone-with-offset case below.
            size_t letters = 0;
            while (letters < word.size() && (IsLetter(word[letters]) || word[letters] == '.')) {
                ++letters;
            }
            std::string_view name = word.substr(0, letters);
            if (!name.empty() && name.back() == '.') {
                name.remove_suffix(1);
            }
            int m = IndexOf(kMonths, name);
            if (m < 0) {
                m = IndexOf(kMonthNames, name);
            }
            if (letters != word.size()) {
                // "GMT+0900", "UTC+9" hardly come otherwise.
                size_t z = letters;
                // Only "GMT" or "UTC" may carry an offset, and only after the clock and before any
                // other offset.
                if (!clock || offset || (!SameLetters(name, "GMT") && !SameLetters(name, "UTC"))) {
                    return std::nullopt;
                }
                const std::string_view rest = word.substr(z);
                std::string padded(rest);
                // A sign with one digit is padded: "UTC+9" becomes "+09", giving 32400; a
                // three-byte "+09" goes on unchanged.
                if (rest.size() == 2 || (rest.size() == 3 && IsDigit(rest[1]))) {
                    // "+9" → "+09"
                    padded = rest.size() == 2 ? std::string(1, rest[0]) + "0" + rest[1]
                                              : std::string(rest);
                }
                size_t r = 0;
                offset = NumericOffset(padded, r);
                if (!offset || r != padded.size()) {
                    return std::nullopt;
                }
            } else if (m >= 0 && !month) {
                // Only the first month name counts; a second one falls through to the checks
                // below.
                month = static_cast<unsigned>(m + 1);
            } else if (IndexOf(kDays, name) >= 0 || IndexOf(kDayNames, name) >= 0) {
                // The day of the week tells nothing the date does not.
            } else if (SameLetters(name, "AM") || SameLetters(name, "PM")) {
                (SameLetters(name, "PM") ? pm : am) = true;
            } else if (clock && !offset) {
                // offset starts at 0 and a matching name replaces it: "PDT" gives -7 × 3600 =
                // -25200.
                offset = 0;
                for (const NamedZone& z : kZones) {
                    if (SameLetters(z.name, name)) {
                        offset = z.hours * kHour;
                    }
                }
                // Military letters and unknown names say nothing sure: UTC, as RFC 5322 asks.
            } else {
                // Any other word before the clock, or after an offset, ends the reading as no
                // date.
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
        at = end;
    }
    // Day, month, year and clock are all needed; only the zone may be missing, and then
    // value_or(0) takes it as UTC.
    if (!year || !month || !day || !clock) {
        return std::nullopt;
    }
    if (pm || am) {
        if (clock->hour < 1 || clock->hour > 12) {
            return std::nullopt;
        }
        // With AM or PM the hour must be 1–12: 12 AM gives 0, 12 PM 12, 9 PM 21. When both words
        // appear, PM wins.
        clock->hour = clock->hour % 12 + (pm ? 12 : 0);
    }
    return Checked(*year, *month, *day, clock->hour, clock->minute, clock->second,
                   offset.value_or(0));
}

// Year, month and day need exactly 4, 2 and 2 digits, so "2024-1-31" fails; a text that ends after
// the day is midnight at defaultOffset.
std::optional<int64_t> ParseIsoDate(std::string_view text, int64_t defaultOffset) {
    size_t at = 0;
    const auto year = Digits(text, at, 4);
    if (!year || at >= text.size() || text[at] != '-') {
        return std::nullopt;
    }
    ++at;
    const auto month = Digits(text, at, 2);
    if (!month || at >= text.size() || text[at] != '-') {
        return std::nullopt;
    }
    ++at;
    const auto day = Digits(text, at, 2);
    if (!day) {
        return std::nullopt;
    }
    ClockTime clock;
    int64_t offset = defaultOffset;
    if (at < text.size()) {
        // A 'T', 't' or space separates date and time; nothing else may follow the day.
        if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') {
            return std::nullopt;
        }
        ++at;
        // p is a scratch cursor: the hour must be exactly two digits and a colon before Clock,
        // which alone would accept "9:15", reads from at.
        size_t p = at;
        const auto h = Digits(text, p, 2);
        if (!h || p >= text.size() || text[p] != ':') {
            return std::nullopt;
        }
        const auto c = Clock(text, at);
        if (!c) {
            return std::nullopt;
        }
        clock = *c;
        // After the time only 'Z' or a numeric offset may follow, and then nothing:
        // "2024-01-31T09:15+09:00" gives an offset of 32400.
        if (at < text.size()) {
            if (text[at] == 'Z' || text[at] == 'z') {
                ++at;
                offset = 0;
            } else {
                const auto o = NumericOffset(text, at);
                if (!o) {
                    return std::nullopt;
                }
                offset = *o;
            }
        }
        if (at != text.size()) {
            return std::nullopt;
        }
    }
    return Checked(*year, *month, *day, clock.hour, clock.minute, clock.second, offset);
}

std::optional<int64_t> ParseDatDate(std::string_view text) {
    // Leading spaces are skipped; a text of spaces only names no date.
    size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t start = at;
    auto year = SomeDigits(text, at, 4);
    if (!year || at >= text.size() || text[at] != '/') {
        return std::nullopt;
    }
    int64_t y = *year;
    // The year has four digits or two; two fall in 1950–2049 ("24" gives 2024), and any other
    // count of digits fails.
    if (at - start == 2) {
        y = y < 50 ? 2000 + y : 1900 + y;
    } else if (at - start != 4) {
        return std::nullopt;
    }
    ++at;
    const auto month = SomeDigits(text, at, 2);
    if (!month || at >= text.size() || text[at] != '/') {
        return std::nullopt;
    }
    ++at;
    const auto day = SomeDigits(text, at, 2);
    if (!day) {
        return std::nullopt;
    }
    // The weekday in parentheses is skipped up to the first ')', whatever it holds; an unclosed
    // one fails.
    if (at < text.size() && text[at] == '(') {
        const size_t close = text.find(')', at);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        at = close + 1;
    }
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    const auto clock = Clock(text, at);
    // The clock must end the text or be followed by a space; the rest after it, as "ID:abc", is
    // left unread.
    if (!clock || (at < text.size() && text[at] != ' ')) {
        return std::nullopt;
    }
    // These times are always taken at 9 × 3600 = 32400 seconds east.
    return Checked(y, *month, *day, clock->hour, clock->minute, clock->second, 9 * kHour);
}

std::optional<int64_t> ParseCsvDate(std::string_view text) {
    const size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) {
        return std::nullopt;
    }
    // Surrounding spaces and tabs go before both readings; the text is not empty here, so text[0]
    // below exists.
    text = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    if (const auto iso = ParseIsoDate(text)) {
        return iso;
    }
    size_t at = 0;
    // After a failed ISO reading: an optional '-' and one to twelve digits, where a thirteenth
    // digit fails before v is multiplied again.
    const bool negative = text[0] == '-';
    at += negative ? 1 : 0;
    const size_t first = at;
    int64_t v = 0;
    while (at < text.size() && IsDigit(text[at])) {
        // Unix seconds of years up to 9999 have at most 12 digits.
        if (at - first >= 12) {
            return std::nullopt;
        }
        v = v * 10 + (text[at] - '0');
        ++at;
    }
    if (at == first) {
        return std::nullopt;
    }
    // A fraction needs at least one digit and is dropped without rounding, toward zero for
    // negatives: "1706659200.9" gives 1706659200 and "-1.5" gives -1.
    if (at < text.size() && text[at] == '.') {
        ++at;
        const size_t fraction = at;
        while (at < text.size() && IsDigit(text[at])) {
            ++at;
        }
        if (at == fraction) {
            return std::nullopt;
        }
    }
    // Any other byte left over, as in "12abc", fails the cell.
    if (at != text.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

} // namespace veldramor::import

// WhatsApp exports and LINE talk histories: messages of one to four lines at times a few minutes
// apart over days, media and sticker lines, and the service's system lines.
#include "ImportGenParts.h"
#include "text/CivilTime.h"

#include <array>
#include <cstdio>

namespace veldramor::tools {

// An empty style is accepted for every format. A format other than WhatsApp or LINE rejects any
// non-empty style.
bool ImportGenStyleKnown(ImportGenFormat format, std::string_view style) {
    if (style.empty()) {
        return true;
    }
    if (format == ImportGenFormat::WhatsApp) {
        return style == "android" || style == "android-12h" || style == "android-dots" ||
               style == "ios" || style == "ios-12h";
    }
    if (format == ImportGenFormat::Line) {
        return style == "ja" || style == "en";
    }
    return false;
}

namespace gen {

namespace {

constexpr std::string_view kLrm = "\xE2\x80\x8E";    // U+200E, as iOS writes it before media
constexpr std::string_view kNarrow = "\xE2\x80\xAF"; // U+202F, before AM and PM

// Holds the broken-down civil time that the stamp writers read.
struct When {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

// Splits the seconds into whole days, passed to CivilFromDays, and the seconds within the day. For
// example, 90061 is day 1 at 3661 seconds, which gives 01:01:01. The generator only adds to a
// positive start time, so both parts stay non-negative.
When At(int64_t seconds) {
    const CivilDate d = CivilFromDays(seconds / 86400);
    const auto s = static_cast<unsigned>(seconds % 86400);
    return {d.Year, d.Month, d.Day, s / 3600, s / 60 % 60, s % 60};
}

// Always passes six unsigned values. printf ignores those the pattern does not use, so callers
// with three fields pad with zeros. Output longer than 63 bytes is cut.
std::string Format(const char* pattern, unsigned a, unsigned b, unsigned c, unsigned d = 0,
                   unsigned e = 0, unsigned f = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, a, b, c, d, e, f);
    return buf;
}

// The start of a WhatsApp line: "31/01/2024, 10:00 - " and the other styles.
std::string WhatsAppStamp(std::string_view style, const When& w) {
    const auto year = static_cast<unsigned>(w.year);
    // Converts to the 12-hour clock: hour 0 becomes 12 AM, and hour 13 becomes 1 PM.
    const unsigned hour12 = w.hour % 12 == 0 ? 12 : w.hour % 12;
    const std::string half = std::string(kNarrow) + (w.hour < 12 ? "AM" : "PM");
    if (style == "android-12h") {
        return Format("%u/%u/%02u, %u:%02u", w.month, w.day, year % 100, hour12, w.minute) + half +
               " - ";
    }
    if (style == "android-dots") {
        return Format("%02u.%02u.%02u, %02u:%02u - ", w.day, w.month, year % 100, w.hour, w.minute);
    }
    if (style == "ios") {
        return Format("[%02u/%02u/%04u, %02u:%02u:%02u] ", w.day, w.month, year, w.hour, w.minute,
                      w.second);
    }
    if (style == "ios-12h") {
        return Format("[%u/%u/%02u, %u:%02u:%02u", w.month, w.day, year % 100, hour12, w.minute,
                      w.second) +
               half + "] ";
    }
    // An empty or "android" style falls through to the 24-hour day/month/four-digit-year form.
    return Format("%02u/%02u/%04u, %02u:%02u - ", w.day, w.month, year, w.hour, w.minute);
}

// The text of a message: the body's lines without the last line feed; now and then a quote.
std::string Text(Rng& rng) {
    std::string text = Body(rng);
    // Drops the body's final line feed, so each caller can end the whole line itself.
    text.pop_back();
    // One message in eight gets a quoted phrase. On a single line, LineText leaves those quotes
    // undoubled.
    if (rng.Below(8) == 0) {
        text += " \"引用\" end";
    }
    return text;
}

// LINE writes a text of several lines in quotes, a quote inside doubled.
std::string LineText(const std::string& text) {
    // A single-line text is written as it stands. Only text that contains a line feed is wrapped
    // in quotes, with each inner quote doubled, so a"b on two lines becomes "a""b".
    if (text.find('\n') == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

std::string LineDate(bool english, const When& w) {
    constexpr std::array<std::string_view, 7> kJa{"木", "金", "土", "日", "月", "火", "水"};
    constexpr std::array<std::string_view, 7> kEn{"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    // 1970-01-01 was a Thursday.
    const auto weekday = static_cast<size_t>(DaysFromCivil(w.year, w.month, w.day) % 7);
    const auto year = static_cast<unsigned>(w.year);
    if (english) {
        return std::string(kEn[weekday]) + Format(", %02u/%02u/%04u", w.month, w.day, year);
    }
    return Format("%04u/%02u/%02u", year, w.month, w.day) + "(" + std::string(kJa[weekday]) + ")";
}

} // namespace

// Returns the number of messages written. System lines and date headers are written but not
// counted.
int64_t GenerateChatText(ImportGenFormat format, const ImportGenOptions& o, std::ostream& out) {
    Rng rng(o.seed);
    const std::vector<Person> people = People(o);
    const bool line = format == ImportGenFormat::Line;
    const bool english = o.style == "en";
    // substr stops at the end of the string, so a style shorter than three characters simply fails
    // the comparison.
    const bool ios = o.style.substr(0, 3) == "ios";
    const std::string_view media = ios ? "image omitted" : "<Media omitted>";
    int64_t written = 0;
    const auto put = [&](const std::string& text) {
        out << text;
        written += static_cast<int64_t>(text.size());
    };
    int64_t now = EpochSeconds(2024, 1, 1, 9, 0, 0);
    if (line) {
        put(english ? "[LINE] Chat history with サンプル\nSaved on: 2/1/2024, 10:00\n"
                    : "[LINE] サンプルのトーク履歴\n保存日時：2024/02/01 10:00\n");
    } else {
        put(WhatsAppStamp(o.style, At(now)) + std::string(ios ? kLrm : "") +
            "Messages and calls are end-to-end encrypted. No one outside of this chat, not even "
            "WhatsApp, can read or listen to them.\n");
    }
    // Starts at -1 so that the first LINE message always writes a date header. After that, a
    // header appears whenever the day number changes.
    int64_t day = -1;
    int64_t n = 0;
    // With targetBytes set, the byte count also includes the opening header, system lines and date
    // lines. Otherwise only counted messages stop the loop.
    while (o.targetBytes > 0 ? written < o.targetBytes : n < o.messages) {
        // Most messages follow within minutes, some after hours.
        now += rng.Below(8) == 0 ? static_cast<int64_t>(rng.Below(12 * 3600))
                                 : static_cast<int64_t>(rng.Below(7 * 60));
        const When w = At(now);
        if (line && now / 86400 != day) {
            day = now / 86400;
            put("\n" + LineDate(english, w) + "\n");
        }
        const uint64_t u = rng.Below(1000);
        // Squaring u favours the first people. With three people, u of 500 gives index 0 and u of
        // 999 gives index 2. Since u stays below 1000, the index stays below people.size().
        const auto who = static_cast<size_t>(u * u * people.size() / 1000000);
        const std::string& name = people[who].name;
        const uint64_t kind = rng.Below(40);
        // Kind 0 out of 40 is a system line. It is not counted in n, and its `continue` skips the
        // message code below.
        if (kind == 0) {
            // A system line: a join, a leave, an unsent message; no name field.
            const uint64_t what = rng.Below(3);
            if (line) {
                const std::string_view ja[] = {"がグループに参加しました。", "が退会しました。",
                                               "がメッセージの送信を取り消しました"};
                const std::string_view en[] = {" joined the group.", " left the group.",
                                               " unsent a message."};
                // Format needs three values, so a 0 fills the unused third one.
                put(Format("%02u:%02u\t", w.hour, w.minute, 0) + name +
                    std::string(english ? en[what] : ja[what]) + "\n");
            } else {
                const std::string_view wa[] = {" joined using this group's invite link", " left",
                                               " changed the group description"};
                put(WhatsAppStamp(o.style, w) + name + std::string(wa[what]) + "\n");
            }
            continue;
        }
        ++n;
        std::string text;
        // Kinds 1 to 3 are media. LINE picks a label with kind - 1, while WhatsApp writes the same
        // media text for all three kinds.
        if (kind <= 3) {
            const std::string_view ja[] = {"[スタンプ]", "[写真]", "[動画]"};
            const std::string_view en[] = {"[Sticker]", "[Photo]", "[Video]"};
            text = line ? std::string(english ? en[kind - 1] : ja[kind - 1])
                        : std::string(ios ? kLrm : "") + std::string(media);
        } else {
            text = Text(rng);
        }
        if (line) {
            put(Format("%02u:%02u\t", w.hour, w.minute, 0) + name + "\t" + LineText(text) + "\n");
        } else {
            // On iOS a media line carries the mark before the stamp, as well as the one already at
            // the start of its text.
            put(std::string(ios && kind <= 3 ? kLrm : "") + WhatsAppStamp(o.style, w) + name +
                ": " + text + "\n");
        }
    }
    return n;
}

} // namespace gen

} // namespace veldramor::tools

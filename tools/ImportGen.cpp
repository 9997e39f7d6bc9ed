/*
 * Writes seeded, synthetic discussion exports in several import formats: mbox, a JSON chat log, a
 * dat thread re-encoded to CP932, CSV, Telegram JSON exports, and a Slack export packed as a zip
 * of stored members. GenerateImport dispatches on the format. For the per-message formats, one Rng
 * is used across the whole run: NextTurn picks a writer and maybe an earlier message to answer,
 * Body draws the text, and Message renders both. Telegram and Slack have their own generators,
 * which keep per-chat or per-channel state such as message ids and thread timestamps. Output stops
 * after a message count or, when targetBytes is positive, after the message that brings the
 * written size to that target. All randomness comes from the seed, so the order of the rng draws
 * in each function is part of the output.
 */
#include "ImportGen.h"
#include "ImportGenParts.h"

#include "text/CivilTime.h"

#include <array>
#include <cstdio>
#include <iconv.h>
#include <map>
#include <string>
#include <vector>

namespace veldramor::tools {

namespace gen {

// Index-aligned with kJapaneseLogins: the member given the k-th Japanese name also gets the k-th
// login.
constexpr std::array<std::string_view, 10> kJapaneseNames{
    "佐藤", "鈴木 花子",   "高橋", "田中 一郎", "伊藤",
    "渡辺", "山本 さくら", "中村", "小林",      "加藤"};
constexpr std::array<std::string_view, 10> kJapaneseLogins{
    "sato",     "hanako", "takahashi", "ichiro",    "ito",
    "watanabe", "sakura", "nakamura",  "kobayashi", "kato"};
constexpr std::array<std::string_view, 10> kLatinNames{
    "Alice Martin", "Bob",        "Chloé Durand", "Dave", "Erik Nyström",
    "Fiona",        "Gábor Kiss", "Hugo",         "Ines", "Zoë"};
// Body draws uniformly from these words, so bodies mix multibyte Japanese text with plain ASCII.
constexpr std::array<std::string_view, 24> kWords{
    "今日は", "議論",   "賛成です", "反対です", "なるほど", "ところで", "資料",   "確認しました",
    "the",    "build",  "patch",    "review",   "looks",    "good",     "but",    "why",
    "we",     "should", "test",     "again",    "release",  "notes",    "大丈夫", "了解"};

// Even-indexed members get Japanese names and odd-indexed members get Latin ones. Each pair (0,1),
// (2,3), … shares table slot k. From member 20 onward the cycle repeats, and the round number is
// appended so names and logins stay distinct.
std::vector<Person> People(const ImportGenOptions& o) {
    std::vector<Person> people;
    for (int i = 0; i < o.members; ++i) {
        // For example, i = 21 gives k = 10 % 10 = 0 and round 1, so the member is "Alice Martin1"
        // with login "aluser1".
        const size_t k = static_cast<size_t>(i / 2) % 10;
        const int round = i / 20;
        Person p;
        p.japanese = i % 2 == 0;
        p.name = std::string(p.japanese ? kJapaneseNames[k] : kLatinNames[k]);
        p.login = p.japanese ? std::string(kJapaneseLogins[k])
                             : std::string(kLatinNames[k].substr(0, 2)) + "user";
        // Upper-case ASCII is lowercased and any byte at or above 0x80 becomes 'x'. "Gábor Kiss"
        // keeps only 'G' and the first byte of 'á', which yields the login "gxuser".
        for (char& c : p.login) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : (c & 0x80) ? 'x' : c);
        }
        if (round > 0) {
            p.name += std::to_string(round);
            p.login += std::to_string(round);
        }
        people.push_back(p);
    }
    return people;
}

// Returns 1 to 4 lines, each holding 3 to 12 space-separated words. Every line ends in '\n', so a
// body is never empty and always ends with a newline.
std::string Body(Rng& rng) {
    std::string text;
    const uint64_t lines = 1 + rng.Below(4);
    for (uint64_t l = 0; l < lines; ++l) {
        const uint64_t words = 3 + rng.Below(10);
        for (uint64_t w = 0; w < words; ++w) {
            if (w > 0) {
                text += ' ';
            }
            text += kWords[rng.Below(kWords.size())];
        }
        text += '\n';
    }
    return text;
}

} // namespace gen

namespace {

using gen::Body;
using gen::People;
using gen::Person;
using gen::Rng;

// Standard Base64 with '=' padding and no line breaks. Each group of three input bytes becomes
// four output characters.
std::string Base64(std::string_view in) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << 16;
        if (i + 1 < in.size()) {
            v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8;
        }
        if (i + 2 < in.size()) {
            v |= static_cast<unsigned char>(in[i + 2]);
        }
        out += kChars[(v >> 18) & 63];
        out += kChars[(v >> 12) & 63];
        // A short final group is padded. For "ab", v holds 0x61 and 0x62 and the output is "YWI=".
        // A single trailing byte gets two '=' characters.
        out += i + 1 < in.size() ? kChars[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kChars[v & 63] : '=';
    }
    return out;
}

// True for empty text. Message uses this test to decide whether a display name can go into a From:
// header unencoded.
bool Ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Escapes only the double quote, the backslash and the newline. Every other byte, including UTF-8
// multibyte sequences, is copied as is.
std::string JsonText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The text in another character set; characters it lacks become "?".
std::string Encode(std::string_view utf8, const char* charset) {
    // The output buffer is twice the input size plus four. The unused tail is cut off after
    // conversion.
    iconv_t cd = iconv_open(charset, "UTF-8");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // iconv returns -1 when it stops at a character the target set cannot represent. That
    // character is then replaced and conversion resumes after it. A return other than -1 means the
    // rest of the input was converted.
    while (srcLeft > 0 && iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
        *dst++ = '?';
        --dstLeft;
        // Skips the lead byte and any following UTF-8 continuation bytes (10xxxxxx), so one whole
        // character turns into a single '?'.
        do {
            ++src;
            --srcLeft;
        } while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80);
    }
    iconv_close(cd);
    // dstLeft is the untouched remainder of the buffer, so this keeps exactly the converted bytes.
    out.resize(out.size() - dstLeft);
    return out;
}

std::string Sjis(std::string_view utf8) {
    return Encode(utf8, "CP932");
}

// An encoded word in ISO-8859-1 with the Q encoding.
std::string QWord(std::string_view utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "=?ISO-8859-1?Q?";
    // The name is first converted to ISO-8859-1, then spaces become '_' and bytes that would be
    // ambiguous become =XX hex. "Zoë" gives "=?ISO-8859-1?Q?Zo=EB?=" and "Chloé Durand" gives
    // "Chlo=E9_Durand".
    for (const char c : Encode(utf8, "ISO-8859-1")) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ') {
            out += '_';
        } else if (u >= 0x80 || c == '=' || c == '?' || c == '_') {
            out += '=';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "?=";
}

// A cell is quoted only if it holds a comma, a quote or a newline, and inner quotes are doubled:
// a"b,c becomes "a""b,c". Bodies end in '\n', so the body cell is always quoted.
std::string Csv(std::string_view cell) {
    if (cell.find_first_of(",\"\n") == std::string_view::npos) {
        return std::string(cell);
    }
    std::string out = "\"";
    for (const char c : cell) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + "\"";
}

// The fields of a time at an offset (seconds east of UTC).
struct Fields {
    int year, month, day, hour, minute, second, weekday; // weekday 0 = Monday
};
// Converts Unix seconds, shifted by the offset, into calendar fields. The truncating division and
// remainder only give correct fields for times at or after 1970 in the shifted zone.
Fields FieldsOf(int64_t time, int64_t offset) {
    const int64_t t = time + offset;
    const int64_t days = t / 86400; // times of the generator are after 1970
    const int64_t rest = t % 86400;
    // The civil date of a day number (days from 1970-01-01).
    const int64_t z = days + 719468;
    // 719468 moves the day count to a March-based calendar. Each era is a 400-year cycle of 146097
    // days, and within it the day of era yields the year of era and the day of the year counted
    // from 1 March.
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March (0 = March … 11 = February). January and February therefore
    // belong to the next civil year, which is why the year gets + 1 when m <= 2.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // The weekday uses (days + 3) % 7 because day 0 (1970-01-01) was a Thursday, index 3. For
    // kStart, days = 19723 and (19723 + 3) % 7 = 0, which is Monday.
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)),
            static_cast<int>(m),
            static_cast<int>(d),
            static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60),
            static_cast<int>((days + 3) % 7)};
}

constexpr const char* kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kJapaneseDays[7] = {"月", "火", "水", "木", "金", "土", "日"};

// "Mon Jan  1 00:15:00 2024", as a separator line writes it.
std::string Asctime(int64_t time) {
    // The %2d pads a single-digit day with a space ("Jan  1"), as in the fixed-width asctime
    // layout.
    const Fields f = FieldsOf(time, 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %04d", kDayNames[f.weekday],
                  kMonthNames[f.month - 1], f.day, f.hour, f.minute, f.second, f.year);
    return buf;
}

// The Date: field of message n in one of several styles; empty for a message that has none.
std::string MailDate(int64_t n, int64_t time) {
    char buf[96];
    // Messages rotate through four styles by n % 4. 0 is local +0900 with weekday and seconds, 1
    // is GMT without weekday or seconds, 2 is -0500 with a zone comment, and 3 yields no Date:
    // line.
    switch (n % 4) {
    case 0: {
        const Fields f = FieldsOf(time, 9 * 3600);
        std::snprintf(buf, sizeof buf, "Date: %s, %02d %s %04d %02d:%02d:%02d +0900\n",
                      kDayNames[f.weekday], f.day, kMonthNames[f.month - 1], f.year, f.hour,
                      f.minute, f.second);
        return buf;
    }
    case 1: {
        const Fields f = FieldsOf(time, 0);
        std::snprintf(buf, sizeof buf, "Date: %d %s %04d %02d:%02d GMT\n", f.day,
                      kMonthNames[f.month - 1], f.year, f.hour, f.minute);
        return buf;
    }
    case 2: {
        const Fields f = FieldsOf(time, -5 * 3600);
        std::snprintf(buf, sizeof buf, "Date: %s, %d %s %04d %02d:%02d:%02d -0500 (EST)\n",
                      kDayNames[f.weekday], f.day, kMonthNames[f.month - 1], f.year, f.hour,
                      f.minute, f.second);
        return buf;
    }
    default:
        return {};
    }
}

// One message of the discussion in the chosen format.
std::string Message(ImportGenFormat format, int64_t n, size_t who, const Person& p, int64_t parent,
                    const std::string& body, Rng& rng) {
    // Renders message n written by member who, with parent 0 for a root. The rng is only drawn
    // from in the mbox case, so the other formats do not shift later draws.
    const std::string num = std::to_string(n);
    const int64_t time = ImportGenTime(n);
    char stamp[96];
    switch (format) {
    case ImportGenFormat::Mbox: {
        const std::string addr = p.login + "@example.org";
        // An ASCII name goes out plain. A Japanese name becomes a UTF-8 B-encoded word, and any
        // other name becomes a Q-encoded ISO-8859-1 word.
        const std::string from = Ascii(p.name) ? p.name
                                 : p.japanese  ? "=?UTF-8?B?" + Base64(p.name) + "?="
                                               : QWord(p.name);
        // The "From " separator line uses the asctime layout in UTC. MailDate may add nothing
        // here.
        std::string m = "From " + addr + " " + Asctime(time) + "\n" + MailDate(n, time);
        // Roots still get a subject, "re: 0". Message-ID is built from n, so a reply's In-Reply-To
        // names the parent's Message-ID exactly.
        m += "From: " + from + " <" + addr + ">\nSubject: re: " + std::to_string(parent) +
             "\nMessage-ID: <" + num + ".list@example.org>\n";
        if (parent > 0) {
            m += "In-Reply-To: <" + std::to_string(parent) + ".list@example.org>\n";
        }
        m += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n";
        // One body in four is sent as a single unwrapped Base64 line. The rest go out as 8bit
        // text, and one in sixteen of those also gets a line that starts with ">From".
        if (rng.Below(4) == 0) {
            m += "Content-Transfer-Encoding: base64\n\n" + Base64(body) + "\n";
        } else {
            m += "Content-Transfer-Encoding: 8bit\n\n" + body;
            if (rng.Below(16) == 0) {
                m += ">From the archive: a quoted line\n";
            }
        }
        return m + "\n";
    }
    case ImportGenFormat::Chat: {
        // Message 1 opens the array after the head written by GenerateImport, and every later
        // message is preceded by a comma.
        std::string m = (n > 1 ? ",\n" : "\n");
        m += R"(    {"id": ")" + num + R"(", "type": "Default", "content": ")" + JsonText(body) +
             R"(", "author": {"id": ")" + std::to_string(880000000000 + who * 7919) +
             R"(", "name": ")" + p.login + R"(", "nickname": ")" + JsonText(p.name) + R"("})";
        if (parent > 0) {
            m += R"(, "reference": {"messageId": ")" + std::to_string(parent) + R"("})";
        }
        const Fields f = FieldsOf(time, 9 * 3600);
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.000+09:00", f.year,
                      f.month, f.day, f.hour, f.minute, f.second);
        return m + R"(, "timestamp": ")" + stamp + R"("})";
    }
    // Writes one dat line: name, "sage", date with ID, body, and a title field. Only message 1
    // carries the title. The whole line is converted to CP932 at the end.
    case ImportGenFormat::Dat: {
        std::string text = body;
        // A reply starts with an escaped ">>parent" link.
        std::string html = parent > 0 ? "&gt;&gt;" + std::to_string(parent) + " <br> " : "";
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                // Inner newlines become " <br> ", and the body's final newline is dropped.
                html += i + 1 < text.size() ? " <br> " : "";
            } else {
                html += text[i];
            }
        }
        // The ID is the first three login characters plus one digit. For "sato" that is "sat" + (4
        // * 7 % 10) = "sat8".
        const std::string id = p.login.substr(0, 3) + std::to_string(p.login.size() * 7 % 10);
        const Fields f = FieldsOf(time, 9 * 3600);
        // The hundredths field is n % 100, so stamps within the same second still differ.
        std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d(%s) %02d:%02d:%02d.%02d", f.year,
                      f.month, f.day, kJapaneseDays[f.weekday], f.hour, f.minute, f.second,
                      static_cast<int>(n % 100));
        return Sjis(p.name + "<>sage<>" + stamp + " ID:" + id + "<> " + html + " <>" +
                    (n == 1 ? "サンプルスレ" : "") + "\n");
    }
    case ImportGenFormat::Csv: {
        const Fields f = FieldsOf(time, 0);
        // Even messages carry an ISO UTC date and odd messages carry bare Unix seconds.
        if (n % 2 == 0) {
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.year, f.month,
                          f.day, f.hour, f.minute, f.second);
        } else {
            std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(time));
        }
        return num + "," + Csv(p.login) + "," + Csv(p.name) + "," +
               (parent > 0 ? std::to_string(parent) : "") + "," + Csv(body) + "," + stamp + "\n";
    }
    // These formats yield an empty string here. GenerateImport never routes them to Message.
    case ImportGenFormat::WhatsApp:
    case ImportGenFormat::Line:
        break; // written by GenerateChatText
    case ImportGenFormat::Telegram:
    case ImportGenFormat::TelegramAccount:
    case ImportGenFormat::Slack:
        break; // written whole by their own generators
    }
    return {};
}

// Who writes next and which earlier message (counted back from 1 to 20) is answered, if any.
struct Turn {
    size_t who;
    int64_t back; // 0 for none
};
// Picks the writer index and, when there are earlier messages, with a 6 in 10 chance, a distance
// back of 1 to min(earlier, 20).
Turn NextTurn(Rng& rng, size_t people, int64_t earlier) {
    // Active members write more: the square of a uniform draw picks low indices more often.
    const uint64_t u = rng.Below(1000);
    // u * u is below 10^6, so the index is below people. With 40 members, u = 500 gives 250000 *
    // 40 / 10^6 = 10, and u = 999 gives 39.
    Turn t{static_cast<size_t>(u * u * people / 1000000), 0};
    if (earlier > 0 && rng.Below(10) < 6) {
        t.back = 1 + static_cast<int64_t>(
                         rng.Below(static_cast<uint64_t>(std::min<int64_t>(earlier, 20))));
    }
    return t;
}

constexpr int64_t kStart = 1704067200; // 2024-01-01 00:00:00 UTC

// "2024-01-31T09:15:02" of seconds since 1970 (UTC).
std::string IsoDate(int64_t t) {
    // The date comes from CivilFromDays. The truncating division expects t >= 0.
    const CivilDate d = CivilFromDays(t / 86400);
    const int64_t secs = t % 86400;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                  static_cast<long long>(d.Year), d.Month, d.Day,
                  static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60));
    return buf;
}

// One chat of a Telegram export: service messages between the messages, texts as a string or
// as parts with entities, from_id as a number in older messages, dates with or without their
// Unix time.
class TelegramChat {
public:
    // Each chat owns its rng, so its messages depend only on its own seed.
    TelegramChat(std::string name, int64_t id, uint64_t seed)
        : name_(std::move(name)), id_(id), rng_(seed) {}
    // Emits the chat's opening fields up to the open messages array. Next supplies the items and
    // the caller closes the array.
    std::string Head() const {
        return "   \"name\": \"" + JsonText(name_) + "\",\n   \"type\": \"private_supergroup\",\n" +
               "   \"id\": " + std::to_string(id_) + ",\n   \"messages\": [";
    }
    // The next message (and maybe a service message before it).
    std::string Next(const std::vector<Person>& people, int64_t& time) {
        std::string out;
        // Advances the shared clock by 1 to 300 seconds per message. The caller's variable holds
        // the time between calls.
        time += 1 + static_cast<int64_t>(rng_.Below(300));
        // One message in twelve is preceded by a service item. That item takes an id from the same
        // counter.
        if (rng_.Below(12) == 0) {
            static constexpr std::array<std::string_view, 4> kActions{
                "pin_message", "phone_call", "invite_members", "edit_group_title"};
            out += Item(R"("type": "service", )" + Dates(time) + R"(, "actor": "x", )" +
                        R"("actor_id": "user1", "action": ")" +
                        std::string(kActions[rng_.Below(kActions.size())]) +
                        R"(", "text": "", "text_entities": [])");
        }
        // Only real messages count as earlier ones, so a reply never points at a service item.
        const Turn t = NextTurn(rng_, people.size(), static_cast<int64_t>(messages_.size()));
        const Person& p = people[t.who];
        // The user number is derived from the member index. One draw in five writes it as a bare
        // number, and the rest write it as a "user…" string.
        const int64_t user = 5000 + static_cast<int64_t>(t.who) * 7;
        std::string m =
            R"("type": "message", )" + Dates(time) + R"(, "from": ")" + JsonText(p.name) +
            R"(", "from_id": )" +
            (rng_.Below(5) == 0 ? std::to_string(user) : "\"user" + std::to_string(user) + "\"");
        if (t.back > 0) {
            m += R"(, "reply_to_message_id": )" +
                 std::to_string(messages_[messages_.size() - static_cast<size_t>(t.back)]);
        }
        const std::string body = Body(rng_);
        const size_t cut = body.find(' ');
        // The Below(3) draw always happens. The Below(25) draw happens only when the first branch
        // is not taken, so changing this order changes every later message. The split text puts
        // the first word plus its space in a plain part and the rest in a bold part.
        if (rng_.Below(3) == 0 && cut != std::string::npos) {
            m += R"(, "text": [")" + JsonText(body.substr(0, cut + 1)) +
                 R"(", {"type": "bold", "text": ")" + JsonText(body.substr(cut + 1)) +
                 R"("}], "text_entities": [])";
        } else if (rng_.Below(25) == 0) {
            m += R"(, "photo": "photos/photo_1.jpg", "text": "", "text_entities": [])";
        } else {
            m += R"(, "text": ")" + JsonText(body) + R"(", "text_entities": [])";
        }
        out += Item(m);
        // Item has just used next_, so next_ - 1 is this message's id.
        messages_.push_back(next_ - 1);
        return out;
    }

private:
    // Wraps the fields as an array item with the next id, adding a comma before every item except
    // the first, and advances the counter.
    std::string Item(const std::string& fields) {
        const std::string item = std::string(next_ > 1 ? ",\n" : "\n") +
                                 "    {\"id\": " + std::to_string(next_) + ", " + fields + "}";
        ++next_;
        return item;
    }
    // Five dates in six also carry the Unix time, as a string.
    std::string Dates(int64_t time) {
        std::string d = R"("date": ")" + IsoDate(time) + "\"";
        if (rng_.Below(6) != 0) {
            d += R"(, "date_unixtime": ")" + std::to_string(time) + "\"";
        }
        return d;
    }
    std::string name_;
    int64_t id_;
    Rng rng_;
    // The next id, shared by service and real messages and starting at 1.
    int64_t next_ = 1;
    std::vector<int64_t> messages_; // the ids of the messages (not the service ones)
};

// The account variant wraps three chats in an account-wide object with chat and left-chat lists.
// The other variant writes one bare chat object. Returns the number of real messages, with service
// items not counted.
int64_t GenerateTelegram(bool account, const ImportGenOptions& o, const std::vector<Person>& people,
                         std::ostream& out) {
    const std::vector<std::string> names = account
                                               ? std::vector<std::string>{"general", "雑談", "dev"}
                                               : std::vector<std::string>{"サンプル"};
    const size_t chats = names.size();
    int64_t written = 0;
    const auto put = [&](const std::string& text) {
        out << text;
        written += static_cast<int64_t>(text.size());
    };
    put(account ? "{\n \"about\": \"Here is the data you requested.\",\n"
                  " \"personal_information\": {\"user_id\": 5000, \"first_name\": \"x\"},\n"
                  " \"chats\": {\n  \"about\": \"This page lists all chats.\",\n  \"list\": [\n"
                : "");
    int64_t n = 0;
    for (size_t c = 0; c < chats; ++c) {
        // The seeds o.seed * 7 + c differ between chats, so each chat draws its own sequence.
        TelegramChat chat(names[c], 1000000000 + static_cast<int64_t>(c) * 31, o.seed * 7 + c);
        put(std::string(account ? (c > 0 ? ",\n  {\n" : "  {\n") : "{\n") + chat.Head());
        // Both budgets are cumulative across chats, because written and n are shared. With 100
        // messages and 3 chats the limits are 33, 66 and 100, so the chats get 33, 33 and 34
        // messages.
        const int64_t bytes =
            o.targetBytes / static_cast<int64_t>(chats) * static_cast<int64_t>(c + 1);
        const int64_t count =
            o.messages * static_cast<int64_t>(c + 1) / static_cast<int64_t>(chats);
        // Every chat restarts its clock at kStart.
        int64_t time = kStart;
        while (o.targetBytes > 0 ? written < bytes : n < count) {
            ++n;
            put(chat.Next(people, time));
        }
        put(account ? "\n   ]\n  }" : "\n   ]\n}\n");
    }
    put(account ? "\n  ]\n },\n \"left_chats\": {\"about\": \"\", \"list\": []}\n}\n" : "");
    return n;
}

// CRC-32 (the zip's), table-driven.
uint32_t Crc32(std::string_view data) {
    // Built once on first use: the reflected byte table for the polynomial, so each input byte
    // takes one lookup and one shift.
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    // Starts at all ones and inverts at the end, so the input "123456789" gives 0xCBF43926.
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c = kTable[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// A zip archive of stored (uncompressed) members, written as they come.
class StoredZip {
public:
    explicit StoredZip(std::ostream& out) : out_(out) {}
    // Writes the local header, name and data at once. It also appends the matching
    // central-directory record, which holds this member's starting offset, to central_. Sizes must
    // fit 32 bits and the member count must fit 16 bits.
    void Add(const std::string& name, const std::string& data) {
        const uint32_t crc = Crc32(data);
        std::string local;
        Put32(local, 0x04034b50);
        Put16(local, 20);
        Put16(local, 0x0800); // names in UTF-8
        Put16(local, 0);      // stored
        Put32(local, 0);      // time and date
        Put32(local, crc);
        // With no compression, the compressed and uncompressed sizes are both the data size.
        Put32(local, static_cast<uint32_t>(data.size()));
        Put32(local, static_cast<uint32_t>(data.size()));
        Put16(local, static_cast<uint16_t>(name.size()));
        Put16(local, 0);
        Put32(central_, 0x02014b50);
        Put16(central_, 20);
        Put16(central_, 20);
        Put16(central_, 0x0800);
        Put16(central_, 0);
        Put32(central_, 0);
        Put32(central_, crc);
        Put32(central_, static_cast<uint32_t>(data.size()));
        Put32(central_, static_cast<uint32_t>(data.size()));
        Put16(central_, static_cast<uint16_t>(name.size()));
        Put16(central_, 0);
        Put16(central_, 0);
        Put16(central_, 0);
        Put16(central_, 0);
        Put32(central_, 0);
        // offset_ has not yet counted this member, so it is the position of its local header.
        Put32(central_, offset_);
        central_ += name;
        out_ << local << name << data;
        offset_ += static_cast<uint32_t>(local.size() + name.size() + data.size());
        ++count_;
    }
    // Must be called once, after the last Add. It writes the central directory and then the end
    // record, whose offset is offset_, which at this point is where the central directory begins.
    void Finish() {
        std::string end;
        Put32(end, 0x06054b50);
        Put16(end, 0);
        Put16(end, 0);
        Put16(end, count_);
        Put16(end, count_);
        Put32(end, static_cast<uint32_t>(central_.size()));
        Put32(end, offset_);
        Put16(end, 0);
        out_ << central_ << end;
    }

private:
    // Little-endian, as the zip format requires. Put32 writes the low half first.
    static void Put16(std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    static void Put32(std::string& s, uint32_t v) {
        Put16(s, static_cast<uint16_t>(v & 0xFFFF));
        Put16(s, static_cast<uint16_t>(v >> 16));
    }
    std::ostream& out_;
    std::string central_;
    uint32_t offset_ = 0;
    uint16_t count_ = 0;
};

} // namespace

// Builds a Slack-style export and passes each file to the callback as a path and its contents:
// channels.json, one JSON array per channel per day, and users.json. Returns the number of
// ordinary messages, without join or topic items.
int64_t
GenerateSlackExport(const ImportGenOptions& o,
                    const std::function<void(const std::string&, const std::string&)>& file) {
    Rng rng(o.seed);
    const std::vector<Person> people = People(o);
    static constexpr std::array<std::string_view, 3> kChannels{"general", "random", "dev"};
    // Member 0 gets "U0100" and member 1 gets "U0113".
    const auto userId = [](size_t who) { return "U0" + std::to_string(100 + who * 13); };
    // The days of each channel, as the items of their arrays; the ts of each channel's messages.
    std::map<std::pair<size_t, int64_t>, std::string> days;
    std::array<std::vector<std::string>, kChannels.size()> sent;
    // The join flags are resized each time, which covers channels not yet used.
    std::array<std::vector<bool>, kChannels.size()> joined;
    int64_t time = kStart;
    int64_t written = 0;
    int64_t n = 0;
    const auto item = [&](size_t channel, const std::string& fields) {
        // Items go into the day of the current time. Keying the map by channel and then day makes
        // the files come out per channel, in date order.
        std::string& day = days[{channel, time / 86400}];
        day += (day.empty() ? "\n  {" : ",\n  {") + fields + "}";
        // The 6 allows for the ",\n  {" prefix and the "}" suffix. The size check is therefore
        // approximate.
        written += static_cast<int64_t>(fields.size()) + 6;
    };
    while (o.targetBytes > 0 ? written < o.targetBytes : n < o.messages) {
        time += 1 + static_cast<int64_t>(rng.Below(600));
        const size_t channel = rng.Below(kChannels.size());
        // The suffix 100000 + n % 900000 always has six digits. For example, n = 3 at time
        // 1704067300 gives "1704067300.100003".
        const std::string ts = std::to_string(time) + "." + std::to_string(100000 + n % 900000);
        std::vector<std::string>& earlier = sent[channel];
        const Turn t = NextTurn(rng, people.size(), static_cast<int64_t>(earlier.size()));
        std::vector<bool>& in = joined[channel];
        in.resize(people.size());
        // A member's first post in a channel is preceded by a join item stamped one second
        // earlier.
        if (!in[t.who]) {
            in[t.who] = true;
            item(channel, R"("type": "message", "subtype": "channel_join", "user": ")" +
                              userId(t.who) + R"(", "text": "joined", "ts": ")" +
                              std::to_string(time - 1) + ".000001\"");
        }
        std::string m = R"("type": "message", )";
        // Two draws in twenty make a bot message. These bot messages have no user field, but the
        // writer was still drawn and marked as joined.
        const uint64_t kind = rng.Below(20);
        if (kind == 0) {
            m += R"("subtype": "bot_message", "bot_id": "B0DEPLOY", "username": "deploy-bot", )";
        } else if (kind == 1) {
            m += R"("subtype": "bot_message", "username": "webhook", )";
        } else {
            m += R"("user": ")" + userId(t.who) + R"(", )";
        }
        m += R"("text": ")" + JsonText(Body(rng)) + R"(", "ts": ")" + ts + "\"";
        // A reply names the earlier message's ts as its thread_ts. One reply in eight is also
        // marked as a broadcast.
        if (t.back > 0) {
            m += R"(, "thread_ts": ")" + earlier[earlier.size() - static_cast<size_t>(t.back)] +
                 "\"";
            if (rng.Below(8) == 0) {
                m += R"(, "subtype": "thread_broadcast")";
            }
        }
        item(channel, m);
        earlier.push_back(ts);
        ++n;
        // One message in thirty is followed by a topic change by the same member, with ts ending
        // in .999999.
        if (rng.Below(30) == 0) {
            item(channel, R"("type": "message", "subtype": "channel_topic", "user": ")" +
                              userId(t.who) + R"(", "text": "set the topic", "ts": ")" +
                              std::to_string(time) + ".999999\"");
        }
    }
    std::string channels = "[";
    for (size_t c = 0; c < kChannels.size(); ++c) {
        channels += std::string(c > 0 ? ",\n" : "\n") + R"( {"id": "C0)" + std::to_string(c) +
                    R"(", "name": ")" + std::string(kChannels[c]) + R"(", "created": 1704067200})";
    }
    file("channels.json", channels + "\n]\n");
    for (const auto& [at, items] : days) {
        // Day numbers are converted back to seconds, and the first ten characters give the file
        // date, "YYYY-MM-DD".
        const std::string date = IsoDate(at.second * 86400).substr(0, 10);
        file(std::string(kChannels[at.first]) + "/" + date + ".json", "[" + items + "\n]\n");
    }
    // The last member is missing from the list of users: it keeps its id for a handle.
    std::string users = "[";
    // With several members, the loop stops before the last one. A single member is still listed,
    // because the second condition admits who = 0.
    for (size_t who = 0; who + 1 < people.size() || (who == 0 && people.size() == 1); ++who) {
        const Person& p = people[who];
        users += std::string(who > 0 ? ",\n" : "\n") + R"( {"id": ")" + userId(who) +
                 R"(", "name": ")" + p.login + R"(", "real_name": ")" + JsonText(p.name) +
                 R"(", "profile": {"display_name": ")" +
                 (who % 3 == 0 ? "" : JsonText(p.name) + " (" + p.login + ")") +
                 R"(", "real_name": ")" + JsonText(p.name) + R"("}})";
    }
    file("users.json", users + "\n]\n");
    return n;
}

// Messages are 30 minutes apart, with a minute offset of n * 7 % 11. n = 1 gives 1800 + 7 * 60 =
// 2220 seconds after kStart, and n = 2 gives 3600 + 3 * 60.
int64_t ImportGenTime(int64_t n) {
    return kStart + n * 1800 + (n * 7 % 11) * 60;
}

// The match is exact and case-sensitive. On false, format is left unchanged.
bool ParseImportGenFormat(std::string_view name, ImportGenFormat& format) {
    const std::pair<std::string_view, ImportGenFormat> names[] = {
        {"mbox", ImportGenFormat::Mbox},
        {"chat", ImportGenFormat::Chat},
        {"dat", ImportGenFormat::Dat},
        {"csv", ImportGenFormat::Csv},
        {"whatsapp", ImportGenFormat::WhatsApp},
        {"line", ImportGenFormat::Line},
        {"telegram", ImportGenFormat::Telegram},
        {"telegram-account", ImportGenFormat::TelegramAccount},
        {"slack", ImportGenFormat::Slack}};
    for (const auto& [n, f] : names) {
        if (n == name) {
            format = f;
            return true;
        }
    }
    return false;
}

int64_t GenerateImport(ImportGenFormat format, const ImportGenOptions& o, std::ostream& out) {
    if (format == ImportGenFormat::WhatsApp || format == ImportGenFormat::Line) {
        // WhatsApp and Line text are written by GenerateChatText.
        return gen::GenerateChatText(format, o, out);
    }
    if (format == ImportGenFormat::Slack) {
        // Every file of the Slack export becomes a stored zip member in callback order. Finish has
        // to run after the export returns.
        StoredZip zip(out);
        const int64_t n = GenerateSlackExport(
            o, [&](const std::string& path, const std::string& data) { zip.Add(path, data); });
        zip.Finish();
        return n;
    }
    // The per-message formats share this one rng, seeded from o.seed.
    Rng rng(o.seed);
    const std::vector<Person> people = People(o);
    if (format == ImportGenFormat::Telegram || format == ImportGenFormat::TelegramAccount) {
        return GenerateTelegram(format == ImportGenFormat::TelegramAccount, o, people, out);
    }
    int64_t written = 0;
    if (format == ImportGenFormat::Chat) {
        const std::string head =
            "{\n  \"guild\": {\"id\": \"1\", \"name\": \"サンプル\"},\n  \"channel\": {\"id\": "
            "\"2\", \"name\": \"general\"},\n  \"messages\": [";
        out << head;
        written += static_cast<int64_t>(head.size());
    } else if (format == ImportGenFormat::Csv) {
        const std::string head = "id,author,handle,parent,body,date\n";
        out << head;
        written += static_cast<int64_t>(head.size());
    }
    int64_t n = 0;
    // With a byte target, the loop stops after the message that reaches it, so output can overrun
    // by up to one message. The closing text is not counted.
    while (o.targetBytes > 0 ? written < o.targetBytes : n < o.messages) {
        ++n;
        const Turn t = NextTurn(rng, people.size(), n - 1);
        // back is at most n - 1, so a parent is a message number from 1 to n - 1. For example, n =
        // 5 and back = 2 give parent 3.
        const int64_t parent = t.back > 0 ? n - t.back : 0;
        const std::string m = Message(format, n, t.who, people[t.who], parent, Body(rng), rng);
        out << m;
        written += static_cast<int64_t>(m.size());
    }
    // Only the Chat format needs closing text. The count written there equals the returned n.
    if (format == ImportGenFormat::Chat) {
        out << "\n  ],\n  \"messageCount\": " << n << "\n}\n";
    }
    return n;
}

} // namespace veldramor::tools

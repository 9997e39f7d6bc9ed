#include "ImportGen.h"

#include <array>
#include <cstdio>
#include <iconv.h>
#include <string>
#include <vector>

namespace veldramor::tools {

namespace {

// SplitMix64: the same numbers on every machine.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t Below(uint64_t n) { return Next() % n; }

private:
    uint64_t state_;
};

struct Person {
    std::string name;  // UTF-8
    std::string login; // ASCII
    bool japanese;
};

constexpr std::array<std::string_view, 10> kJapaneseNames{
    "佐藤", "鈴木 花子",   "高橋", "田中 一郎", "伊藤",
    "渡辺", "山本 さくら", "中村", "小林",      "加藤"};
constexpr std::array<std::string_view, 10> kJapaneseLogins{
    "sato",     "hanako", "takahashi", "ichiro",    "ito",
    "watanabe", "sakura", "nakamura",  "kobayashi", "kato"};
constexpr std::array<std::string_view, 10> kLatinNames{
    "Alice Martin", "Bob",        "Chloé Durand", "Dave", "Erik Nyström",
    "Fiona",        "Gábor Kiss", "Hugo",         "Ines", "Zoë"};
constexpr std::array<std::string_view, 24> kWords{
    "今日は", "議論",   "賛成です", "反対です", "なるほど", "ところで", "資料",   "確認しました",
    "the",    "build",  "patch",    "review",   "looks",    "good",     "but",    "why",
    "we",     "should", "test",     "again",    "release",  "notes",    "大丈夫", "了解"};

std::vector<Person> People(const ImportGenOptions& o) {
    std::vector<Person> people;
    for (int i = 0; i < o.members; ++i) {
        const size_t k = static_cast<size_t>(i / 2) % 10;
        const int round = i / 20;
        Person p;
        p.japanese = i % 2 == 0;
        p.name = std::string(p.japanese ? kJapaneseNames[k] : kLatinNames[k]);
        p.login = p.japanese ? std::string(kJapaneseLogins[k])
                             : std::string(kLatinNames[k].substr(0, 2)) + "user";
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
        out += i + 1 < in.size() ? kChars[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kChars[v & 63] : '=';
    }
    return out;
}

bool Ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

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
    iconv_t cd = iconv_open(charset, "UTF-8");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0 && iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
        *dst++ = '?';
        --dstLeft;
        do {
            ++src;
            --srcLeft;
        } while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80);
    }
    iconv_close(cd);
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
Fields FieldsOf(int64_t time, int64_t offset) {
    const int64_t t = time + offset;
    const int64_t days = t / 86400; // times of the generator are after 1970
    const int64_t rest = t % 86400;
    // The civil date of a day number (days from 1970-01-01).
    const int64_t z = days + 719468;
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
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
    const Fields f = FieldsOf(time, 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %04d", kDayNames[f.weekday],
                  kMonthNames[f.month - 1], f.day, f.hour, f.minute, f.second, f.year);
    return buf;
}

// The Date: field of message n in one of several styles; empty for a message that has none.
std::string MailDate(int64_t n, int64_t time) {
    char buf[96];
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
    const std::string num = std::to_string(n);
    const int64_t time = ImportGenTime(n);
    char stamp[96];
    switch (format) {
    case ImportGenFormat::Mbox: {
        const std::string addr = p.login + "@example.org";
        const std::string from = Ascii(p.name) ? p.name
                                 : p.japanese  ? "=?UTF-8?B?" + Base64(p.name) + "?="
                                               : QWord(p.name);
        std::string m = "From " + addr + " " + Asctime(time) + "\n" + MailDate(n, time);
        m += "From: " + from + " <" + addr + ">\nSubject: re: " + std::to_string(parent) +
             "\nMessage-ID: <" + num + ".list@example.org>\n";
        if (parent > 0) {
            m += "In-Reply-To: <" + std::to_string(parent) + ".list@example.org>\n";
        }
        m += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n";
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
    case ImportGenFormat::Dat: {
        std::string text = body;
        std::string html = parent > 0 ? "&gt;&gt;" + std::to_string(parent) + " <br> " : "";
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                html += i + 1 < text.size() ? " <br> " : "";
            } else {
                html += text[i];
            }
        }
        const std::string id = p.login.substr(0, 3) + std::to_string(p.login.size() * 7 % 10);
        const Fields f = FieldsOf(time, 9 * 3600);
        std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d(%s) %02d:%02d:%02d.%02d", f.year,
                      f.month, f.day, kJapaneseDays[f.weekday], f.hour, f.minute, f.second,
                      static_cast<int>(n % 100));
        return Sjis(p.name + "<>sage<>" + stamp + " ID:" + id + "<> " + html + " <>" +
                    (n == 1 ? "サンプルスレ" : "") + "\n");
    }
    case ImportGenFormat::Csv: {
        const Fields f = FieldsOf(time, 0);
        if (n % 2 == 0) {
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.year, f.month,
                          f.day, f.hour, f.minute, f.second);
        } else {
            std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(time));
        }
        return num + "," + Csv(p.login) + "," + Csv(p.name) + "," +
               (parent > 0 ? std::to_string(parent) : "") + "," + Csv(body) + "," + stamp + "\n";
    }
    }
    return {};
}

} // namespace

int64_t ImportGenTime(int64_t n) {
    // 2024-01-01 00:00 UTC.
    constexpr int64_t kStart = 1704067200;
    return kStart + n * 1800 + (n * 7 % 11) * 60;
}

bool ParseImportGenFormat(std::string_view name, ImportGenFormat& format) {
    const std::pair<std::string_view, ImportGenFormat> names[] = {{"mbox", ImportGenFormat::Mbox},
                                                                  {"chat", ImportGenFormat::Chat},
                                                                  {"dat", ImportGenFormat::Dat},
                                                                  {"csv", ImportGenFormat::Csv}};
    for (const auto& [n, f] : names) {
        if (n == name) {
            format = f;
            return true;
        }
    }
    return false;
}

int64_t GenerateImport(ImportGenFormat format, const ImportGenOptions& o, std::ostream& out) {
    Rng rng(o.seed);
    const std::vector<Person> people = People(o);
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
    while (o.targetBytes > 0 ? written < o.targetBytes : n < o.messages) {
        ++n;
        // Active members write more: the square of a uniform draw picks low indices more often.
        const uint64_t u = rng.Below(1000);
        const auto who = static_cast<size_t>(u * u * people.size() / 1000000);
        int64_t parent = 0;
        if (n > 1 && rng.Below(10) < 6) {
            const int64_t back = 1 + static_cast<int64_t>(rng.Below(
                                         static_cast<uint64_t>(std::min<int64_t>(n - 1, 20))));
            parent = n - back;
        }
        const std::string m = Message(format, n, who, people[who], parent, Body(rng), rng);
        out << m;
        written += static_cast<int64_t>(m.size());
    }
    if (format == ImportGenFormat::Chat) {
        out << "\n  ],\n  \"messageCount\": " << n << "\n}\n";
    }
    return n;
}

} // namespace veldramor::tools

#include "ImportGen.h"

#include "GenRandom.h"

#include <array>
#include <iconv.h>
#include <string>
#include <vector>

namespace veldramor::tools {

namespace {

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

// One message of the discussion in the chosen format.
std::string Message(ImportGenFormat format, int64_t n, size_t who, const Person& p, int64_t parent,
                    const std::string& body, Rng& rng) {
    const std::string num = std::to_string(n);
    switch (format) {
    case ImportGenFormat::Mbox: {
        const std::string addr = p.login + "@example.org";
        const std::string from = Ascii(p.name) ? p.name
                                 : p.japanese  ? "=?UTF-8?B?" + Base64(p.name) + "?="
                                               : QWord(p.name);
        std::string m = "From " + addr + " Mon Jan  1 00:00:00 2024\n";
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
        return m + "}";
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
        return Sjis(p.name + "<>sage<>2024/01/01(月) 00:00:" + std::to_string(10 + n % 50) +
                    ".00 ID:" + id + "<> " + html + " <>" + (n == 1 ? "サンプルスレ" : "") + "\n");
    }
    case ImportGenFormat::Csv:
        return num + "," + Csv(p.login) + "," + Csv(p.name) + "," +
               (parent > 0 ? std::to_string(parent) : "") + "," + Csv(body) + "\n";
    }
    return {};
}

} // namespace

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
        out << "id,author,handle,parent,body\n";
        written += 29;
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

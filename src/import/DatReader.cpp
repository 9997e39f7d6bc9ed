// Thread files of anonymous boards: one post per line, "name<>mail<>date and ID<>body<>title",
// in Shift-JIS or UTF-8. Posts are numbered from 1 in line order.
#include "import/Dates.h"
#include "import/ImportSink.h"
#include "text/Ascii.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace veldramor::import {

namespace {

// The longest post line read: a longer one is refused, as mail and chat messages are.
constexpr size_t kMaxLine = size_t{32} << 20;

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out += "\xEF\xBF\xBD";
    } else if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One entity at text[i] ("&...;"); appends its character and returns its length, or 0 when it
// is none that is known.
size_t Entity(std::string_view text, size_t i, std::string& out) {
    const size_t semi = text.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
        return 0;
    }
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    static const struct {
        std::string_view name;
        std::string_view text;
    } kNamed[] = {{"gt", ">"},    {"lt", "<"},   {"amp", "&"},
                  {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    for (const auto& e : kNamed) {
        if (name == e.name) {
            out += e.text;
            return semi - i + 1;
        }
    }
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF"
                                                           : "0123456789") != std::string::npos) {
            return 0;
        }
        AppendUtf8(out,
                   static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10)));
        return semi - i + 1;
    }
    return 0;
}

// The text of a field as a reader sees it: "<br>" a line break, other tags dropped, entities
// decoded.
std::string PlainText(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const size_t close = html.find('>', i);
            if (close == std::string_view::npos) {
                out.append(html.substr(i));
                break;
            }
            const std::string tag = AsciiLowered(html.substr(i + 1, close - i - 1));
            if (tag == "br" || tag == "br/" || tag == "br /") {
                out += '\n';
            }
            i = close + 1;
        } else if (c == '&') {
            const size_t used = Entity(html, i, out);
            if (used == 0) {
                out += c;
                ++i;
            } else {
                i += used;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\xC2\xA0");
    if (b == std::string_view::npos) {
        return {};
    }
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The post number of the first ">>N" anchor without leading zeros ("0" for none in the thread),
// or nothing when the text has no anchor.
std::optional<std::string> FirstAnchor(std::string_view text) {
    for (size_t p = text.find(">>"); p != std::string_view::npos; p = text.find(">>", p + 1)) {
        size_t q = p + 2;
        while (q < text.size() && text[q] >= '0' && text[q] <= '9') {
            ++q;
        }
        if (q > p + 2) {
            std::string_view digits = text.substr(p + 2, q - p - 2);
            while (digits.size() > 1 && digits.front() == '0') {
                digits.remove_prefix(1);
            }
            return std::string(digits.size() > 10 ? "0" : digits);
        }
    }
    return std::nullopt;
}

// Whether a text is Shift-JIS (CP932) as it stands: single bytes, and lead bytes each followed
// by a trail byte.
bool IsValidSjis(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
            continue;
        }
        if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) || ++i >= text.size()) {
            return false;
        }
        const auto t = static_cast<unsigned char>(text[i]);
        if (t < 0x40 || t == 0x7F || t > 0xFC) {
            return false;
        }
    }
    return true;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The encoding of one line that tells it alone, valid in one and not in the other; nothing for a
// line that both read (or neither).
std::optional<bool> DecisiveUtf8(std::string_view line) {
    const bool utf8 = IsValidUtf8(line);
    if (utf8 == IsValidSjis(line)) {
        return std::nullopt;
    }
    return utf8;
}

// Whether the lines of a thread file from pos on are UTF-8, as the first line there that tells
// its encoding alone says; UTF-8 when none does.
bool NextDecisiveUtf8(std::string_view text, size_t pos) {
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end;
        if (const auto utf8 = DecisiveUtf8(text.substr(pos, end - pos))) {
            return *utf8;
        }
        pos = end + 1;
    }
    return true;
}

} // namespace

void ReadDat(MappedFile& file, MessageSink& sink) {
    const std::string_view all = file.Text();
    const std::string_view text = SkipBom(all);
    // Files are Shift-JIS or UTF-8, and a line of the other kind may have been added to one:
    // each line that is valid in one encoding and not in the other is read in that one. A line
    // both read (ASCII, or short runs of bytes that happen to be valid in both) is read as the
    // lines before it, or the first after it that tells; a line neither reads is Shift-JIS with
    // its bad bytes replaced.
    std::optional<bool> fileUtf8;
    size_t pos = 0;
    size_t number = 0;
    while (pos < text.size()) {
        ++number;
        const Place where{"line", number};
        // A line feed is looked for only as far as a post may be long.
        const size_t feed = text.substr(pos, kMaxLine + 1).find('\n');
        if (feed == std::string_view::npos && text.size() - pos > kMaxLine) {
            // Its end is not searched for: the reading stops here.
            if (!sink.Stop(where, all.size() - text.size() + pos, where + ": larger than 32 MiB")) {
                throw ImportError(where + ": larger than 32 MiB");
            }
            return;
        }
        const size_t end = feed == std::string_view::npos ? text.size() : pos + feed;
        std::string_view raw = text.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        bool utf8 = true;
        if (!IsAscii(raw)) {
            const bool asUtf8 = IsValidUtf8(raw);
            if (asUtf8 != IsValidSjis(raw)) {
                utf8 = asUtf8;
                fileUtf8 = asUtf8;
            } else if (asUtf8) {
                if (!fileUtf8) {
                    fileUtf8 = NextDecisiveUtf8(text, end);
                }
                utf8 = *fileUtf8;
            } else {
                utf8 = false;
            }
        }
        const std::string line = utf8 ? std::string(raw) : SjisToUtf8(raw);
        std::vector<std::string_view> fields;
        size_t f = 0;
        while (fields.size() < 4) {
            const size_t sep = line.find("<>", f);
            if (sep == std::string::npos) {
                break;
            }
            fields.push_back(std::string_view(line).substr(f, sep - f));
            f = sep + 2;
        }
        if (fields.size() < 3) {
            // An empty line is no post and no damage (a strict import fails on it, as before).
            if (!raw.empty() || sink.Strict()) {
                sink.Note(ImportIssue::NotAPost, where, all.size() - text.size() + pos,
                          "not a post line (name<>mail<>date and ID<>body<>title)");
            }
            pos = end + 1;
            file.Release(all.size() - text.size() + pos);
            if (!sink.Continue(all.size() - text.size() + pos)) {
                return;
            }
            continue;
        }
        if (fields.size() == 3) {
            fields.push_back(std::string_view(line).substr(f)); // no title field
        }
        const std::string name = PlainText(fields[0]);
        const std::string date = PlainText(fields[2]);
        const std::string body = PlainText(fields[3]);
        std::string identity;
        const size_t idAt = date.find("ID:");
        const size_t trip = name.find("\xE2\x97\x86"); // "◆"
        if (idAt != std::string::npos && idAt + 3 < date.size() && date[idAt + 3] != ' ') {
            const size_t stop = date.find(' ', idAt);
            identity =
                date.substr(idAt, stop == std::string::npos ? std::string::npos : stop - idAt);
        } else if (trip != std::string::npos) {
            const size_t stop = name.find(' ', trip);
            identity =
                name.substr(trip, stop == std::string::npos ? std::string::npos : stop - trip);
        } else {
            identity = std::string(Trim(name));
        }
        const std::string key = std::to_string(number);
        const std::optional<std::string> anchor = FirstAnchor(body);
        Message m;
        m.Key = key;
        m.Author = identity;
        m.Handle = Trim(name);
        m.HasParent = anchor.has_value();
        if (anchor) {
            m.Parent = *anchor;
        }
        m.Size = body.size();
        if (const auto time = ParseDatDate(date)) {
            m.Time = *time;
        } else {
            sink.Note(ImportIssue::NoDate, where, all.size() - text.size() + pos,
                      "an unreadable date: " + date.substr(0, 80));
        }
        sink.Add(m, where);
        pos = end + 1;
        file.Release(all.size() - text.size() + pos);
        if (!sink.Continue(all.size() - text.size() + pos)) {
            return;
        }
    }
}

} // namespace veldramor::import

/*
 * Reads and edits an INI-style settings file as raw bytes, changing only the value, line or
 * section concerned. Comments, blank lines, line ends and the case of names elsewhere stay as they
 * were. LineScanner splits the bytes into lines and marks each as a heading, a key line or other.
 * Locate uses it to find a key in a section or where to add one, and WriteText and DropSection
 * rebuild the bytes around those offsets. ProfileDocument holds one loaded file and writes only on
 * Save; ProfileFile loads afresh for every call, and saves after each write. ParseProfileInt reads
 * decimal or hexadecimal 32-bit values.
 */
#include "settings/Profile.h"

#include "io/FileSave.h"
#include "text/Ascii.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace veldramor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

constexpr bool IsBlank(char c) {
    // '\n' is absent because lines are already split at it; '\r' is included, so a stray carriage
    // return inside a line trims like a blank.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) {
        ++i;
    }
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) {
        --n;
    }
    return s.substr(0, n);
}

std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

enum class LineKind { Other, Heading, Key };

// One line of the file, as offsets into its bytes.
struct Line {
    std::size_t begin = 0;      // first byte of the line
    std::size_t contentEnd = 0; // end of its text, before "\n" or "\r\n"
    std::size_t end = 0;        // past its line end (== contentEnd on an unterminated last line)
    LineKind kind = LineKind::Other;
    std::string_view name;      // heading: section name; key line: key name
    std::size_t valueBegin = 0; // key line: the value without surrounding blanks
    std::size_t valueEnd = 0;

    // False only on a last line with no line end.
    bool Terminated() const { return end > contentEnd; }
};

class LineScanner {
public:
    explicit LineScanner(std::string_view data) : data_(data) {}

    // A file ending in "\n" yields no empty extra line. For "a=1\r\nb", the lines are begin 0,
    // contentEnd 3, end 5 and begin 5, contentEnd 6, end 6.
    bool Next(Line& line) {
        if (pos_ >= data_.size()) {
            return false;
        }
        line = Line{};
        line.begin = pos_;
        const std::size_t nl = data_.find('\n', pos_);
        if (nl == std::string_view::npos) {
            line.contentEnd = line.end = data_.size();
        } else {
            line.end = nl + 1;
            // nl > pos_ keeps an empty line from looking back at the previous line's byte.
            line.contentEnd = (nl > pos_ && data_[nl - 1] == '\r') ? nl - 1 : nl;
        }
        pos_ = line.end;
        Classify(line);
        return true;
    }

private:
    void Classify(Line& line) const {
        std::size_t start = line.begin;
        // A byte order mark left by an editor does not hide the first heading.
        if (start == 0 && data_.substr(0, line.contentEnd).starts_with(kUtf8Bom)) {
            start = kUtf8Bom.size();
        }
        const std::string_view text = TrimLeft(data_.substr(start, line.contentEnd - start));
        // Empty lines and lines starting with ';' stay Other, so they are skipped by lookups and
        // kept by edits.
        if (text.empty() || text.front() == ';') {
            return;
        }
        if (text.front() == '[') {
            // The last ']' closes the name, so "[a]b]" names "a]b". A '[' with no ']' is an Other
            // line.
            const std::size_t close = text.rfind(']');
            if (close != std::string_view::npos) {
                line.kind = LineKind::Heading;
                line.name = Trim(text.substr(1, close - 1));
            }
            return;
        }
        // The first '=' splits, so values may hold '=': "a = b=c" has key "a" and value "b=c".
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) {
            return;
        }
        const std::string_view key = Trim(text.substr(0, eq));
        if (key.empty()) {
            return;
        }
        line.kind = LineKind::Key;
        line.name = key;
        const std::size_t afterEquals =
            static_cast<std::size_t>(text.data() - data_.data()) + eq + 1;
        const std::string_view rest = data_.substr(afterEquals, line.contentEnd - afterEquals);
        const std::string_view value = Trim(rest);
        if (value.empty()) {
            // An empty value is placed just past '=', so a write inserts the new value there.
            line.valueBegin = line.valueEnd = afterEquals;
        } else {
            line.valueBegin = static_cast<std::size_t>(value.data() - data_.data());
            line.valueEnd = line.valueBegin + value.size();
        }
    }

    std::string_view data_;
    std::size_t pos_ = 0;
};

// Where a key stands in the file, or where it would be added.
struct KeyPlace {
    bool sectionFound = false;
    std::optional<Line> keyLine;
    std::size_t insertAt = 0;     // past the section's heading or its last key line
    bool insertTerminated = true; // whether the line before insertAt ends with a line end
};

// Only the first heading matching the section, in any ASCII case, is searched; scanning stops at
// the next heading. insertAt ends past the last key line, so a new key goes after the existing
// keys but before any comments or blank lines that follow them.
KeyPlace Locate(std::string_view data, std::string_view section, std::string_view key) {
    KeyPlace place;
    LineScanner scanner(data);
    Line line;
    bool inSection = false;
    while (scanner.Next(line)) {
        if (line.kind == LineKind::Heading) {
            if (inSection) {
                break;
            }
            if (AsciiEqualFold(line.name, section)) {
                inSection = true;
                place.sectionFound = true;
                place.insertAt = line.end;
                place.insertTerminated = line.Terminated();
            }
        } else if (inSection && line.kind == LineKind::Key) {
            if (AsciiEqualFold(line.name, key)) {
                place.keyLine = line;
                break;
            }
            place.insertAt = line.end;
            place.insertTerminated = line.Terminated();
        }
    }
    return place;
}

// Whether text, which ends with a line end, ends with an empty line.
bool EndsWithBlankLine(std::string_view text) {
    text.remove_suffix(1);
    if (text.ends_with('\r')) {
        text.remove_suffix(1);
    }
    return text.empty() || text.ends_with('\n');
}

std::string_view LineEndOf(std::string_view data) {
    const std::size_t nl = data.find('\n');
    // The first line decides the line end for the whole file; a file with no '\n' gets "\n".
    return (nl != std::string_view::npos && nl > 0 && data[nl - 1] == '\r') ? "\r\n" : "\n";
}

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadWholeFile(const fs::path& path, std::string& out) {
    out.clear();
    // Non-blocking, so that a FIFO put in place of the file cannot hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    }
    struct stat st {};
    // Anything but a regular file, such as a FIFO or a folder, or a file over the limit, fails.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > ProfileFile::kMaxFileBytes) {
        ::close(fd);
        return ReadStatus::Failed;
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Checked again while reading, in case the file grew after fstat.
        if (n < 0 || out.size() + static_cast<std::size_t>(n) > ProfileFile::kMaxFileBytes) {
            ::close(fd);
            out.clear();
            return ReadStatus::Failed;
        }
        if (n == 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

// Replaces the file at path (through a symbolic link, its target) with content, making its folder
// first when it is missing.
bool Replace(const fs::path& path, std::string_view content) {
    std::error_code ec;
    const fs::path folder = path.parent_path();
    // A bare file name has no parent, so nothing is created.
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) {
            return false;
        }
    }
    return SaveFile(path.string(), content) == 0;
}

// A value with blanks around it, or enclosed in a pair of quotes, would not read back as it was
// written; enclosed in double quotes it does, as reading drops exactly one pair.
bool NeedsQuotes(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    return IsBlank(value.front()) || IsBlank(value.back()) ||
           (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front());
}

void AppendValue(std::string& out, std::string_view value, bool quote) {
    if (quote) {
        out.append("\"").append(value).append("\"");
    } else {
        out.append(value);
    }
}

bool ValidSectionName(std::string_view name) {
    return name.find_first_of(std::string_view("]\r\n\0", 4)) == std::string_view::npos &&
           Trim(name) == name;
}

// A key starting with '[' or ';' would read back as a heading or a comment.
bool ValidKeyName(std::string_view name) {
    return !name.empty() &&
           name.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos &&
           name.front() != '[' && name.front() != ';' && Trim(name) == name;
}

// A tally of loads across threads; relaxed ordering suffices, since nothing else is ordered by it.
std::atomic<std::uint64_t> g_loads{0};

} // namespace

ProfileDocument ProfileDocument::Load(const fs::path& path) {
    ProfileDocument doc;
    doc.path_ = path;
    // With no path there is no file: reads give their defaults and writes are refused.
    if (path.empty()) {
        doc.missing_ = true;
        doc.unreadable_ = true;
        return doc;
    }
    g_loads.fetch_add(1, std::memory_order_relaxed);
    const ReadStatus status = ReadWholeFile(path, doc.data_);
    doc.missing_ = status == ReadStatus::Missing;
    doc.unreadable_ = status == ReadStatus::Failed;
    return doc;
}

std::uint64_t ProfileDocument::LoadCount() {
    return g_loads.load(std::memory_order_relaxed);
}

std::string ProfileDocument::ReadText(std::string_view section, std::string_view key,
                                      std::string_view def) const {
    if (unreadable_) {
        return std::string(def);
    }
    const std::string& data = data_;
    const KeyPlace place = Locate(data, section, key);
    if (!place.keyLine) {
        return std::string(def);
    }
    std::string_view value = std::string_view(data).substr(
        place.keyLine->valueBegin, place.keyLine->valueEnd - place.keyLine->valueBegin);
    // Exactly one pair of matching quotes is stripped; "'a\"" is kept as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    // value[cut] exists, since the size exceeds cut. On valid UTF-8, the cut backs off
    // continuation bytes so no character is split; otherwise it falls at exactly kMaxValueBytes
    // bytes.
    if (value.size() > ProfileFile::kMaxValueBytes) {
        std::size_t cut = ProfileFile::kMaxValueBytes;
        if (IsValidUtf8(value)) {
            while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
                --cut;
            }
        }
        value = value.substr(0, cut);
    }
    return std::string(value);
}

std::int32_t ProfileDocument::ReadInt(std::string_view section, std::string_view key,
                                      std::int32_t def) const {
    // A missing, empty or unparsable value gives def.
    const std::optional<std::int32_t> value = ParseProfileInt(ReadText(section, key, ""));
    return value ? *value : def;
}

bool ProfileDocument::ReadFlag(std::string_view section, std::string_view key, bool def) const {
    // Any non-zero number reads as true.
    return ReadInt(section, key, def ? 1 : 0) != 0;
}

bool ProfileDocument::WriteText(std::string_view section, std::string_view key,
                                std::string_view value) {
    // A file that could not be read is never rewritten, since data_ would not hold its contents; a
    // missing file is allowed and is created on Save.
    if (unreadable_ || !ValidSectionName(section) || !ValidKeyName(key)) {
        return false;
    }
    // The value is cut at its first line end or NUL, so it stays on its line: "a\nb" stores "a".
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    const bool quote = NeedsQuotes(value);

    const std::string& data = data_;
    const KeyPlace place = Locate(data, section, key);
    const std::string_view eol = LineEndOf(data);
    std::string out;
    out.reserve(data.size() + section.size() + key.size() + value.size() + 8);
    if (place.keyLine) {
        // Only the value bytes are replaced, keeping the key's spelling, the blanks around '=',
        // and whatever follows the value on the line.
        out.append(data, 0, place.keyLine->valueBegin);
        AppendValue(out, value, quote);
        out.append(data, place.keyLine->valueEnd);
    } else if (place.sectionFound) {
        out.append(data, 0, place.insertAt);
        // A section ending the file without a line end gets one before the new key.
        if (!place.insertTerminated) {
            out.append(eol);
        }
        out.append(key).append("=");
        AppendValue(out, value, quote);
        out.append(eol);
        out.append(data, place.insertAt);
    } else {
        // The section is missing, so it is appended at the end of the file.
        out = data;
        if (!out.empty()) {
            if (out.back() != '\n') {
                out.append(eol);
            }
            // One blank line before the new section, however often a section is dropped and
            // added again at the end.
            if (!EndsWithBlankLine(out)) {
                out.append(eol);
            }
        }
        out.append("[").append(section).append("]").append(eol);
        out.append(key).append("=");
        AppendValue(out, value, quote);
        out.append(eol);
    }
    // changed_ is set only when the bytes differ, so writing the same value leaves Save with
    // nothing to do.
    if (out != data_) {
        data_ = std::move(out);
        changed_ = true;
    }
    return true;
}

bool ProfileDocument::WriteInt(std::string_view section, std::string_view key, std::int32_t value) {
    return WriteText(section, key, std::to_string(value));
}

bool ProfileDocument::WriteFlag(std::string_view section, std::string_view key, bool value) {
    return WriteText(section, key, value ? "1" : "0");
}

// Drops every heading with that name, with its key lines up to the last one; comments and blank
// lines after that stay. "[A]\nx=1\n;c\n[B]\n" without A becomes ";c\n[B]\n": A's heading and x=1
// span bytes 0 to 8, and the flush at [B] skips them.
bool ProfileDocument::DropSection(std::string_view section) {
    // A missing file has no section to drop.
    if (missing_) {
        return true;
    }
    if (unreadable_) {
        return false;
    }
    const std::string& data = data_;
    std::string out;
    out.reserve(data.size());
    std::size_t copied = 0;
    bool dropping = false;
    bool changed = false;
    std::size_t dropBegin = 0;
    std::size_t dropEnd = 0;
    // Copies what lies before the dropped span and moves past it; bytes between dropped spans are
    // kept.
    auto flush = [&] {
        out.append(data, copied, dropBegin - copied);
        copied = dropEnd;
        dropping = false;
    };
    LineScanner scanner(data);
    Line line;
    while (scanner.Next(line)) {
        if (line.kind == LineKind::Heading) {
            if (dropping) {
                flush();
            }
            if (AsciiEqualFold(line.name, section)) {
                dropping = changed = true;
                // A byte order mark in front of the heading belongs to the file, not the section.
                dropBegin =
                    (line.begin == 0 && data.starts_with(kUtf8Bom)) ? kUtf8Bom.size() : line.begin;
                dropEnd = line.end;
            }
        } else if (dropping && line.kind == LineKind::Key) {
            dropEnd = line.end;
        }
    }
    if (dropping) {
        flush();
    }
    if (!changed) {
        return true;
    }
    out.append(data, copied);
    data_ = std::move(out);
    changed_ = true;
    return true;
}

// An unreadable file is never saved. An unchanged document touches no file. After a save, the file
// exists, so missing_ is cleared.
bool ProfileDocument::Save() {
    if (unreadable_) {
        return false;
    }
    if (!changed_) {
        return true;
    }
    if (!Replace(path_, data_)) {
        return false;
    }
    changed_ = false;
    missing_ = false;
    return true;
}

ProfileFile::ProfileFile(fs::path path) : path_(std::move(path)) {}

std::string ProfileFile::ReadText(std::string_view section, std::string_view key,
                                  std::string_view def) const {
    // Each call loads the whole file again, so it sees edits made since, at one load per call.
    return ProfileDocument::Load(path_).ReadText(section, key, def);
}

std::int32_t ProfileFile::ReadInt(std::string_view section, std::string_view key,
                                  std::int32_t def) const {
    return ProfileDocument::Load(path_).ReadInt(section, key, def);
}

bool ProfileFile::ReadFlag(std::string_view section, std::string_view key, bool def) const {
    return ProfileDocument::Load(path_).ReadFlag(section, key, def);
}

bool ProfileFile::WriteText(std::string_view section, std::string_view key,
                            std::string_view value) const {
    // The load, the edit and the save happen together, so only this key changes from what is on
    // disk now.
    ProfileDocument doc = ProfileDocument::Load(path_);
    return doc.WriteText(section, key, value) && doc.Save();
}

bool ProfileFile::WriteInt(std::string_view section, std::string_view key,
                           std::int32_t value) const {
    ProfileDocument doc = ProfileDocument::Load(path_);
    return doc.WriteInt(section, key, value) && doc.Save();
}

bool ProfileFile::WriteFlag(std::string_view section, std::string_view key, bool value) const {
    ProfileDocument doc = ProfileDocument::Load(path_);
    return doc.WriteFlag(section, key, value) && doc.Save();
}

bool ProfileFile::DropSection(std::string_view section) const {
    ProfileDocument doc = ProfileDocument::Load(path_);
    return doc.DropSection(section) && doc.Save();
}

std::string ProfileFile::WriteErrorMessage() const {
    std::error_code ec;
    fs::path full = fs::absolute(path_, ec);
    // If absolute fails, the path is shown as given.
    if (ec) {
        full = path_;
    }
    return full.string() + std::string(kWriteErrorSuffix);
}

// Takes an optional sign, then "$" or "0x"/"0X" for hexadecimal, then digits only, with no blanks.
// "$FFFFFFFF" gives -1, "-0x1" gives -1, and "2147483648" gives nothing.
std::optional<std::int32_t> ParseProfileInt(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (text.size() - i >= 2 && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits, or an empty text, gives nothing.
    if (i == text.size()) {
        return std::nullopt;
    }
    // Decimal allows up to INT32_MAX, or its magnitude plus one when negative; hexadecimal allows
    // any 32-bit pattern.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * (hex ? 16u : 10u) + digit;
        // Checked after each digit, so value never exceeds limit * 16 + 15 and cannot overflow 64
        // bits.
        if (value > limit) {
            return std::nullopt;
        }
    }
    // Modular conversion: 0x80000008 becomes -2147483640, and -0x80000000 stays INT32_MIN.
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

} // namespace veldramor

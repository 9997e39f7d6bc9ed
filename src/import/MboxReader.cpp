// Mail archives in the mbox layout: messages separated by "From " lines, with ">From " quoting
// in the mboxo and mboxrd manners. Each message is parsed by GMime; its From address is the
// author, its display name the handle, In-Reply-To (else the last References entry) the parent,
// and its decoded plain-text parts the size. Without a usable From address the author comes from
// Sender:, Reply-To: or the envelope of the "From " line, each noted; a message with none is
// skipped. Mailman 2 ("pipermail") text archives are read the same way, their addresses written
// "user at example.org" read as "user@example.org".
#include "import/Dates.h"
#include "import/ImportSink.h"
#include "text/Ascii.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veldramor::import {

namespace {

constexpr size_t kMaxHeader = size_t{1} << 20;
constexpr size_t kMaxMessage = size_t{32} << 20;
// How much of an archive one thread reads at a time.
constexpr size_t kPieceBytes = size_t{2} << 20;

// The GMime objects of one message, released together.
template <typename T> struct GObjectPtr {
    T* p = nullptr;
    explicit GObjectPtr(T* q) : p(q) {}
    ~GObjectPtr() {
        if (p != nullptr) {
            g_object_unref(p);
        }
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
};

struct GFree {
    char* p;
    ~GFree() { g_free(p); }
};

struct BodySize {
    uint64_t bytes = 0;
};

void CountPart(GMimeObject* /*parent*/, GMimeObject* part, gpointer data) {
    if (!GMIME_IS_TEXT_PART(part)) {
        return;
    }
    GMimeContentType* type = g_mime_object_get_content_type(part);
    if (type != nullptr && !g_mime_content_type_is_type(type, "text", "plain")) {
        return;
    }
    if (g_mime_part_is_attachment(GMIME_PART(part))) {
        return;
    }
    GFree text{g_mime_text_part_get_text(GMIME_TEXT_PART(part))};
    if (text.p != nullptr) {
        static_cast<BodySize*>(data)->bytes += std::strlen(text.p);
    }
}

// The bytes of a message ID as every reading gives it: letters, digits and "+-_" in dot-atoms.
enum : uint8_t { kOther, kAtom, kDot, kAt };
constexpr std::array<uint8_t, 256> kIdByte = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool atom = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '_';
        t[static_cast<size_t>(c)] = atom ? kAtom : c == '.' ? kDot : c == '@' ? kAt : kOther;
    }
    return t;
}();

// Whether an ID is "local@domain" with each side a plain dot-atom of letters, digits and "+-_":
// one '@', and neither it nor a dot at either end or beside another. Up to 64 bytes (all but
// freak IDs), the places of the dots and the '@' are gathered in masks and checked at once,
// without a branch per byte; file is the text the ID may lie in, where the bytes after it are
// read along rather than copied.
bool PlainId(std::string_view id, std::string_view file) {
    const size_t n = id.size();
    if (n == 0) {
        return false;
    }
    if (n > 64) {
        uint8_t before = kAt; // each side starts as if after an '@'
        bool at = false;
        for (const char c : id) {
            const uint8_t kind = kIdByte[static_cast<unsigned char>(c)];
            if (kind == kOther || (kind != kAtom && before != kAtom) || (kind == kAt && at)) {
                return false;
            }
            at = at || kind == kAt;
            before = kind;
        }
        return at && before == kAtom;
    }
    uint64_t valid = 0, dots = 0, ats = 0;
#if defined(__SSE2__)
    const auto from = reinterpret_cast<uintptr_t>(id.data());
    const auto begin = reinterpret_cast<uintptr_t>(file.data());
    const char* bytes = id.data();
    alignas(16) char copy[64];
    if (from < begin || from - begin + 64 > file.size()) {
        std::memset(copy, 0, sizeof copy);
        std::memcpy(copy, id.data(), n);
        bytes = copy;
    }
    // Most IDs fit in two blocks of sixteen bytes.
    const int blocks = n <= 32 ? 2 : 4;
    for (int k = 0; k < blocks; ++k) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        auto within = [](__m128i v, char low, char high) {
            return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                                 _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
        };
        // ASCII letters are the bytes that fall in a-z once their case bit is set.
        const __m128i atom =
            _mm_or_si128(_mm_or_si128(within(_mm_or_si128(c, _mm_set1_epi8(0x20)), 'a', 'z'),
                                      within(c, '0', '9')),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('+')),
                                                   _mm_cmpeq_epi8(c, _mm_set1_epi8('-'))),
                                      _mm_cmpeq_epi8(c, _mm_set1_epi8('_'))));
        const __m128i dot = _mm_cmpeq_epi8(c, _mm_set1_epi8('.'));
        const __m128i at = _mm_cmpeq_epi8(c, _mm_set1_epi8('@'));
        auto bits = [k](__m128i v) {
            return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(v))} << (16 * k);
        };
        valid |= bits(_mm_or_si128(atom, _mm_or_si128(dot, at)));
        dots |= bits(dot);
        ats |= bits(at);
    }
#else
    static_cast<void>(file);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t kind = kIdByte[static_cast<unsigned char>(id[i])];
        valid |= uint64_t{kind != kOther} << i;
        dots |= uint64_t{kind == kDot} << i;
        ats |= uint64_t{kind == kAt} << i;
    }
#endif
    // Only the ID's own bytes count.
    const uint64_t all = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    ats &= all;
    const uint64_t special = (dots | ats) & all;
    const uint64_t ends = 1 | (uint64_t{1} << (n - 1));
    return (valid & all) == all && ats != 0 && (ats & (ats - 1)) == 0 && (special & ends) == 0 &&
           (special & (special >> 1)) == 0;
}

// The first (or last) message ID of a header value, without its angle brackets: a view into the
// value, or into buf when GMime had to read it. file is the text the value may lie in.
std::string_view MessageIdOf(std::string_view value, bool last, std::string& buf,
                             std::string_view file) {
    if (value.empty()) {
        return {};
    }
    // The common value, one "<local@domain>" of plain atoms, needs no parser.
    if (value.size() > 2 && value.front() == '<' && value.back() == '>') {
        const std::string_view inner = value.substr(1, value.size() - 2);
        if (PlainId(inner, file)) {
            return inner;
        }
    }
    buf.assign(value);
    GMimeReferences* refs = g_mime_references_parse(nullptr, buf.c_str());
    buf.clear();
    if (refs == nullptr) {
        return {};
    }
    const int n = g_mime_references_length(refs);
    if (n > 0) {
        const char* text = g_mime_references_get_message_id(refs, last ? n - 1 : 0);
        buf = text != nullptr ? text : "";
    }
    g_mime_references_free(refs);
    return buf;
}

std::string_view TrimSpace(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The name of a header field, matched at the start of a line without regard to the case of its
// letters, eight bytes at a step: each byte of the line is compared after the case bit is set
// where the name has a letter.
class HeaderName {
public:
    explicit constexpr HeaderName(std::string_view name) : size_(name.size()) {
        for (size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            lower_[i] = letter ? static_cast<char>(c | 0x20) : c;
            caseBit_[i] = letter ? char{0x20} : char{0};
        }
    }
    // Where the value starts when the line is this field ("Name", blanks, ':'), else 0.
    size_t ValueAt(std::string_view line) const {
        if (line.size() <= size_ || !StartsLine(line.data())) {
            return 0;
        }
        size_t at = size_;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        return at < line.size() && line[at] == ':' ? at + 1 : 0;
    }

private:
    // Whether the size_ bytes at line are the name; the last step overlaps the one before.
    bool StartsLine(const char* line) const {
        if (size_ < 8) {
            for (size_t i = 0; i < size_; ++i) {
                if ((line[i] | caseBit_[i]) != lower_[i]) {
                    return false;
                }
            }
            return true;
        }
        for (size_t at = 0;; at += 8) {
            at = std::min(at, size_ - 8);
            uint64_t text = 0, lower = 0, caseBit = 0;
            std::memcpy(&text, line + at, 8);
            std::memcpy(&lower, lower_.data() + at, 8);
            std::memcpy(&caseBit, caseBit_.data() + at, 8);
            if ((text | caseBit) != lower) {
                return false;
            }
            if (at + 8 == size_) {
                return true;
            }
        }
    }
    size_t size_;
    std::array<char, 32> lower_{};
    std::array<char, 32> caseBit_{};
};

// The value of one header field: a view into the message, or into the field's own text once a
// continuation line has been joined to it.
class FieldValue {
public:
    std::string_view Text() const { return text_; }
    void Clear() {
        text_ = std::string_view("", 0); // empty, but never a null pointer for memcpy and the like
        joined_ = false;
    }
    void Set(std::string_view text) {
        text_ = text;
        joined_ = false;
    }
    // Joins a continuation line, with one space between.
    void Join(std::string_view more) {
        if (!joined_) {
            own_.assign(text_);
            joined_ = true;
        }
        own_ += ' ';
        own_ += more;
        text_ = own_;
    }

private:
    std::string_view text_;
    std::string own_;
    bool joined_ = false;
};

// The header fields a message needs, unfolded. The views last while the message is read.
struct Fields {
    FieldValue from, messageId, inReplyTo, references, contentType, encoding, date;

    void Clear() {
        for (FieldValue* f :
             {&from, &messageId, &inReplyTo, &references, &contentType, &encoding, &date}) {
            f->Clear();
        }
    }
    // Reads one header line (without its newline); current is the field that a continuation
    // line extends, if any.
    void ReadLine(std::string_view line, FieldValue*& current) {
        if (line.empty()) {
            current = nullptr;
            return;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            if (current != nullptr) {
                current->Join(TrimSpace(line));
            }
            return;
        }
        current = nullptr;
        static constexpr HeaderName kFrom("From"), kMessageId("Message-ID"),
            kInReplyTo("In-Reply-To"), kReferences("References"), kContentType("Content-Type"),
            kEncoding("Content-Transfer-Encoding"), kDate("Date");
        FieldValue* field = nullptr;
        size_t value = 0;
        auto match = [&](const HeaderName& name, FieldValue& f) {
            value = name.ValueAt(line);
            field = &f;
            return value != 0;
        };
        // Dispatched on the first letter, so that most lines are compared with one name.
        switch (line.front() | 0x20) {
        case 'f':
            match(kFrom, from);
            break;
        case 'm':
            match(kMessageId, messageId);
            break;
        case 'i':
            match(kInReplyTo, inReplyTo);
            break;
        case 'r':
            match(kReferences, references);
            break;
        case 'c':
            if (!match(kContentType, contentType)) {
                match(kEncoding, encoding);
            }
            break;
        case 'd':
            match(kDate, date);
            break;
        default:
            return;
        }
        // The first occurrence of a field counts, unless it was empty.
        if (value != 0 && field->Text().empty()) {
            field->Set(TrimSpace(line.substr(value)));
            current = field;
        }
    }
};

bool StartsWithFrom(std::string_view text, size_t at) {
    return text.size() - at >= 5 && std::memcmp(text.data() + at, "From ", 5) == 0;
}

// Whether the "From " line at text[at] (after the first line) separates two messages, as mbox
// readers take it: after an empty line, and an envelope line, "From", a sender and a date with
// its time and year ("From ann@example.org Mon Jan  1 00:00:00 2024"). Any other "From " line
// is a line of the message, even unquoted.
bool IsSeparator(std::string_view text, size_t at) {
    if (!StartsWithFrom(text, at) || at < 2 || text[at - 1] != '\n') {
        return false;
    }
    if (text[at - 2] != '\n' && !(at >= 3 && text[at - 2] == '\r' && text[at - 3] == '\n')) {
        return false;
    }
    // Only the first bytes of the line are looked at: an envelope line is short.
    constexpr size_t kLook = 200;
    std::string_view line = text.substr(at + 5, kLook);
    line = line.substr(0, line.find('\n'));
    const size_t sender = line.find_first_not_of(' ');
    const size_t afterSender = line.find(' ', sender);
    if (sender == std::string_view::npos || afterSender == std::string_view::npos) {
        return false;
    }
    const std::string_view date = line.substr(afterSender);
    const auto digit = [&](size_t i) {
        return i < date.size() && date[i] >= '0' && date[i] <= '9';
    };
    bool time = false;
    bool year = false;
    for (size_t i = 0; i < date.size(); ++i) {
        time = time || (date[i] == ':' && i > 0 && digit(i - 1) && digit(i + 1) && digit(i + 2));
        year = year || ((i == 0 || !digit(i - 1)) && digit(i) && digit(i + 1) && digit(i + 2) &&
                        digit(i + 3) && !digit(i + 4));
    }
    return time && year;
}

// The line number of text[at], counted from 1: for errors only, as it reads the text before.
size_t LineAt(std::string_view text, size_t at) {
    return 1 + static_cast<size_t>(std::count(
                   text.begin(),
                   text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())), '\n'));
}

// The newlines of a text in order from a place on, 64 bytes at a time: the mask of a block's
// newlines is made once and its bits are taken one per line, as header lines are too short for a
// search per line to pay its start.
class Newlines {
public:
    Newlines(std::string_view text, size_t from) : text_(text), base_(from) { Load(); }
    // The next newline, or the end of the text when there is none.
    size_t Next() {
        while (mask_ == 0) {
            if (text_.size() - base_ <= 64) {
                base_ = text_.size();
                return base_;
            }
            base_ += 64;
            Load();
        }
        const size_t at = base_ + static_cast<size_t>(__builtin_ctzll(mask_));
        mask_ &= mask_ - 1;
        return at;
    }

private:
    void Load() {
        const char* p = text_.data() + base_;
        const size_t left = text_.size() - base_;
        mask_ = 0;
#if defined(__SSE2__)
        if (left >= 64) {
            const __m128i newline = _mm_set1_epi8('\n');
            for (int k = 0; k < 4; ++k) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
                mask_ |=
                    uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, newline)))}
                    << (16 * k);
            }
            return;
        }
#endif
        for (size_t i = 0; i < std::min<size_t>(left, 64); ++i) {
            mask_ |= uint64_t{p[i] == '\n'} << i;
        }
    }
    std::string_view text_;
    size_t base_;
    uint64_t mask_ = 0;
};

// The first newline at or after from that is followed by an 'F' or a '>', the first bytes of a
// "From " line and of a quoted one; or npos. Sixteen bytes at a step where the processor allows.
size_t NextMarkedNewline(std::string_view text, size_t from) {
    const char* p = text.data();
    const size_t n = text.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i f = _mm_set1_epi8('F');
    const __m128i quote = _mm_set1_epi8('>');
    for (; i + 17 <= n; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i hit =
            _mm_and_si128(_mm_cmpeq_epi8(here, newline),
                          _mm_or_si128(_mm_cmpeq_epi8(after, f), _mm_cmpeq_epi8(after, quote)));
        if (const int mask = _mm_movemask_epi8(hit); mask != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    while (i + 1 < n) {
        const void* nl = std::memchr(p + i, '\n', n - 1 - i);
        if (nl == nullptr) {
            break;
        }
        i = static_cast<size_t>(static_cast<const char*>(nl) - p);
        if (p[i + 1] == 'F' || p[i + 1] == '>') {
            return i;
        }
        ++i;
    }
    return std::string_view::npos;
}

// Whether the line at text[at] is ">...>From ".
bool QuotedFrom(std::string_view text, size_t at) {
    size_t p = at;
    while (p < text.size() && text[p] == '>') {
        ++p;
    }
    return p > at && text.substr(p, 5) == "From ";
}

// Where one message lies in the text, as one pass over its lines finds it.
struct Span {
    size_t start = 0;                     // its first byte, after its "From " line
    size_t next = 0;                      // the next "From " line, or the end of the text
    size_t body = std::string_view::npos; // where its body starts; npos when no blank line
                                          // ends its header
    size_t quoted = 0;                    // quoted "From " lines in its body
    bool headerTooLarge = false;          // a header line starts past the header's limit
};

// Finds the message after the "From " line at pos and reads its header fields, in one pass over
// its bytes: the header line by line, the body only where a line may start with "From " or a
// quoted "From ".
Span ScanMessage(std::string_view text, size_t pos, Fields& fields) {
    Span s;
    const size_t n = text.size();
    Newlines newlines(text, pos);
    s.start = std::min(newlines.Next() + 1, n);
    fields.Clear();
    FieldValue* current = nullptr;
    // A blank line ends the header when a line of the message follows it.
    bool blank = false;
    size_t p = s.start;
    while (true) {
        if (p >= n || IsSeparator(text, p)) {
            s.next = std::min(p, n);
            return s;
        }
        if (blank) {
            s.body = p;
            s.quoted = QuotedFrom(text, p) ? 1 : 0;
            break;
        }
        if (p - s.start > kMaxHeader + 1) {
            s.headerTooLarge = true;
            break;
        }
        const size_t e = newlines.Next();
        const std::string_view line = text.substr(p, e - p);
        if (p > s.start && e < n && (line.empty() || line == "\r")) {
            blank = true;
        } else {
            fields.ReadLine(line, current);
        }
        p = e + 1;
    }
    for (size_t i = p;; ++i) {
        i = NextMarkedNewline(text, i);
        if (i == std::string_view::npos) {
            s.next = n;
            return s;
        }
        if (IsSeparator(text, i + 1)) {
            s.next = i + 1;
            return s;
        }
        if (text[i + 1] == '>' && QuotedFrom(text, i + 1)) {
            ++s.quoted;
        }
    }
}

// The message with one '>' taken from every quoted "From " line (mboxrd; for mboxo, where only
// ">From " lines are quoted, this is the same reading).
void Unquote(std::string_view message, std::string& out) {
    out.clear();
    out.reserve(message.size());
    size_t pos = 0;
    while (pos < message.size()) {
        size_t end = message.find('\n', pos);
        end = end == std::string_view::npos ? message.size() : end + 1;
        if (QuotedFrom(message, pos)) {
            out.append(message.substr(pos + 1, end - pos - 1));
        } else {
            out.append(message.substr(pos, end - pos));
        }
        pos = end;
    }
}

// How a body is measured. Plain text (text/plain, the default, in UTF-8 or US-ASCII) is measured
// as it stands or after GMime's transfer decoding of the body alone; every other body is parsed
// whole by GMime, which decodes its parts and character sets.
enum class BodyKind { Raw, Base64, Quoted, Full };

// Content types repeat, so each is parsed once.
class BodyKinds {
public:
    BodyKind Of(const Fields& f) {
        const std::string_view encoding = f.encoding.Text();
        BodyKind kind = BodyKind::Full;
        if (encoding.empty() || AsciiEqualFold(encoding, "7bit") ||
            AsciiEqualFold(encoding, "8bit") || AsciiEqualFold(encoding, "binary")) {
            kind = BodyKind::Raw;
        } else if (AsciiEqualFold(encoding, "base64")) {
            kind = BodyKind::Base64;
        } else if (AsciiEqualFold(encoding, "quoted-printable")) {
            kind = BodyKind::Quoted;
        }
        return kind != BodyKind::Full && PlainText(f.contentType.Text()) ? kind : BodyKind::Full;
    }

private:
    bool PlainText(std::string_view contentType) {
        if (contentType.empty()) {
            return true;
        }
        // Most messages of a list have the type of the one before.
        if (!lastType_.empty() && lastType_ == contentType) {
            return lastPlain_;
        }
        lastType_.assign(contentType);
        if (const bool* known = types_.Find(contentType)) {
            lastPlain_ = *known;
            return *known;
        }
        bool plain = false;
        if (GMimeContentType* type = g_mime_content_type_parse(nullptr, lastType_.c_str())) {
            const char* charset = g_mime_content_type_get_parameter(type, "charset");
            const std::string cs = AsciiLowered(charset != nullptr ? charset : "us-ascii");
            plain = g_mime_content_type_is_type(type, "text", "plain") &&
                    (cs == "utf-8" || cs == "us-ascii" || cs == "utf8");
            g_object_unref(type);
        }
        if (types_.Size() < 4096) {
            types_.Insert(contentType, plain);
        }
        lastPlain_ = plain;
        return plain;
    }
    TextMap<bool> types_;
    std::string lastType_; // the type last looked up, and whether it is plain text
    bool lastPlain_ = false;
};

// The size of a body after GMime's transfer decoding alone.
uint64_t TransferDecodedSize(std::string_view body, GMimeContentEncoding encoding,
                             std::string& out) {
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, encoding);
    const size_t room = g_mime_encoding_outlen(&state, body.size()) + 16;
    if (out.size() < room) {
        out.resize(room);
    }
    return g_mime_encoding_flush(&state, body.data(), body.size(), out.data());
}

// Identity and handle of a From field; lists repeat their senders, so each field is parsed once.
class Senders {
public:
    explicit Senders(bool hidden) : hidden_(hidden) {}
    struct Sender {
        std::string field;  // the From field
        std::string author; // empty when the field names no mailbox
        std::string handle;
        // The name holds an encoded word that is malformed (kept as it stands), or in a
        // charset not known (read as Latin-1).
        bool rawWord = false;
        bool latin1 = false;
        // The author's number in the batch of that serial, so that a batch numbers each
        // sender once.
        uint64_t batch = 0;
        int32_t number = 0;
    };
    // The sender of a field; the reference lasts until the next call.
    Sender& Find(std::string_view from) {
        // A sender seen before is mostly found by a look at one slot, without hashing the field.
        Sender*& recent = recent_[QuickMark(from) & (recent_.size() - 1)];
        if (recent != nullptr && recent->field == from) {
            return *recent;
        }
        if (std::unique_ptr<Sender>* known = senders_.Find(from)) {
            recent = known->get();
            return *recent;
        }
        auto sender = std::make_unique<Sender>();
        sender->field.assign(from);
        std::string parsed = hidden_ ? Dehidden(from) : std::string(from);
        if (parsed.find("=?") != std::string::npos) {
            CheckEncodedWords(parsed, *sender);
        }
        if (InternetAddressList* list = internet_address_list_parse(nullptr, parsed.c_str())) {
            const int count = internet_address_list_length(list);
            for (int i = 0; i < count && sender->author.empty(); ++i) {
                InternetAddress* a = internet_address_list_get_address(list, i);
                if (!INTERNET_ADDRESS_IS_MAILBOX(a)) {
                    continue;
                }
                const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
                if (addr == nullptr || *addr == '\0') {
                    continue;
                }
                GFree folded{g_utf8_casefold(addr, -1)};
                sender->author = folded.p != nullptr ? folded.p : addr;
                const char* name = internet_address_get_name(a);
                sender->handle = name != nullptr ? name : "";
                if (sender->handle.empty()) {
                    const std::string_view whole(addr);
                    sender->handle = whole.substr(0, whole.find('@'));
                }
            }
            g_object_unref(list);
        }
        if (senders_.Size() >= 65536) {
            last_ = std::move(*sender);
            return last_;
        }
        recent = senders_.Insert(from, std::move(sender)).get();
        return *recent;
    }

private:
    // A pipermail address "user at example.org (Full Name)" as "user@example.org (Full Name)":
    // the first " at " before a comment or inside the angle brackets.
    static std::string Dehidden(std::string_view from) {
        std::string out(from);
        const size_t open = out.find('<');
        const size_t begin = open == std::string::npos ? 0 : open;
        const size_t end = open == std::string::npos ? out.find('(') : out.find('>', open);
        const size_t at = out.find(" at ", begin);
        if (at != std::string::npos && (end == std::string::npos || at < end)) {
            out.replace(at, 4, "@");
        }
        return out;
    }
    // Looks at the encoded words of a field ("=?charset?B|Q?text?="): one that is malformed is
    // kept as it stands by GMime, and counted; the charset of one that no converter knows is
    // replaced by Latin-1, so that its bytes read as Latin-1 rather than as "?".
    void CheckEncodedWords(std::string& field, Sender& sender) {
        for (size_t at = field.find("=?"); at != std::string::npos; at = field.find("=?", at)) {
            const size_t cs = at + 2;
            const size_t q1 = field.find('?', cs);
            const bool wellFormed = q1 != std::string::npos && q1 > cs && q1 + 2 < field.size() &&
                                    std::strchr("BbQq", field[q1 + 1]) != nullptr &&
                                    field[q1 + 2] == '?' && field.find_first_of(" \t\r\n", cs) > q1;
            const size_t end = wellFormed ? field.find("?=", q1 + 3) : std::string::npos;
            if (end == std::string::npos || field.find_first_of(" \t\r\n", q1 + 3) < end) {
                sender.rawWord = true;
                at = cs;
                continue;
            }
            std::string charset = field.substr(cs, q1 - cs);
            charset = charset.substr(0, charset.find('*')); // RFC 2231 language
            if (!KnownCharset(charset)) {
                sender.latin1 = true;
                field.replace(cs, q1 - cs, "iso-8859-1");
                at = cs + 10 + (end - q1) + 2;
                continue;
            }
            at = end + 2;
        }
    }
    bool KnownCharset(const std::string& charset) {
        if (const bool* known = charsets_.Find(charset)) {
            return *known;
        }
        // By the system's converter under GMime's name for the charset: GMime's own opening
        // falls back to the locale's charset for a name it does not know.
        const iconv_t cd = iconv_open("UTF-8", g_mime_charset_iconv_name(charset.c_str()));
        const bool known = cd != reinterpret_cast<iconv_t>(-1);
        if (known) {
            iconv_close(cd);
        }
        if (charsets_.Size() < 256) {
            charsets_.Insert(charset, known);
        }
        return known;
    }
    // A cheap mark of a field from its length and three of its eight-byte words (the start, the
    // middle and the end before the domain's last bytes), which differ between the senders of a
    // list; fields that share a mark only miss the shortcut.
    static uint64_t QuickMark(std::string_view s) {
        const size_t n = s.size();
        uint64_t a = 0, b = 0, c = 0;
        if (n == 0) {
            return 0;
        }
        if (n >= 16) {
            std::memcpy(&a, s.data(), 8);
            std::memcpy(&b, s.data() + n / 2 - 4, 8);
            std::memcpy(&c, s.data() + n - 16, 8);
        } else {
            std::memcpy(&a, s.data(), std::min<size_t>(n, 8));
            std::memcpy(&b, s.data() + n - std::min<size_t>(n, 8), std::min<size_t>(n, 8));
        }
        const uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^
                           (c * 0x165667B19E3779F9ull) ^ n;
        return h ^ (h >> 29) ^ (h >> 47);
    }
    TextMap<std::unique_ptr<Sender>> senders_;
    std::array<Sender*, 1024> recent_{};
    Sender last_;
    TextMap<bool> charsets_;
    bool hidden_;
};

// The size of the decoded plain-text parts of a whole message, through GMime; false when GMime
// reads no message in it.
bool DecodedBodySize(std::string_view raw, std::string& buf, uint64_t& bytes) {
    Unquote(raw, buf);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(buf.data(), buf.size()));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    g_mime_parser_set_format(parser.p, GMIME_FORMAT_MESSAGE);
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
    if (message.p == nullptr) {
        return false;
    }
    BodySize size;
    g_mime_message_foreach(message.p, CountPart, &size);
    bytes = size.bytes;
    return true;
}

// The value of the first header field of that name with a value, unfolded; empty when none.
std::string HeaderField(std::string_view header, const HeaderName& name) {
    std::string value;
    bool in = false;
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find('\n', pos);
        end = end == std::string_view::npos ? header.size() : end;
        const std::string_view line = header.substr(pos, end - pos);
        pos = end + 1;
        if (in && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            value += ' ';
            value += TrimSpace(line);
            continue;
        }
        if (in && !TrimSpace(value).empty()) {
            break;
        }
        in = false;
        if (const size_t at = name.ValueAt(line); at != 0) {
            value.assign(TrimSpace(line.substr(at)));
            in = true;
        }
    }
    return std::string(TrimSpace(value));
}

// The envelope sender of the "From " line at text[pos], as a field the senders read; in a
// pipermail archive "user at example.org" for its three words.
std::string EnvelopeSender(std::string_view text, size_t pos, bool hidden) {
    std::string_view line = text.substr(pos + 5, 400);
    line = line.substr(0, line.find('\n'));
    std::vector<std::string_view> words;
    for (size_t at = 0; at < line.size() && words.size() < 3;) {
        const size_t begin = line.find_first_not_of(" \t\r", at);
        if (begin == std::string_view::npos) {
            break;
        }
        const size_t end = std::min(line.find_first_of(" \t\r", begin), line.size());
        words.push_back(line.substr(begin, end - begin));
        at = end;
    }
    // "From  Mon Jan  1 ...": no sender, the date right after "From".
    static constexpr std::string_view kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    if (words.empty() ||
        (words.size() >= 2 && words[1].size() == 3 &&
         std::find(std::begin(kDays), std::end(kDays), words[0]) != std::end(kDays))) {
        return {};
    }
    if (hidden && words.size() == 3 && words[1] == "at") {
        return std::string(words[0]) + "@" + std::string(words[2]);
    }
    return std::string(words[0]);
}

// The date of the "From " line at text[pos] (asctime style, taken as UTC), after its sender.
std::optional<int64_t> EnvelopeDate(std::string_view text, size_t pos, bool hidden) {
    std::string_view line = text.substr(pos + 5, 400);
    line = line.substr(0, line.find('\n'));
    if (EnvelopeSender(text, pos, hidden).empty()) {
        return ParseMailDate(line);
    }
    // Past the sender's words: one, or "user at example.org" in a pipermail archive.
    std::vector<std::string_view> words;
    size_t end = 0;
    std::array<size_t, 3> ends{};
    while (end < line.size() && words.size() < 3) {
        const size_t begin = line.find_first_not_of(" \t\r", end);
        if (begin == std::string_view::npos) {
            break;
        }
        end = std::min(line.find_first_of(" \t\r", begin), line.size());
        ends[words.size()] = end;
        words.push_back(line.substr(begin, end - begin));
    }
    const bool threeWords = hidden && words.size() == 3 && words[1] == "at";
    return ParseMailDate(line.substr(ends[threeWords ? 2 : 0]));
}

struct Reader {
    explicit Reader(bool hiddenAddresses) : senders(hiddenAddresses), hidden(hiddenAddresses) {}
    BodyKinds bodies;
    std::string decoded;
    Senders senders;
    std::string buf;
    Fields fields;
    std::string keyBuf, parentBuf;
    bool hidden;
    size_t firstLine = 1; // the number of the text's first line in its input

    // Reads the message after the "From " line at pos, number index, into the sink; returns
    // where the next "From " line starts (or the end of the text). An error names the line of
    // the message's "From " line as well.
    template <typename Out>
    size_t Take(std::string_view text, size_t pos, size_t index, Out& sink) {
        try {
            return TakeMessage(text, pos, index, sink);
        } catch (const ImportError& e) {
            throw ImportError("line " + std::to_string(LineAt(text, pos) + firstLine - 1) + ", " +
                              e.what());
        }
    }

    template <typename Out>
    size_t TakeMessage(std::string_view text, size_t pos, size_t index, Out& sink) {
        const Place where{"message", index};
        const Span span = ScanMessage(text, pos, fields);
        std::string_view raw = text.substr(span.start, span.next - span.start);
        if (raw.size() > kMaxMessage) {
            NoteIssue(sink, ImportIssue::TooLarge, where, pos, "larger than 32 MiB");
            return span.next;
        }
        // The blank line before the next "From " line belongs to the archive, not the message.
        if (!raw.empty() && raw.back() == '\n') {
            raw.remove_suffix(1);
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
            }
        }
        if (span.headerTooLarge ||
            (span.body == std::string_view::npos && raw.size() > kMaxHeader)) {
            NoteIssue(sink, ImportIssue::TooLarge, where, pos, "its header is larger than 1 MiB");
            return span.next;
        }
        std::string_view body;
        if (span.body != std::string_view::npos) {
            body = raw.substr(std::min(span.body - span.start, raw.size()));
        }
        Senders::Sender* found = &senders.Find(fields.from.Text());
        if (found->author.empty()) {
            found = Fallback(text, pos, span, raw, where, sink);
            if (found == nullptr) {
                return span.next;
            }
        }
        Senders::Sender& sender = *found;
        if (sender.rawWord || sender.latin1) {
            // A name's decoding, once per message of its sender.
            if (sender.rawWord) {
                NoteIssue(sink, ImportIssue::RawEncodedWord, where, pos,
                          "a malformed encoded word in " + sender.field);
            }
            if (sender.latin1) {
                NoteIssue(sink, ImportIssue::UnknownCharset, where, pos,
                          "an unknown charset in " + sender.field);
            }
        }
        const std::string_view key = MessageIdOf(fields.messageId.Text(), false, keyBuf, text);
        std::string_view parent = MessageIdOf(fields.inReplyTo.Text(), false, parentBuf, text);
        if (parent.empty()) {
            parent = MessageIdOf(fields.references.Text(), true, parentBuf, text);
        }
        Message m;
        m.Key = key;
        m.Author = sender.author;
        m.Handle = sender.handle;
        std::optional<int64_t> time = ParseMailDate(fields.date.Text());
        if (!time) {
            time = EnvelopeDate(text, pos, hidden);
        }
        if (time) {
            m.Time = *time;
        } else {
            NoteIssue(sink, ImportIssue::NoDate, where, pos,
                      fields.date.Text().empty()
                          ? "no Date: field, and no date on the separator line"
                          : "an unreadable date: " + std::string(fields.date.Text().substr(0, 80)));
        }
        m.HasParent = !parent.empty();
        m.Parent = parent;
        switch (bodies.Of(fields)) {
        case BodyKind::Raw:
            // One quote of each quoted "From " line is the archive's, not the text's.
            m.Size = body.size() - span.quoted;
            break;
        case BodyKind::Base64:
            m.Size = TransferDecodedSize(body, GMIME_CONTENT_ENCODING_BASE64, decoded);
            break;
        case BodyKind::Quoted:
            Unquote(body, buf);
            m.Size = TransferDecodedSize(buf, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE, decoded);
            break;
        case BodyKind::Full:
            if (!DecodedBodySize(raw, buf, m.Size)) {
                NoteIssue(sink, ImportIssue::NotAMessage, where, pos, "not a mail message");
                return span.next;
            }
            break;
        }
        if constexpr (std::is_same_v<Out, MessageBatch>) {
            if (sender.batch != sink.Serial()) {
                sender.number = sink.AuthorNumber(sender.author, sender.handle);
                sender.batch = sink.Serial();
            }
            sink.Add(m, sender.number);
        } else {
            sink.Add(m, where);
        }
        return span.next;
    }

    // The sender of a message without a usable From: field: Sender:, Reply-To:, then the
    // envelope of its "From " line, noted; or null when none names one, the message skipped.
    template <typename Out>
    Senders::Sender* Fallback(std::string_view text, size_t pos, const Span& span,
                              std::string_view raw, const Place& where, Out& sink) {
        if (StrictSink(sink)) {
            NoteIssue(sink, ImportIssue::NoSender, where, pos, "no From address");
        }
        const std::string_view header =
            span.body == std::string_view::npos
                ? raw
                : raw.substr(0, std::min(span.body - span.start, raw.size()));
        static constexpr HeaderName kSender("Sender"), kReplyTo("Reply-To");
        const struct {
            ImportIssue issue;
            std::string field;
            const char* why;
        } tries[] = {
            {ImportIssue::SenderField, HeaderField(header, kSender),
             "no From address: the sender taken from Sender:"},
            {ImportIssue::ReplyTo, HeaderField(header, kReplyTo),
             "no From address: the sender taken from Reply-To:"},
            {ImportIssue::Separator, EnvelopeSender(text, pos, hidden),
             "no From address: the sender taken from the separator line"},
        };
        for (const auto& t : tries) {
            if (t.field.empty()) {
                continue;
            }
            Senders::Sender& s = senders.Find(t.field);
            if (!s.author.empty()) {
                NoteIssue(sink, t.issue, where, pos, t.why);
                return &s;
            }
        }
        NoteIssue(sink, ImportIssue::NoSender, where, pos,
                  "no From address, nor Sender:, Reply-To: or a sender on the separator line");
        return nullptr;
    }
};

// Reads the messages from the "From " line at pos to the end, the first being number index + 1.
void ReadFrom(MappedFile& file, MessageSink& sink, size_t pos, size_t index, bool hidden) {
    const std::string_view text = file.Text();
    Reader reader(hidden);
    reader.firstLine = file.Start().Line;
    while (pos < text.size()) {
        pos = reader.Take(text, pos, ++index, sink);
        file.Release(pos);
        if (!sink.Continue(pos)) {
            return;
        }
    }
}

} // namespace

size_t MboxLastSeparator(std::string_view text, size_t from) {
    for (size_t at = text.rfind("\nFrom "); at != std::string_view::npos && at > 0 && at >= from;
         at = text.rfind("\nFrom ", at - 1)) {
        // Only a separator whose whole line is there tells what it is.
        if (text.find('\n', at + 1) != std::string_view::npos && IsSeparator(text, at + 1)) {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

void ReadMbox(MappedFile& file, MessageSink& sink, int threads, size_t pieceBytes,
              bool hiddenAddresses) {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    const std::string_view text = file.Text();
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return; // no message at all
    }
    if (text.substr(0, 5) != "From ") {
        throw ImportError("line 1: an mbox file starts with a \"From \" line");
    }
    // Every separating "From " line starts a message, so the pieces are cut there.
    std::vector<Piece> pieces;
    if (threads > 1) {
        pieceBytes = pieceBytes > 0 ? pieceBytes : kPieceBytes;
        size_t begin = 0;
        while (begin < text.size()) {
            size_t end = text.size();
            if (text.size() - begin > pieceBytes) {
                end = text.find("\nFrom ", begin + pieceBytes - 1);
                while (end != std::string_view::npos && !IsSeparator(text, end + 1)) {
                    end = text.find("\nFrom ", end + 1);
                }
                end = end == std::string_view::npos ? text.size() : end + 1;
            }
            pieces.push_back({begin, end});
            // Where the file is held in large blocks, one look maps a whole block of it: let
            // each go before the next, or the cutting would map all of a large file at once.
            file.ReleaseFrom(begin);
            begin = end;
        }
    }
    if (pieces.size() < 2) {
        ReadFrom(file, sink, 0, file.Start().Messages, hiddenAddresses);
        return;
    }
    auto makeReader = [text, hiddenAddresses, firstLine = file.Start().Line]() -> PieceReader {
        auto reader = std::make_shared<Reader>(hiddenAddresses);
        reader->firstLine = firstLine;
        return [text, reader](const Piece& piece, MessageBatch& batch) {
            size_t index = 0;
            for (size_t pos = piece.begin; pos < piece.end;) {
                pos = reader->Take(text, pos, ++index, batch);
            }
            return true;
        };
    };
    size_t messages = file.Start().Messages;
    const size_t done = ReadPieces(pieces, threads, makeReader, file, sink, "message", messages);
    // A piece with an error is read again here, so that the error names its message.
    if (done < pieces.size() && !sink.Aborted()) {
        ReadFrom(file, sink, pieces[done].begin, messages, hiddenAddresses);
    }
}

bool PipermailSeparator(std::string_view text) {
    if (text.substr(0, 5) != "From ") {
        return false;
    }
    std::string_view line = text.substr(5, 400);
    line = line.substr(0, line.find('\n'));
    std::vector<std::string_view> words;
    for (size_t at = 0; at < line.size() && words.size() < 5;) {
        const size_t begin = line.find_first_not_of(" \t\r", at);
        if (begin == std::string_view::npos) {
            break;
        }
        const size_t end = std::min(line.find_first_of(" \t\r", begin), line.size());
        words.push_back(line.substr(begin, end - begin));
        at = end;
    }
    // "user at example.org  Mon Jan  1 00:00:00 2024": a user without '@', "at", a domain, and
    // the date after them.
    return words.size() == 5 && words[1] == "at" && words[0].find('@') == std::string_view::npos &&
           words[2].find('@') == std::string_view::npos;
}

} // namespace veldramor::import

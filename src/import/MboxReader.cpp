// Mail archives in the mbox layout: messages separated by "From " lines, with ">From " quoting
// in the mboxo and mboxrd manners. Each message is parsed by GMime; its From address is the
// author, its display name the handle, In-Reply-To (else the last References entry) the parent,
// and its decoded plain-text parts the size.
#include "import/ImportSink.h"

#include <gmime/gmime.h>

#include <cstring>
#include <memory>
#include <mutex>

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

// Whether the line at text[at] is ">...>From ".
bool QuotedFrom(std::string_view text, size_t at) {
    size_t p = at;
    while (p < text.size() && text[p] == '>') {
        ++p;
    }
    return p > at && text.substr(p, 5) == "From ";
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

// Whether a side of an ID is a plain dot-atom of letters, digits and "+-_", which every
// reading gives as it stands.
bool PlainAtom(std::string_view s) {
    if (s.empty() || s.front() == '.' || s.back() == '.') {
        return false;
    }
    char before = 0;
    for (const char c : s) {
        if (!(g_ascii_isalnum(c) || c == '+' || c == '-' || c == '_' || c == '.') ||
            (c == '.' && before == '.')) {
            return false;
        }
        before = c;
    }
    return true;
}

// The first (or last) message ID of a header value, without its angle brackets: a view into the
// value, or into buf when GMime had to read it.
std::string_view MessageIdOf(const std::string& value, bool last, std::string& buf) {
    if (value.empty()) {
        return {};
    }
    // The common value, one "<local@domain>" of plain atoms, needs no parser.
    if (value.size() > 2 && value.front() == '<' && value.back() == '>') {
        const std::string_view inner = std::string_view(value).substr(1, value.size() - 2);
        const size_t at = inner.find('@');
        if (at != std::string_view::npos && PlainAtom(inner.substr(0, at)) &&
            PlainAtom(inner.substr(at + 1))) {
            return inner;
        }
    }
    GMimeReferences* refs = g_mime_references_parse(nullptr, value.c_str());
    if (refs == nullptr) {
        return {};
    }
    buf.clear();
    const int n = g_mime_references_length(refs);
    if (n > 0) {
        const char* text = g_mime_references_get_message_id(refs, last ? n - 1 : 0);
        buf = text != nullptr ? text : "";
    }
    g_mime_references_free(refs);
    return buf;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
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

// The header fields a message needs, unfolded, from its header block.
struct Fields {
    std::string from, messageId, inReplyTo, references, contentType, encoding;
};

// The first place at or after from where the text holds what (whose first byte is looked for by
// memchr, so the rare first byte of a marker makes the search fast), or npos.
size_t FindText(std::string_view text, size_t from, std::string_view what) {
    while (from + what.size() <= text.size()) {
        const void* hit = std::memchr(text.data() + from, what.front(), text.size() - from);
        if (hit == nullptr) {
            break;
        }
        const auto at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
        if (text.substr(at, what.size()) == what) {
            return at;
        }
        from = at + 1;
    }
    return std::string_view::npos;
}

// Reads the fields of the header at the start of a message and returns where the blank line
// that ends it starts (its first newline), or npos when there is none.
size_t ReadHeader(std::string_view raw, Fields& f, const Place& where) {
    static const struct {
        std::string_view name;
        std::string Fields::*field;
    } kWanted[] = {{"From", &Fields::from},
                   {"Message-ID", &Fields::messageId},
                   {"In-Reply-To", &Fields::inReplyTo},
                   {"References", &Fields::references},
                   {"Content-Type", &Fields::contentType},
                   {"Content-Transfer-Encoding", &Fields::encoding}};
    for (std::string* field :
         {&f.from, &f.messageId, &f.inReplyTo, &f.references, &f.contentType, &f.encoding}) {
        field->clear();
    }
    std::string* current = nullptr;
    size_t pos = 0;
    while (pos < raw.size()) {
        if (pos > kMaxHeader + 1) {
            throw ImportError(where + ": its header is larger than 1 MiB");
        }
        const void* nl = std::memchr(raw.data() + pos, '\n', raw.size() - pos);
        const size_t end = nl == nullptr
                               ? raw.size()
                               : static_cast<size_t>(static_cast<const char*>(nl) - raw.data());
        const std::string_view line = raw.substr(pos, end - pos);
        if (pos > 0 && nl != nullptr && (line.empty() || line == "\r")) {
            return pos - 1;
        }
        pos = end + 1;
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            if (current != nullptr) {
                *current += ' ';
                *current += TrimSpace(line);
            }
            continue;
        }
        current = nullptr;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = TrimSpace(line.substr(0, colon));
        for (const auto& w : kWanted) {
            if (SameName(name, w.name) && (f.*w.field).empty()) {
                current = &(f.*w.field);
                *current = TrimSpace(line.substr(colon + 1));
                break;
            }
        }
    }
    if (raw.size() > kMaxHeader) {
        throw ImportError(where + ": its header is larger than 1 MiB");
    }
    return std::string_view::npos;
}

// How a body is measured. Plain text (text/plain, the default, in UTF-8 or US-ASCII) is measured
// as it stands or after GMime's transfer decoding of the body alone; every other body is parsed
// whole by GMime, which decodes its parts and character sets.
enum class BodyKind { Raw, Base64, Quoted, Full };

// Content types repeat, so each is parsed once.
class BodyKinds {
public:
    BodyKind Of(const Fields& f) {
        const std::string& encoding = f.encoding;
        BodyKind kind = BodyKind::Full;
        if (encoding.empty() || SameName(encoding, "7bit") || SameName(encoding, "8bit") ||
            SameName(encoding, "binary")) {
            kind = BodyKind::Raw;
        } else if (SameName(encoding, "base64")) {
            kind = BodyKind::Base64;
        } else if (SameName(encoding, "quoted-printable")) {
            kind = BodyKind::Quoted;
        }
        return kind != BodyKind::Full && PlainText(f.contentType) ? kind : BodyKind::Full;
    }

private:
    bool PlainText(const std::string& contentType) {
        if (contentType.empty()) {
            return true;
        }
        // Most messages of a list have the type of the one before.
        if (!lastType_.empty() && lastType_ == contentType) {
            return lastPlain_;
        }
        if (const bool* known = types_.Find(contentType)) {
            lastType_ = contentType;
            lastPlain_ = *known;
            return *known;
        }
        bool plain = false;
        if (GMimeContentType* type = g_mime_content_type_parse(nullptr, contentType.c_str())) {
            const char* charset = g_mime_content_type_get_parameter(type, "charset");
            const std::string cs = Lower(charset != nullptr ? charset : "us-ascii");
            plain = g_mime_content_type_is_type(type, "text", "plain") &&
                    (cs == "utf-8" || cs == "us-ascii" || cs == "utf8");
            g_object_unref(type);
        }
        if (types_.Size() < 4096) {
            types_.Insert(contentType, plain);
        }
        return plain;
    }
    static std::string Lower(std::string_view s) {
        std::string out(s);
        for (char& c : out) {
            c = AsciiLower(c);
        }
        return out;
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
    out.resize(g_mime_encoding_outlen(&state, body.size()) + 16);
    return g_mime_encoding_flush(&state, body.data(), body.size(), out.data());
}

// Identity and handle of a From field; lists repeat their senders, so each field is parsed once.
class Senders {
public:
    struct Sender {
        std::string author; // empty when the field names no mailbox
        std::string handle;
    };
    // The sender of a field; the reference lasts until the next call.
    const Sender& Find(const std::string& from) {
        if (Sender* known = senders_.Find(from)) {
            return *known;
        }
        Sender sender;
        if (InternetAddressList* list = internet_address_list_parse(nullptr, from.c_str())) {
            const int count = internet_address_list_length(list);
            for (int i = 0; i < count && sender.author.empty(); ++i) {
                InternetAddress* a = internet_address_list_get_address(list, i);
                if (!INTERNET_ADDRESS_IS_MAILBOX(a)) {
                    continue;
                }
                const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
                if (addr == nullptr || *addr == '\0') {
                    continue;
                }
                GFree folded{g_utf8_casefold(addr, -1)};
                sender.author = folded.p != nullptr ? folded.p : addr;
                const char* name = internet_address_get_name(a);
                sender.handle = name != nullptr ? name : "";
                if (sender.handle.empty()) {
                    const std::string_view whole(addr);
                    sender.handle = whole.substr(0, whole.find('@'));
                }
            }
            g_object_unref(list);
        }
        if (senders_.Size() >= 65536) {
            last_ = std::move(sender);
            return last_;
        }
        return senders_.Insert(from, std::move(sender));
    }

private:
    TextMap<Sender> senders_;
    Sender last_;
};

// The size of the decoded plain-text parts of a whole message, through GMime.
uint64_t DecodedBodySize(std::string_view raw, std::string& buf, const Place& where) {
    Unquote(raw, buf);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(buf.data(), buf.size()));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    g_mime_parser_set_format(parser.p, GMIME_FORMAT_MESSAGE);
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
    if (message.p == nullptr) {
        throw ImportError(where + ": not a mail message");
    }
    BodySize size;
    g_mime_message_foreach(message.p, CountPart, &size);
    return size.bytes;
}

// The size of a body that needs no decoding: its bytes less one quote of each quoted "From "
// line.
uint64_t PlainBodySize(std::string_view body) {
    uint64_t size = body.size();
    // Each "From " preceded by quotes that start a line.
    for (size_t at = FindText(body, 0, "From "); at != std::string_view::npos;
         at = FindText(body, at + 1, "From ")) {
        size_t p = at;
        while (p > 0 && body[p - 1] == '>') {
            --p;
        }
        if (p < at && (p == 0 || body[p - 1] == '\n')) {
            --size;
        }
    }
    return size;
}

struct Reader {
    BodyKinds bodies;
    std::string decoded;
    Senders senders;
    std::string buf;
    Fields fields;
    std::string keyBuf, parentBuf;

    template <typename Out> void Take(std::string_view raw, size_t index, Out& sink) {
        const Place where{"message", index};
        if (raw.size() > kMaxMessage) {
            throw ImportError(where + ": larger than 32 MiB");
        }
        // The blank line before the next "From " line belongs to the archive, not the message.
        if (!raw.empty() && raw.back() == '\n') {
            raw.remove_suffix(1);
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
            }
        }
        size_t headerEnd = ReadHeader(raw, fields, where);
        std::string_view body;
        if (headerEnd == std::string_view::npos) {
            headerEnd = raw.size();
        } else {
            const size_t blank = raw[headerEnd + 1] == '\r' ? 3 : 2;
            body = raw.substr(headerEnd + blank);
        }
        const Senders::Sender& sender = senders.Find(fields.from);
        if (sender.author.empty()) {
            throw ImportError(where + ": no From address");
        }
        const std::string_view key = MessageIdOf(fields.messageId, false, keyBuf);
        std::string_view parent = MessageIdOf(fields.inReplyTo, false, parentBuf);
        if (parent.empty()) {
            parent = MessageIdOf(fields.references, true, parentBuf);
        }
        Message m;
        m.Key = key;
        m.Author = sender.author;
        m.Handle = sender.handle;
        m.HasParent = !parent.empty();
        m.Parent = parent;
        switch (bodies.Of(fields)) {
        case BodyKind::Raw:
            m.Size = PlainBodySize(body);
            break;
        case BodyKind::Base64:
            m.Size = TransferDecodedSize(body, GMIME_CONTENT_ENCODING_BASE64, decoded);
            break;
        case BodyKind::Quoted:
            Unquote(body, buf);
            m.Size = TransferDecodedSize(buf, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE, decoded);
            break;
        case BodyKind::Full:
            m.Size = DecodedBodySize(raw, buf, where);
            break;
        }
        sink.Add(m, where);
    }
};

// Where the message after the "From " line at pos starts, and where the next "From " line
// starts (or the end).
struct Span {
    size_t start, next;
};
Span MessageAt(std::string_view text, size_t pos) {
    const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
    const size_t start = nl == nullptr
                             ? text.size()
                             : static_cast<size_t>(static_cast<const char*>(nl) - text.data()) + 1;
    size_t next = FindText(text, start, "From ");
    while (next != std::string_view::npos && text[next - 1] != '\n') {
        next = FindText(text, next + 1, "From ");
    }
    return {start, next == std::string_view::npos ? text.size() : next};
}

// Reads the messages from the "From " line at pos to the end, the first being number index + 1.
void ReadFrom(MappedFile& file, MessageSink& sink, size_t pos, size_t index) {
    const std::string_view text = file.Text();
    Reader reader;
    while (pos < text.size()) {
        ++index;
        const Span m = MessageAt(text, pos);
        reader.Take(text.substr(m.start, m.next - m.start), index, sink);
        pos = m.next;
        file.Release(pos);
        if (!sink.Continue(pos)) {
            return;
        }
    }
}

} // namespace

void ReadMbox(MappedFile& file, MessageSink& sink, int threads, size_t pieceBytes) {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    const std::string_view text = file.Text();
    if (text.substr(0, 5) != "From ") {
        throw ImportError("line 1: an mbox file starts with a \"From \" line");
    }
    // Every "From " at the start of a line starts a message, so the pieces are cut there.
    std::vector<Piece> pieces;
    if (threads > 1) {
        pieceBytes = pieceBytes > 0 ? pieceBytes : kPieceBytes;
        size_t begin = 0;
        while (begin < text.size()) {
            size_t end = text.size();
            if (text.size() - begin > pieceBytes) {
                end = text.find("\nFrom ", begin + pieceBytes - 1);
                end = end == std::string_view::npos ? text.size() : end + 1;
            }
            pieces.push_back({begin, end});
            begin = end;
        }
    }
    if (pieces.size() < 2) {
        ReadFrom(file, sink, 0, 0);
        return;
    }
    auto makeReader = [text]() -> PieceReader {
        auto reader = std::make_shared<Reader>();
        return [text, reader](const Piece& piece, MessageBatch& batch) {
            size_t index = 0;
            for (size_t pos = piece.begin; pos < piece.end;) {
                const Span m = MessageAt(text, pos);
                reader->Take(text.substr(m.start, m.next - m.start), ++index, batch);
                pos = m.next;
            }
            return true;
        };
    };
    size_t messages = 0;
    const size_t done = ReadPieces(pieces, threads, makeReader, file, sink, "message", messages);
    // A piece with an error is read again here, so that the error names its message.
    if (done < pieces.size() && !sink.Aborted()) {
        ReadFrom(file, sink, pieces[done].begin, messages);
    }
}

} // namespace veldramor::import

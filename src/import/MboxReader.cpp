// Mail archives in the mbox layout: messages separated by "From " lines, with ">From " quoting
// in the mboxo and mboxrd manners. Each message is parsed by GMime; its From address is the
// author, its display name the handle, In-Reply-To (else the last References entry) the parent,
// and its decoded plain-text parts the size.
#include "import/ImportSink.h"

#include <gmime/gmime.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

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

// The first (or last) message ID of a header value, without its angle brackets.
std::string MessageIdOf(const std::string& value, bool last) {
    if (value.empty()) {
        return {};
    }
    // The common value, one "<local@domain>" of plain atoms, needs no parser.
    if (value.size() > 2 && value.front() == '<' && value.back() == '>') {
        const std::string_view inner = std::string_view(value).substr(1, value.size() - 2);
        const size_t at = inner.find('@');
        if (at != std::string_view::npos && PlainAtom(inner.substr(0, at)) &&
            PlainAtom(inner.substr(at + 1))) {
            return std::string(inner);
        }
    }
    GMimeReferences* refs = g_mime_references_parse(nullptr, value.c_str());
    if (refs == nullptr) {
        return {};
    }
    std::string id;
    const int n = g_mime_references_length(refs);
    if (n > 0) {
        const char* text = g_mime_references_get_message_id(refs, last ? n - 1 : 0);
        id = text != nullptr ? text : "";
    }
    g_mime_references_free(refs);
    return id;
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

void ReadFields(std::string_view header, Fields& f) {
    static const struct {
        std::string_view name;
        std::string Fields::*field;
    } kWanted[] = {{"From", &Fields::from},
                   {"Message-ID", &Fields::messageId},
                   {"In-Reply-To", &Fields::inReplyTo},
                   {"References", &Fields::references},
                   {"Content-Type", &Fields::contentType},
                   {"Content-Transfer-Encoding", &Fields::encoding}};
    std::string* current = nullptr;
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find('\n', pos);
        end = end == std::string_view::npos ? header.size() : end;
        const std::string_view line = header.substr(pos, end - pos);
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
}

// How a body is measured. Plain text (text/plain, the default, in UTF-8 or US-ASCII) is measured
// as it stands or after GMime's transfer decoding of the body alone; every other body is parsed
// whole by GMime, which decodes its parts and character sets.
enum class BodyKind { Raw, Base64, Quoted, Full };

// Content types repeat, so each is parsed once.
class BodyKinds {
public:
    BodyKind Of(const Fields& f) {
        const std::string encoding = Lower(f.encoding);
        BodyKind kind = BodyKind::Full;
        if (encoding.empty() || encoding == "7bit" || encoding == "8bit" || encoding == "binary") {
            kind = BodyKind::Raw;
        } else if (encoding == "base64") {
            kind = BodyKind::Base64;
        } else if (encoding == "quoted-printable") {
            kind = BodyKind::Quoted;
        }
        return kind != BodyKind::Full && PlainText(f.contentType) ? kind : BodyKind::Full;
    }

private:
    bool PlainText(const std::string& contentType) {
        if (contentType.empty()) {
            return true;
        }
        const auto known = types_.find(contentType);
        if (known != types_.end()) {
            return known->second;
        }
        bool plain = false;
        if (GMimeContentType* type = g_mime_content_type_parse(nullptr, contentType.c_str())) {
            const char* charset = g_mime_content_type_get_parameter(type, "charset");
            const std::string cs = Lower(charset != nullptr ? charset : "us-ascii");
            plain = g_mime_content_type_is_type(type, "text", "plain") &&
                    (cs == "utf-8" || cs == "us-ascii" || cs == "utf8");
            g_object_unref(type);
        }
        if (types_.size() < 4096) {
            types_.emplace(contentType, plain);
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
    std::unordered_map<std::string, bool> types_;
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
    // False when the field names no mailbox.
    bool Find(const std::string& from, std::string& author, std::string& handle) {
        const auto known = senders_.find(from);
        if (known != senders_.end()) {
            author = known->second.first;
            handle = known->second.second;
            return !author.empty();
        }
        author.clear();
        handle.clear();
        if (InternetAddressList* list = internet_address_list_parse(nullptr, from.c_str())) {
            const int count = internet_address_list_length(list);
            for (int i = 0; i < count && author.empty(); ++i) {
                InternetAddress* a = internet_address_list_get_address(list, i);
                if (!INTERNET_ADDRESS_IS_MAILBOX(a)) {
                    continue;
                }
                const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
                if (addr == nullptr || *addr == '\0') {
                    continue;
                }
                GFree folded{g_utf8_casefold(addr, -1)};
                author = folded.p != nullptr ? folded.p : addr;
                const char* name = internet_address_get_name(a);
                handle = name != nullptr ? name : "";
                if (handle.empty()) {
                    const std::string_view whole(addr);
                    handle = whole.substr(0, whole.find('@'));
                }
            }
            g_object_unref(list);
        }
        if (senders_.size() < 65536) {
            senders_.emplace(from, std::make_pair(author, handle));
        }
        return !author.empty();
    }

private:
    std::unordered_map<std::string, std::pair<std::string, std::string>> senders_;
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
    for (size_t at = body.find("From "); at != std::string_view::npos;
         at = body.find("From ", at + 1)) {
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

// Where the blank line that ends the header starts (its first newline), or npos.
size_t HeaderEnd(std::string_view raw) {
    for (size_t nl = raw.find('\n'); nl != std::string_view::npos; nl = raw.find('\n', nl + 1)) {
        if (raw.substr(nl + 1, 1) == "\n" || raw.substr(nl + 1, 2) == "\r\n") {
            return nl;
        }
    }
    return std::string_view::npos;
}

struct Reader {
    BodyKinds bodies;
    std::string decoded;
    Senders senders;
    std::string buf;
    Fields fields;
    std::string author, handle;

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
        size_t headerEnd = HeaderEnd(raw);
        if ((headerEnd == std::string_view::npos ? raw.size() : headerEnd) > kMaxHeader) {
            throw ImportError(where + ": its header is larger than 1 MiB");
        }
        std::string_view body;
        if (headerEnd == std::string_view::npos) {
            headerEnd = raw.size();
        } else {
            const size_t blank = raw[headerEnd + 1] == '\r' ? 3 : 2;
            body = raw.substr(headerEnd + blank);
        }
        for (std::string* f : {&fields.from, &fields.messageId, &fields.inReplyTo,
                               &fields.references, &fields.contentType, &fields.encoding}) {
            f->clear();
        }
        ReadFields(raw.substr(0, headerEnd), fields);
        if (!senders.Find(fields.from, author, handle)) {
            throw ImportError(where + ": no From address");
        }
        const std::string key = MessageIdOf(fields.messageId, false);
        std::string parent = MessageIdOf(fields.inReplyTo, false);
        if (parent.empty()) {
            parent = MessageIdOf(fields.references, true);
        }
        Message m;
        m.Key = key;
        m.Author = author;
        m.Handle = handle;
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
    size_t start = text.find('\n', pos);
    start = start == std::string_view::npos ? text.size() : start + 1;
    size_t next = text.find("\nFrom ", start - 1);
    next = next == std::string_view::npos ? text.size() : next + 1;
    return {start, next};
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

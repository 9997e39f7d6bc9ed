// Mail archives in the mbox layout: messages separated by "From " lines, with ">From " quoting
// in the mboxo and mboxrd manners. Each message is parsed by GMime; its From address is the
// author, its display name the handle, In-Reply-To (else the last References entry) the parent,
// and its decoded plain-text parts the size.
#include "import/ImportSink.h"

#include <gmime/gmime.h>

#include <cstring>
#include <mutex>

namespace veldramor::import {

namespace {

constexpr size_t kMaxHeader = size_t{1} << 20;
constexpr size_t kMaxMessage = size_t{32} << 20;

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

// The first (or last) message ID of a header value, without its angle brackets.
std::string MessageIdOf(const char* value, bool last) {
    if (value == nullptr) {
        return {};
    }
    GMimeReferences* refs = g_mime_references_parse(nullptr, value);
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

void TakeMessage(std::string_view raw, size_t index, MessageSink& sink, std::string& buf) {
    const std::string where = "message " + std::to_string(index);
    if (raw.size() > kMaxMessage) {
        throw ImportError(where + ": larger than 32 MiB");
    }
    size_t headerEnd = raw.find("\n\n");
    const size_t crlf = raw.find("\n\r\n");
    headerEnd = std::min(headerEnd, crlf);
    if ((headerEnd == std::string_view::npos ? raw.size() : headerEnd) > kMaxHeader) {
        throw ImportError(where + ": its header is larger than 1 MiB");
    }
    // The blank line before the next "From " line belongs to the archive, not the message.
    if (!raw.empty() && raw.back() == '\n') {
        raw.remove_suffix(1);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
    }
    Unquote(raw, buf);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(buf.data(), buf.size()));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    g_mime_parser_set_format(parser.p, GMIME_FORMAT_MESSAGE);
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
    if (message.p == nullptr) {
        throw ImportError(where + ": not a mail message");
    }
    InternetAddressList* from = g_mime_message_get_from(message.p);
    InternetAddressMailbox* mailbox = nullptr;
    const int count = from != nullptr ? internet_address_list_length(from) : 0;
    for (int i = 0; i < count && mailbox == nullptr; ++i) {
        InternetAddress* a = internet_address_list_get_address(from, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            mailbox = INTERNET_ADDRESS_MAILBOX(a);
        }
    }
    const char* addr = mailbox != nullptr ? internet_address_mailbox_get_addr(mailbox) : nullptr;
    if (addr == nullptr || *addr == '\0') {
        throw ImportError(where + ": no From address");
    }
    GFree folded{g_utf8_casefold(addr, -1)};
    const std::string author = folded.p != nullptr ? folded.p : addr;
    const char* name = internet_address_get_name(INTERNET_ADDRESS(mailbox));
    std::string handle = name != nullptr ? name : "";
    if (handle.empty()) {
        const std::string_view a(addr);
        handle = a.substr(0, a.find('@'));
    }
    const char* id = g_mime_message_get_message_id(message.p);
    const std::string key = id != nullptr ? id : "";
    std::string parent =
        MessageIdOf(g_mime_object_get_header(GMIME_OBJECT(message.p), "In-Reply-To"), false);
    if (parent.empty()) {
        parent = MessageIdOf(g_mime_object_get_header(GMIME_OBJECT(message.p), "References"), true);
    }
    BodySize size;
    g_mime_message_foreach(message.p, CountPart, &size);
    Message m;
    m.Key = key;
    m.Author = author;
    m.Handle = handle;
    m.HasParent = !parent.empty();
    m.Parent = parent;
    m.Size = size.bytes;
    sink.Add(m, where);
}

} // namespace

void ReadMbox(MappedFile& file, MessageSink& sink) {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    const std::string_view text = file.Text();
    if (text.substr(0, 5) != "From ") {
        throw ImportError("line 1: an mbox file starts with a \"From \" line");
    }
    std::string buf;
    size_t index = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++index;
        // The separator line, then the message up to the next one.
        size_t start = text.find('\n', pos);
        start = start == std::string_view::npos ? text.size() : start + 1;
        size_t next = text.find("\nFrom ", start - 1);
        next = next == std::string_view::npos ? text.size() : next + 1;
        TakeMessage(text.substr(start, next - start), index, sink, buf);
        pos = next;
        file.Release(pos);
        if (!sink.Continue(pos)) {
            return;
        }
    }
}

} // namespace veldramor::import

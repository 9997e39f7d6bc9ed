// Chat exports: a top-level object whose "messages" array holds one object per message with id,
// content, author {id, name, nickname} and an optional reference {messageId}. The array is cut
// into its items by a small scanner and each item is parsed on its own, so that an export of any
// size is read with the memory of one message.
#include "import/ImportSink.h"

#include <cstring>
#include <simdjson.h>

namespace veldramor::import {

namespace {

constexpr int kMaxDepth = 64;
constexpr size_t kMaxItem = size_t{32} << 20;

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}
    size_t pos = 0;

    void SkipSpace() {
        while (pos < text_.size() && (text_[pos] == ' ' || text_[pos] == '\n' ||
                                      text_[pos] == '\r' || text_[pos] == '\t')) {
            ++pos;
        }
    }
    bool AtEnd() const { return pos >= text_.size(); }
    char Peek() const { return text_[pos]; }

    // Past the string that starts at pos (on its quote); returns its raw content.
    std::string_view String(const Place& where) {
        const size_t start = ++pos;
        while (true) {
            const void* q = std::memchr(text_.data() + pos, '"', text_.size() - pos);
            if (q == nullptr) {
                throw ImportError(where + ": the file ends inside a string");
            }
            const size_t at = static_cast<size_t>(static_cast<const char*>(q) - text_.data());
            size_t slashes = 0;
            while (at - slashes > start && text_[at - slashes - 1] == '\\') {
                ++slashes;
            }
            pos = at + 1;
            if (slashes % 2 == 0) {
                return text_.substr(start, at - start);
            }
        }
    }

    // Past the value that starts at pos, whatever its kind; depth counts the levels around it.
    void SkipValue(int depth, const Place& where) {
        int level = 0;
        do {
            SkipSpace();
            if (AtEnd()) {
                throw ImportError(where + ": the file ends inside a value");
            }
            const char c = Peek();
            if (c == '"') {
                String(where);
            } else if (c == '{' || c == '[') {
                if (depth + ++level > kMaxDepth) {
                    throw ImportError(where + ": values nested more than " +
                                      std::to_string(kMaxDepth) + " levels deep");
                }
                ++pos;
            } else if (c == '}' || c == ']') {
                if (level == 0) {
                    throw ImportError(where + ": unexpected '" + std::string(1, c) + "'");
                }
                --level;
                ++pos;
            } else if (c == ',' || c == ':') {
                if (level == 0) {
                    throw ImportError(where + ": unexpected '" + std::string(1, c) + "'");
                }
                ++pos;
            } else {
                const size_t start = pos;
                while (pos < text_.size() &&
                       std::strchr(",:{}[]\" \t\r\n", text_[pos]) == nullptr) {
                    ++pos;
                }
                if (pos == start) {
                    ++pos;
                }
            }
        } while (level > 0);
    }

    void Expect(char c, const Place& where) {
        SkipSpace();
        if (AtEnd() || Peek() != c) {
            throw ImportError(where + ": '" + std::string(1, c) + "' expected" +
                              (AtEnd() ? " before the end of the file" : ""));
        }
        ++pos;
    }

private:
    std::string_view text_;
};

Place Where(size_t item) {
    return Place{"message", item};
}

// A value that names something: a string, or a number written as it stands.
std::string Name(simdjson::dom::element v) {
    switch (v.type()) {
    case simdjson::dom::element_type::STRING:
        return std::string(std::string_view(v));
    case simdjson::dom::element_type::INT64:
        return std::to_string(int64_t(v));
    case simdjson::dom::element_type::UINT64:
        return std::to_string(uint64_t(v));
    default:
        return {};
    }
}

std::string_view Text(simdjson::dom::element v) {
    return v.type() == simdjson::dom::element_type::STRING ? std::string_view(v)
                                                           : std::string_view();
}

// Parses one message object; the parser picks the fastest implementation the processor runs.
void TakeItem(simdjson::dom::parser& parser, std::vector<char>& buf, std::string_view item,
              size_t index, MessageSink& sink) {
    const Place where = Where(index);
    if (buf.size() < item.size() + simdjson::SIMDJSON_PADDING) {
        buf.resize(item.size() + simdjson::SIMDJSON_PADDING);
    }
    std::memcpy(buf.data(), item.data(), item.size());
    simdjson::dom::element doc;
    if (const auto error = parser.parse(buf.data(), item.size(), false).get(doc)) {
        throw ImportError(where + ": " + simdjson::error_message(error));
    }
    simdjson::dom::object message;
    if (doc.get(message)) {
        throw ImportError(where + ": not an object");
    }
    Message m;
    std::string key, author, parent;
    std::string_view handle, name;
    simdjson::dom::element value;
    if (!message["id"].get(value)) {
        key = Name(value);
    }
    if (!message["content"].get(value)) {
        m.Size = Text(value).size();
    }
    simdjson::dom::object object;
    if (!message["author"].get(object)) {
        if (!object["id"].get(value)) {
            author = Name(value);
        }
        if (!object["nickname"].get(value)) {
            handle = Text(value);
        }
        if (!object["name"].get(value)) {
            name = Text(value);
        }
    }
    if (!message["reference"].get(object) && !object["messageId"].get(value)) {
        parent = Name(value);
    }
    if (key.empty()) {
        throw ImportError(where + ": the message has no id");
    }
    if (author.empty()) {
        throw ImportError(where + ": the message has no author id");
    }
    m.Key = key;
    m.Author = author;
    m.Handle = handle.empty() ? name : handle;
    m.HasParent = !parent.empty();
    m.Parent = parent;
    sink.Add(m, where);
}

} // namespace

void ReadChat(MappedFile& file, MessageSink& sink) {
    const std::string_view all = file.Text();
    const std::string_view text = SkipBom(all);
    const size_t bom = all.size() - text.size();
    Scanner s(text);
    const Place top{"the top-level object"};
    s.Expect('{', top);
    // Find the "messages" member of the top-level object, skipping the others.
    while (true) {
        s.SkipSpace();
        if (s.AtEnd() || s.Peek() != '"') {
            throw ImportError("the export has no \"messages\" array");
        }
        const std::string_view key = s.String(top);
        s.Expect(':', top);
        s.SkipSpace();
        if (key == "messages") {
            break;
        }
        s.SkipValue(1, top);
        s.SkipSpace();
        if (s.AtEnd() || s.Peek() != ',') {
            throw ImportError("the export has no \"messages\" array");
        }
        ++s.pos;
    }
    s.Expect('[', Place{"the \"messages\" array"});
    simdjson::dom::parser parser;
    std::vector<char> buf;
    size_t index = 0;
    s.SkipSpace();
    if (!s.AtEnd() && s.Peek() == ']') {
        return;
    }
    while (true) {
        ++index;
        const Place where = Where(index);
        s.SkipSpace();
        if (s.AtEnd() || s.Peek() != '{') {
            throw ImportError(where +
                              (s.AtEnd() ? ": the file ends before it" : ": not an object"));
        }
        const size_t start = s.pos;
        s.SkipValue(2, where);
        if (s.pos - start > kMaxItem) {
            throw ImportError(where + ": larger than 32 MiB");
        }
        TakeItem(parser, buf, text.substr(start, s.pos - start), index, sink);
        file.Release(bom + s.pos);
        if (!sink.Continue(bom + s.pos)) {
            return;
        }
        s.SkipSpace();
        if (s.AtEnd()) {
            throw ImportError(where + ": the file ends inside the \"messages\" array");
        }
        if (s.Peek() == ']') {
            return;
        }
        if (s.Peek() != ',') {
            throw ImportError(where + ": ',' or ']' expected after it");
        }
        ++s.pos;
    }
}

} // namespace veldramor::import

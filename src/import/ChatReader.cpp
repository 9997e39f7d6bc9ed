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

// Hands one parsed message object to the sink.
void TakeElement(simdjson::dom::element doc, size_t index, MessageSink& sink) {
    const Place where = Where(index);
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

// Parses one message object; the parser picks the fastest implementation the processor runs.
void TakeItem(simdjson::dom::parser& parser, std::vector<char>& buf, std::string_view item,
              size_t index, MessageSink& sink) {
    if (buf.size() < item.size() + simdjson::SIMDJSON_PADDING) {
        buf.resize(item.size() + simdjson::SIMDJSON_PADDING);
    }
    std::memcpy(buf.data(), item.data(), item.size());
    simdjson::dom::element doc;
    if (const auto error = parser.parse(buf.data(), item.size(), false).get(doc)) {
        throw ImportError(Where(index) + ": " + simdjson::error_message(error));
    }
    TakeElement(doc, index, sink);
}

// Messages cut out by the scanner and not yet parsed. They are parsed together as one array,
// which costs far less than a parse each; when that fails, one at a time, so that the error
// names the message at fault.
class Batch {
public:
    static constexpr size_t kBytes = size_t{1} << 20;

    Batch(std::string_view text, size_t bom, MappedFile& file, MessageSink& sink)
        : text_(text), bom_(bom), file_(file), sink_(sink) {}
    void Push(size_t start, size_t end) {
        if (items_.empty()) {
            first_ = index_ + 1;
        }
        items_.push_back({start, end});
        ++index_;
    }
    bool Full() const {
        return !items_.empty() && items_.back().end - items_.front().start >= kBytes;
    }
    // Parses and takes the messages; false once the import is aborted.
    bool Flush() {
        if (items_.empty()) {
            return true;
        }
        const size_t from = items_.front().start;
        const size_t length = items_.back().end - from;
        if (buf_.size() < length + 2 + simdjson::SIMDJSON_PADDING) {
            buf_.resize(length + 2 + simdjson::SIMDJSON_PADDING);
        }
        buf_[0] = '[';
        std::memcpy(buf_.data() + 1, text_.data() + from, length);
        buf_[length + 1] = ']';
        simdjson::dom::array all;
        const bool parsed =
            !parser_.parse(buf_.data(), length + 2, false).get(all) && all.size() == items_.size();
        size_t k = 0;
        bool go = true;
        if (parsed) {
            for (const simdjson::dom::element doc : all) {
                TakeElement(doc, first_ + k, sink_);
                if (!Next(items_[k++].end)) {
                    go = false;
                    break;
                }
            }
        } else {
            for (const Item& item : items_) {
                TakeItem(parser_, buf_, text_.substr(item.start, item.end - item.start),
                         first_ + k++, sink_);
                if (!Next(item.end)) {
                    go = false;
                    break;
                }
            }
        }
        items_.clear();
        return go;
    }

private:
    struct Item {
        size_t start, end;
    };
    bool Next(size_t end) {
        file_.Release(bom_ + end);
        return sink_.Continue(bom_ + end);
    }
    std::string_view text_;
    size_t bom_;
    MappedFile& file_;
    MessageSink& sink_;
    simdjson::dom::parser parser_;
    std::vector<char> buf_;
    std::vector<Item> items_;
    size_t index_ = 0;
    size_t first_ = 1;
};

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
    s.SkipSpace();
    if (!s.AtEnd() && s.Peek() == ']') {
        return;
    }
    Batch batch(text, bom, file, sink);
    try {
        size_t index = 0;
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
            batch.Push(start, s.pos);
            if (batch.Full() && !batch.Flush()) {
                return;
            }
            s.SkipSpace();
            if (s.AtEnd()) {
                throw ImportError(where + ": the file ends inside the \"messages\" array");
            }
            if (s.Peek() == ']') {
                batch.Flush();
                return;
            }
            if (s.Peek() != ',') {
                throw ImportError(where + ": ',' or ']' expected after it");
            }
            ++s.pos;
        }
    } catch (const ImportError&) {
        // A message before the one the scanner stopped at may be at fault first.
        if (batch.Flush()) {
            throw;
        }
    }
}

} // namespace veldramor::import

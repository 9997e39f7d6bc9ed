// What the readers of JSON exports share: a small scanner that cuts a large document into its
// parts without parsing them, and the reading of an array of message objects, each parsed on its
// own (in batches), so that an export of any size is read with the memory of a few messages.
#pragma once

#include "import/ImportSink.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <simdjson.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veldramor::import::json {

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
        // Most strings are short (names, keys, dates): their end is looked for in place, before
        // the library's search, whose start costs more than a few bytes' look.
        const size_t near = std::min(text_.size(), pos + 24);
        for (; pos < near && text_[pos] != '"'; ++pos) {
        }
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
        SkipSpace();
        if (AtEnd()) {
            throw ImportError(where + ": the file ends inside a value");
        }
        const char c = Peek();
        if (c == '"') {
            String(where);
        } else if (c == '{' || c == '[') {
            SkipContainer(depth, where);
        } else if (c == '}' || c == ']' || c == ',' || c == ':') {
            throw ImportError(where + ": unexpected '" + std::string(1, c) + "'");
        } else {
            const size_t start = pos;
            while (pos < text_.size() && std::strchr(",:{}[]\" \t\r\n", text_[pos]) == nullptr) {
                ++pos;
            }
            if (pos == start) {
                ++pos;
            }
        }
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
    // The bytes of a block of 64 that are quotes, backslashes, opening and closing brackets, one
    // bit each.
    struct BlockMarks {
        uint64_t quote = 0, backslash = 0, open = 0, close = 0;
    };

    static BlockMarks Mark(const char* block) {
        BlockMarks m;
#if defined(__SSE2__)
        // '{' and '[' differ only in the bit 0x20, as do '}' and ']'.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i open = _mm_set1_epi8('{');
        const __m128i close = _mm_set1_epi8('}');
        const __m128i lower = _mm_set1_epi8(0x20);
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
            const __m128i folded = _mm_or_si128(v, lower);
            const auto bits = [&](__m128i eq) {
                return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(eq))} << (16 * i);
            };
            m.quote |= bits(_mm_cmpeq_epi8(v, quote));
            m.backslash |= bits(_mm_cmpeq_epi8(v, backslash));
            m.open |= bits(_mm_cmpeq_epi8(folded, open));
            m.close |= bits(_mm_cmpeq_epi8(folded, close));
        }
#else
        for (int i = 0; i < 64; ++i) {
            const uint64_t bit = uint64_t{1} << i;
            const char c = block[i];
            m.quote |= c == '"' ? bit : 0;
            m.backslash |= c == '\\' ? bit : 0;
            m.open |= (c == '{' || c == '[') ? bit : 0;
            m.close |= (c == '}' || c == ']') ? bit : 0;
        }
#endif
        return m;
    }

    // The bytes a backslash escapes: in a run of backslashes every second one escapes the byte
    // after it. carry is 1 when the last byte of the block before was an escaping backslash.
    static uint64_t Escaped(uint64_t backslash, uint64_t& carry) {
        constexpr uint64_t kEven = 0x5555555555555555ULL;
        backslash &= ~carry;
        const uint64_t follows = backslash << 1 | carry;
        const uint64_t oddStarts = backslash & ~kEven & ~follows;
        uint64_t evenStarts = 0;
        carry = __builtin_add_overflow(oddStarts, backslash, &evenStarts) ? 1 : 0;
        return (kEven ^ (evenStarts << 1)) & follows;
    }

    // Bit i set when an odd number of the bits up to i are: the bytes from an opening quote up to
    // (not including) its closing one.
    static uint64_t PrefixXor(uint64_t x) {
        for (int shift = 1; shift < 64; shift *= 2) {
            x ^= x << shift;
        }
        return x;
    }

    // Past the object or array that starts at pos, 64 bytes at a time: the bytes inside strings
    // are told apart by their unescaped quotes, and only the brackets outside them are counted.
    // Most of a message is the text of its strings, which is passed over without a look at each
    // byte.
    void SkipContainer(int depth, const Place& where) {
        constexpr size_t kPrefetch = 2048;
        uint64_t escapeCarry = 0;
        uint64_t inStringCarry = 0;
        int level = 0;
        std::array<char, 64> tail{};
        for (size_t at = pos; at < text_.size(); at += 64) {
            const char* block = text_.data() + at;
            const size_t length = std::min<size_t>(64, text_.size() - at);
            if (length < 64) {
                tail.fill(' ');
                std::memcpy(tail.data(), block, length);
                block = tail.data();
            }
            // The file's pages are touched here first: asking for the bytes a little ahead
            // hides most of the wait for memory.
            __builtin_prefetch(block + kPrefetch);
            const BlockMarks m = Mark(block);
            const uint64_t quote = m.quote & ~Escaped(m.backslash, escapeCarry);
            const uint64_t inString = PrefixXor(quote) ^ inStringCarry;
            inStringCarry = static_cast<uint64_t>(static_cast<int64_t>(inString) >> 63);
            uint64_t brackets = (m.open | m.close) & ~inString;
            while (brackets != 0) {
                const int bit = std::countr_zero(brackets);
                brackets &= brackets - 1;
                if ((m.open >> bit & 1) != 0) {
                    if (depth + ++level > kMaxDepth) {
                        pos = at + static_cast<size_t>(bit);
                        throw ImportError(where + ": values nested more than " +
                                          std::to_string(kMaxDepth) + " levels deep");
                    }
                } else if (--level == 0) {
                    pos = at + static_cast<size_t>(bit) + 1;
                    return;
                }
            }
        }
        pos = text_.size();
        throw ImportError(where + (inStringCarry != 0 ? ": the file ends inside a string"
                                                      : ": the file ends inside a value"));
    }

    std::string_view text_;
};

inline Place Where(size_t item) {
    return Place{"message", item};
}

// A value that names something: a string, or a number written as it stands (in buf).
inline std::string_view Name(simdjson::dom::element v, std::string& buf) {
    switch (v.type()) {
    case simdjson::dom::element_type::STRING:
        return std::string_view(v);
    case simdjson::dom::element_type::INT64:
        return buf = std::to_string(int64_t(v));
    case simdjson::dom::element_type::UINT64:
        return buf = std::to_string(uint64_t(v));
    default:
        return {};
    }
}

inline std::string_view Text(simdjson::dom::element v) {
    return v.type() == simdjson::dom::element_type::STRING ? std::string_view(v)
                                                           : std::string_view();
}

// The values of the first fields of an object with the given names, in one walk over its fields
// (a name given twice in the object means its first field, as a lookup by name finds).
template <size_t N>
std::array<std::optional<simdjson::dom::element>, N>
FirstFields(simdjson::dom::object object, const std::array<std::string_view, N>& names) {
    std::array<std::optional<simdjson::dom::element>, N> values;
    for (const simdjson::dom::key_value_pair field : object) {
        for (size_t i = 0; i < N; ++i) {
            // Most names differ from the wanted ones in length or first letter already.
            const std::string_view key = field.key;
            if (!values[i] && key.size() == names[i].size() && !key.empty() &&
                key.front() == names[i].front() &&
                std::memcmp(key.data(), names[i].data(), key.size()) == 0) {
                values[i] = field.value;
                break;
            }
        }
    }
    return values;
}

// The fields of a message item with the given names (as FirstFields finds them), or nullopt
// when the item is no object (noted, as a skip).
template <size_t N, typename Out>
std::optional<std::array<std::optional<simdjson::dom::element>, N>>
MessageFields(simdjson::dom::element doc, const std::array<std::string_view, N>& names,
              const Place& where, uint64_t offset, Out& sink) {
    simdjson::dom::object message;
    if (doc.get(message)) {
        NoteIssue(sink, ImportIssue::NotAnObject, where, offset, "not an object");
        return std::nullopt;
    }
    return FirstFields(message, names);
}

// Parses the small values the scanner cuts out around the messages (a chat's name, a channel
// object), each on its own.
class SmallValue {
public:
    // The value, or nullopt when the text is not one JSON value.
    std::optional<simdjson::dom::element> Parse(std::string_view text) {
        if (buf_.size() < text.size() + simdjson::SIMDJSON_PADDING) {
            buf_.resize(text.size() + simdjson::SIMDJSON_PADDING);
        }
        std::memcpy(buf_.data(), text.data(), text.size());
        simdjson::dom::element value;
        if (parser_.parse(buf_.data(), text.size(), false).get(value)) {
            return std::nullopt;
        }
        return value;
    }
    // The string a field of an object holds, or empty.
    std::string StringField(std::string_view object, std::string_view name) {
        const auto value = Parse(object);
        simdjson::dom::object o;
        std::string_view field;
        if (value && !value->get(o) && !o[name].get(field)) {
            return std::string(field);
        }
        return {};
    }

private:
    simdjson::dom::parser parser_;
    std::vector<char> buf_;
};

// Parses one message object and hands it to take(element, index, offset, sink); the parser picks
// the fastest implementation the processor runs. One that is not valid JSON is skipped (noted).
template <typename Out, typename Take>
void TakeItem(simdjson::dom::parser& parser, std::vector<char>& buf, std::string_view item,
              size_t index, uint64_t offset, Out& sink, Take& take) {
    if (buf.size() < item.size() + simdjson::SIMDJSON_PADDING) {
        buf.resize(item.size() + simdjson::SIMDJSON_PADDING);
    }
    std::memcpy(buf.data(), item.data(), item.size());
    simdjson::dom::element doc;
    if (const auto error = parser.parse(buf.data(), item.size(), false).get(doc)) {
        NoteIssue(sink, ImportIssue::NotAnObject, Where(index), offset,
                  simdjson::error_message(error));
        return;
    }
    take(doc, index, offset, sink);
}

// Messages cut out by the scanner and not yet parsed. They are parsed together as one array,
// which costs far less than a parse each; when that fails, one at a time, so that the error
// names the message at fault.
template <typename Take> class Batch {
public:
    static constexpr size_t kBytes = size_t{1} << 20;

    Batch(std::string_view text, size_t bom, MappedFile& file, MessageSink& sink, size_t index,
          Take& take)
        : text_(text), bom_(bom), file_(file), sink_(sink), take_(take), index_(index) {}
    void Push(size_t start, size_t end) {
        if (items_.empty()) {
            first_ = index_ + 1;
        }
        items_.push_back({start, end});
        ++index_;
    }
    // An item passed over without a parse (noted by the caller after a flush): it keeps its
    // number.
    void Pass() { ++index_; }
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
                take_(doc, first_ + k, bom_ + items_[k].start, sink_);
                if (!Next(items_[k++].end)) {
                    go = false;
                    break;
                }
            }
        } else {
            for (const Item& item : items_) {
                TakeItem(parser_, buf_, text_.substr(item.start, item.end - item.start),
                         first_ + k++, bom_ + item.start, sink_, take_);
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
    Take& take_;
    simdjson::dom::parser parser_;
    std::vector<char> buf_;
    std::vector<Item> items_;
    size_t index_ = 0;
    size_t first_ = 1;
};

// Reads the items of a messages array from the scanner's place (at an item, after the '[' or a
// ','), the first being number index + 1, up to the end of the array (the scanner at its ']'),
// handing each parsed item to take(element, index, offset, sink); index ends as the number of
// the last. Returns false when damage stopped the reading (noted) before the end of the array.
template <typename Take>
bool ReadItems(MappedFile& file, MessageSink& sink, Scanner& s, std::string_view text, size_t bom,
               size_t& index, Take&& take) {
    Batch<std::remove_reference_t<Take>> batch(text, bom, file, sink, index, take);
    size_t at = s.pos;
    try {
        while (true) {
            ++index;
            const Place where = Where(index);
            s.SkipSpace();
            at = s.pos;
            if (s.AtEnd()) {
                throw ImportError(where + ": the file ends before it");
            }
            const size_t start = s.pos;
            if (s.Peek() != '{') {
                // Not an object: passed over (or, strict, the import fails), noted after the
                // items before it.
                if (!batch.Flush()) {
                    return true;
                }
                sink.Note(ImportIssue::NotAnObject, where, bom + start, "not an object");
                s.SkipValue(2, where);
                batch.Pass();
            } else {
                s.SkipValue(2, where);
                if (s.pos - start > kMaxItem) {
                    if (!batch.Flush()) {
                        return true;
                    }
                    sink.Note(ImportIssue::TooLarge, where, bom + start, "larger than 32 MiB");
                    batch.Pass();
                } else {
                    batch.Push(start, s.pos);
                }
            }
            if (batch.Full() && !batch.Flush()) {
                return true;
            }
            s.SkipSpace();
            if (s.AtEnd()) {
                throw ImportError(where + ": the file ends inside the \"messages\" array");
            }
            if (s.Peek() == ']') {
                batch.Flush();
                return true;
            }
            if (s.Peek() != ',') {
                throw ImportError(where + ": ',' or ']' expected after it");
            }
            ++s.pos;
        }
    } catch (const ImportError& e) {
        // A message before the one the scanner stopped at may be at fault first.
        if (!batch.Flush()) {
            return true;
        }
        if (!sink.Stop(Where(index), bom + at, e.what())) {
            throw;
        }
        return false;
    }
}

} // namespace veldramor::import::json

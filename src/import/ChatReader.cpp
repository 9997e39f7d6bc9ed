// Chat exports: a top-level object whose "messages" array holds one object per message with id,
// content, author {id, name, nickname} and an optional reference {messageId}. The array is cut
// into its items by a small scanner and each item is parsed on its own, so that an export of any
// size is read with the memory of one message.
#include "import/Dates.h"
#include "import/ImportSink.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <simdjson.h>

namespace veldramor::import {

namespace {

constexpr int kMaxDepth = 64;
constexpr size_t kMaxItem = size_t{32} << 20;
// How much of an export one thread reads at a time.
constexpr size_t kPieceBytes = size_t{1} << 20;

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

// A value that names something: a string, or a number written as it stands (in buf).
std::string_view Name(simdjson::dom::element v, std::string& buf) {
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

std::string_view Text(simdjson::dom::element v) {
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

// Hands one parsed message object, which starts at offset in the file, to the sink; one without
// an id or an author is skipped (noted).
template <typename Out>
void TakeElement(simdjson::dom::element doc, size_t index, uint64_t offset, Out& sink) {
    const Place where = Where(index);
    simdjson::dom::object message;
    if (doc.get(message)) {
        NoteIssue(sink, ImportIssue::NotAnObject, where, offset, "not an object");
        return;
    }
    static constexpr std::array<std::string_view, 5> kMessage{"id", "content", "author",
                                                              "reference", "timestamp"};
    static constexpr std::array<std::string_view, 3> kAuthor{"id", "nickname", "name"};
    static constexpr std::array<std::string_view, 1> kReference{"messageId"};
    const auto fields = FirstFields(message, kMessage);
    Message m;
    std::string keyBuf, authorBuf, parentBuf;
    std::string_view key, author, parent, handle, name;
    if (fields[0]) {
        key = Name(*fields[0], keyBuf);
    }
    if (fields[1]) {
        m.Size = Text(*fields[1]).size();
    }
    simdjson::dom::object object;
    if (fields[2] && !fields[2]->get(object)) {
        const auto of = FirstFields(object, kAuthor);
        if (of[0]) {
            author = Name(*of[0], authorBuf);
        }
        if (of[1]) {
            handle = Text(*of[1]);
        }
        if (of[2]) {
            name = Text(*of[2]);
        }
    }
    if (fields[3] && !fields[3]->get(object)) {
        const auto of = FirstFields(object, kReference);
        if (of[0]) {
            parent = Name(*of[0], parentBuf);
        }
    }
    if (key.empty()) {
        // An id of another kind (1.5, true, an object) or an empty one is not missing.
        std::string why = "the message has no id";
        if (fields[0]) {
            switch (fields[0]->type()) {
            case simdjson::dom::element_type::STRING:
                why = "the message id is empty";
                break;
            case simdjson::dom::element_type::DOUBLE:
                why = "the message id is a number with a fraction or an exponent; ids are strings "
                      "or whole numbers";
                break;
            default:
                why = "the message id is not a string or whole number";
                break;
            }
        }
        NoteIssue(sink, ImportIssue::NoId, where, offset, why);
        return;
    }
    if (author.empty()) {
        NoteIssue(sink, ImportIssue::NoSender, where, offset, "the message has no author id");
        return;
    }
    m.Key = key;
    m.Author = author;
    m.Handle = handle.empty() ? name : handle;
    std::string_view stamp;
    if (fields[4]) {
        stamp = Text(*fields[4]);
    }
    if (const auto time = ParseIsoDate(stamp)) {
        m.Time = *time;
    } else if (fields[4]) {
        // An export that writes no timestamps at all has undated messages, and says so
        // once a period leaves them out.
        NoteIssue(sink, ImportIssue::NoDate, where, offset,
                  "an unreadable timestamp: " + std::string(stamp.substr(0, 80)));
    }
    m.HasParent = !parent.empty();
    m.Parent = parent;
    sink.Add(m, where);
}

// Parses one message object; the parser picks the fastest implementation the processor runs.
// One that is not valid JSON is skipped (noted).
template <typename Out>
void TakeItem(simdjson::dom::parser& parser, std::vector<char>& buf, std::string_view item,
              size_t index, uint64_t offset, Out& sink) {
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
    TakeElement(doc, index, offset, sink);
}

// Messages cut out by the scanner and not yet parsed. They are parsed together as one array,
// which costs far less than a parse each; when that fails, one at a time, so that the error
// names the message at fault.
class Batch {
public:
    static constexpr size_t kBytes = size_t{1} << 20;

    Batch(std::string_view text, size_t bom, MappedFile& file, MessageSink& sink, size_t index)
        : text_(text), bom_(bom), file_(file), sink_(sink), index_(index) {}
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
                TakeElement(doc, first_ + k, bom_ + items_[k].start, sink_);
                if (!Next(items_[k++].end)) {
                    go = false;
                    break;
                }
            }
        } else {
            for (const Item& item : items_) {
                TakeItem(parser_, buf_, text_.substr(item.start, item.end - item.start),
                         first_ + k++, bom_ + item.start, sink_);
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

// Reads the items of the "messages" array from the scanner's place (at an item, after the '[' or
// a ','), the first being number index + 1, up to the end of the array. Returns false when
// damage stopped the reading (noted) before the end of the array.
bool ReadItems(MappedFile& file, MessageSink& sink, Scanner& s, std::string_view text, size_t bom,
               size_t index) {
    Batch batch(text, bom, file, sink, index);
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

bool JsonSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The first place at or after from that looks like the start of an item after another: '{'
// then '"', with a ',' before it and a '}' before that, white space between; npos when none.
// Only a guess: the text inside a string may look the same, which the reading of the piece
// before it finds out.
size_t GuessItemStart(std::string_view text, size_t from) {
    for (size_t at = text.find('{', from); at != std::string_view::npos;
         at = text.find('{', at + 1)) {
        size_t after = at + 1;
        while (after < text.size() && JsonSpace(text[after])) {
            ++after;
        }
        if (after >= text.size() || text[after] != '"') {
            continue;
        }
        size_t before = at;
        while (before > from && JsonSpace(text[before - 1])) {
            --before;
        }
        if (before <= from || text[before - 1] != ',') {
            continue;
        }
        --before;
        while (before > from && JsonSpace(text[before - 1])) {
            --before;
        }
        if (before > from && text[before - 1] == '}') {
            return at;
        }
    }
    return std::string_view::npos;
}

// Reads a piece of items as one array. Its start is an item's start when the piece before was
// read (the first piece starts at the first item); then the piece reads as an array only when its
// end is an item's end, since the reading of JSON is the same from the same state: so a piece
// that reads well holds exactly the items the scanner would cut, and its end is the start of the
// next.
class PieceParser {
public:
    PieceParser() {
        // Items nest no deeper than the scanner allows, with the array around them.
        if (parser_.allocate(kPieceBytes * 2, kMaxDepth - 2)) {
            throw std::bad_alloc();
        }
    }
    bool Read(std::string_view text, const Piece& piece, MessageBatch& batch) {
        // The piece ends with a ',' and white space before the next one's start.
        size_t end = piece.end;
        while (end > piece.begin && JsonSpace(text[end - 1])) {
            --end;
        }
        if (end == piece.begin || text[end - 1] != ',') {
            return false;
        }
        --end;
        const size_t length = end - piece.begin;
        if (length > kMaxItem) {
            return false; // the scanner measures each item of so large a piece
        }
        if (buf_.size() < length + 2 + simdjson::SIMDJSON_PADDING) {
            buf_.resize(length + 2 + simdjson::SIMDJSON_PADDING);
        }
        buf_[0] = '[';
        std::memcpy(buf_.data() + 1, text.data() + piece.begin, length);
        buf_[length + 1] = ']';
        simdjson::dom::array all;
        if (parser_.parse(buf_.data(), length + 2, false).get(all)) {
            return false;
        }
        size_t index = 0;
        for (const simdjson::dom::element doc : all) {
            TakeElement(doc, ++index, 0, batch);
        }
        if (batch.Noted()) {
            // Rare: an item was skipped. The piece is read again item by item, which tells
            // where each starts.
            batch.Clear();
            ReadEach(text, piece.begin, end, batch);
        }
        return true;
    }

private:
    // The items of [begin, end), which reads as an array's items, one at a time.
    void ReadEach(std::string_view text, size_t begin, size_t end, MessageBatch& batch) {
        Scanner s(text.substr(0, end));
        s.pos = begin;
        size_t index = 0;
        std::vector<char> one;
        simdjson::dom::parser parser;
        while (true) {
            s.SkipSpace();
            if (s.AtEnd()) {
                return;
            }
            const size_t start = s.pos;
            s.SkipValue(2, Where(++index));
            TakeItem(parser, one, text.substr(start, s.pos - start), index, start, batch);
            s.SkipSpace();
            if (s.AtEnd()) {
                return;
            }
            ++s.pos; // the ',' between two items
        }
    }
    simdjson::dom::parser parser_;
    std::vector<char> buf_;
};

// Reads the rest of the export from the ']' that ends the "messages" array: the members of the
// top-level object after it, its closing '}', and nothing but white space after that. A damaged
// end or a second document is damage like any other: the file is refused whole.
void ReadToTheEnd(Scanner& s, size_t bom) {
    const Place top{"the top-level object"};
    ++s.pos;
    while (true) {
        s.SkipSpace();
        if (!s.AtEnd() && s.Peek() == '}') {
            ++s.pos;
            break;
        }
        s.Expect(',', Place{"after the \"messages\" array"});
        s.SkipSpace();
        if (s.AtEnd() || s.Peek() != '"') {
            throw ImportError(top + ": a member's name expected");
        }
        s.String(top);
        s.Expect(':', top);
        s.SkipSpace();
        s.SkipValue(1, top);
    }
    s.SkipSpace();
    if (!s.AtEnd()) {
        throw ImportError("byte " + std::to_string(bom + s.pos + 1) +
                          ": the file goes on after the end of its JSON document");
    }
}

} // namespace

void ReadChat(MappedFile& file, MessageSink& sink, int threads, size_t pieceBytes) {
    const std::string_view all = file.Text();
    const std::string_view text = SkipBom(all);
    const size_t bom = all.size() - text.size();
    Scanner s(text);
    const Place top{"the top-level object"};
    s.SkipSpace();
    if (s.AtEnd()) {
        return; // no message at all
    }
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
        ReadToTheEnd(s, bom);
        return;
    }
    const auto readToTheEnd = [&] {
        try {
            ReadToTheEnd(s, bom);
        } catch (const ImportError& e) {
            // The messages have been read: what follows them is reported.
            if (!sink.Stop(Place{"after the messages"}, bom + s.pos, e.what())) {
                throw;
            }
        }
    };
    // Pieces (in file offsets) from the first item to guessed item starts; the last piece, whose
    // end is the end of the array, is left to the scanner.
    std::vector<Piece> pieces;
    if (threads > 1) {
        pieceBytes = pieceBytes > 0 ? pieceBytes : kPieceBytes;
        size_t begin = s.pos;
        while (text.size() - begin > pieceBytes) {
            const size_t end = GuessItemStart(text, begin + pieceBytes);
            if (end == std::string_view::npos) {
                break;
            }
            pieces.push_back({bom + begin, bom + end});
            // Where the file is held in large blocks, one look maps a whole block of it: let
            // each go before the next, or the cutting would map all of a large file at once.
            file.ReleaseFrom(bom + begin);
            begin = end;
        }
    }
    size_t messages = 0;
    if (pieces.size() >= 2) {
        auto makeReader = [all]() -> PieceReader {
            auto parser = std::make_shared<PieceParser>();
            return [all, parser](const Piece& piece, MessageBatch& batch) {
                return parser->Read(all, piece, batch);
            };
        };
        const size_t done =
            ReadPieces(pieces, threads, makeReader, file, sink, "message", messages);
        if (sink.Aborted()) {
            return;
        }
        // The scanner reads on from the first piece not read.
        s.pos = (done < pieces.size() ? pieces[done].begin : pieces.back().end) - bom;
    }
    if (ReadItems(file, sink, s, text, bom, messages) && !sink.Aborted()) {
        readToTheEnd();
    }
}

} // namespace veldramor::import

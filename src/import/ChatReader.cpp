// Chat exports: a top-level object whose "messages" array holds one object per message with id,
// content, author {id, name, nickname} and an optional reference {messageId}. The array is cut
// into its items by a small scanner and each item is parsed on its own, so that an export of any
// size is read with the memory of one message.
#include "import/Dates.h"
#include "import/ImportSink.h"
#include "import/JsonScan.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <simdjson.h>

namespace veldramor::import {

namespace {
constexpr size_t kPieceBytes = size_t{1} << 20;

using json::FirstFields;
using json::kMaxDepth;
using json::kMaxItem;
using json::Name;
using json::ReadItems;
using json::Scanner;
using json::TakeItem;
using json::Text;
using json::Where;

// Hands one parsed message object, which starts at offset in the file, to the sink; one without
// an id or an author is skipped (noted).
template <typename Out>
void TakeElement(simdjson::dom::element doc, size_t index, uint64_t offset, Out& sink,
                 std::string_view channel) {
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
    m.Channel = channel;
    sink.Add(m, where);
}

// Takes the parsed messages of one export, whose channel is named before its messages.
struct ChatTake {
    std::string channel;
    template <typename Out>
    void operator()(simdjson::dom::element doc, size_t index, uint64_t offset, Out& sink) const {
        TakeElement(doc, index, offset, sink, channel);
    }
};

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
    explicit PieceParser(const ChatTake& take) : take_(take) {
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
            take_(doc, ++index, 0, batch);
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
            TakeItem(parser, one, text.substr(start, s.pos - start), index, start, batch, take_);
            s.SkipSpace();
            if (s.AtEnd()) {
                return;
            }
            ++s.pos; // the ',' between two items
        }
    }
    simdjson::dom::parser parser_;
    std::vector<char> buf_;
    const ChatTake& take_;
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
    // Find the "messages" member of the top-level object, skipping the others but the channel's
    // name (of a channel named after the messages, the messages have none).
    ChatTake take;
    json::SmallValue small;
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
        const size_t start = s.pos;
        s.SkipValue(1, top);
        if (key == "channel") {
            take.channel = small.StringField(text.substr(start, s.pos - start), "name");
        }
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
        auto makeReader = [all, &take]() -> PieceReader {
            auto parser = std::make_shared<PieceParser>(take);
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
    if (ReadItems(file, sink, s, text, bom, messages, take) && !sink.Aborted()) {
        readToTheEnd();
    }
}

} // namespace veldramor::import

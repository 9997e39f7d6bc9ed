// Forum dumps as NDJSON, one comment or submission object a line: comments carry id, author,
// body, parent_id ("t1_" a comment, "t3_" a submission), created_utc and subreddit; submissions
// id, author, title, selftext, created_utc and subreddit. The fields differ by era: only these
// are read, the others passed over. Each line is parsed on its own, so that a damaged line costs
// that line only, and the file is read as a stream: the memory is that of a few lines.
#include "import/ByteSource.h"
#include "import/DumpFields.h"
#include "import/ImportSink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <simdjson.h>

namespace veldramor::import {

namespace {

constexpr size_t kMaxLine = size_t{32} << 20;
constexpr size_t kBlock = size_t{4} << 20;
// How often (in bytes) the progress is told and the pages behind are let go.
constexpr size_t kStep = size_t{16} << 20;
constexpr std::string_view kDeleted = "(deleted)";

// created_utc: seconds as an integer, a float (some years) or a string of either.
int64_t Seconds(simdjson::dom::element v) {
    switch (v.type()) {
    case simdjson::dom::element_type::INT64:
        return int64_t(v);
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE: {
        const double d = double(v);
        return std::isfinite(d) && std::fabs(d) < 1e15 ? static_cast<int64_t>(std::floor(d))
                                                       : Message::kNoTime;
    }
    case simdjson::dom::element_type::STRING:
        return SecondsText(std::string_view(v));
    default:
        return Message::kNoTime;
    }
}

// A key that a reply's parent_id names: "t1_ID" or "t3_ID"; another kind is found nowhere.
uint64_t ParentKey(std::string_view name) {
    DumpKind kind = DumpKind::Elsewhere;
    if (name.substr(0, 3) == "t1_") {
        kind = DumpKind::RedditComment;
    } else if (name.substr(0, 3) == "t3_") {
        kind = DumpKind::RedditSubmission;
    }
    const int64_t n = kind == DumpKind::Elsewhere ? -1 : Base36(name.substr(3));
    return n < 0 ? DumpKey(DumpKind::Elsewhere, 1) : DumpKey(kind, static_cast<uint64_t>(n));
}

class LineReader {
public:
    explicit LineReader(MessageSink& sink, size_t firstLine) : sink_(sink), line_(firstLine) {}

    // One line (without its line feed) whose bytes may be read up to capacity from its start,
    // as the parser's look ahead needs; offset: where it starts in the input.
    void Line(std::string_view text, size_t capacity, uint64_t offset) {
        const Place where{"line", line_++};
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        if (text.find_first_not_of(" \t") == std::string_view::npos) {
            return;
        }
        if (text.size() > kMaxLine) {
            sink_.Note(ImportIssue::TooLarge, where, offset, "a line over 32 MiB");
            return;
        }
        if (capacity < text.size() + simdjson::SIMDJSON_PADDING) {
            padded_.assign(text);
            padded_.append(simdjson::SIMDJSON_PADDING, ' ');
            Take(padded_.data(), text.size(), padded_.size(), where, offset);
        } else {
            Take(text.data(), text.size(), capacity, where, offset);
        }
    }
    size_t NextLine() const { return line_; }

private:
    // The bytes past the line up to capacity are the parser's padding.
    void Take(const char* data, size_t length, size_t /*capacity*/, const Place& where,
              uint64_t offset) {
        simdjson::dom::element doc;
        simdjson::dom::object object;
        if (parser_.parse(data, length, false).get(doc) || doc.get(object)) {
            sink_.Note(ImportIssue::NotAnObject, where, offset, "not a JSON object");
            return;
        }
        std::string_view id, author, parent, subreddit;
        bool hasId = false, hasAuthor = false, hasParent = false, comment = false, post = false;
        uint64_t size = 0;
        int64_t time = Message::kNoTime;
        for (const simdjson::dom::key_value_pair field : object) {
            const std::string_view key = field.key;
            const simdjson::dom::element value = field.value;
            // Most fields are none of these: the first letter and length say so.
            switch (key.size()) {
            case 2:
                if (key == "id") {
                    hasId = !value.get_string().get(id);
                }
                break;
            case 4:
                if (key == "body") {
                    std::string_view body;
                    if (!value.get_string().get(body)) {
                        size = body.size();
                    }
                    comment = true;
                }
                break;
            case 5:
                post = post || key == "title";
                break;
            case 6:
                if (key == "author") {
                    hasAuthor = !value.get_string().get(author);
                }
                break;
            case 8:
                if (key == "selftext") {
                    std::string_view body;
                    if (!value.get_string().get(body)) {
                        size = body.size();
                    }
                    post = true;
                }
                break;
            case 9:
                if (key == "parent_id") {
                    hasParent = !value.get_string().get(parent);
                    comment = true;
                } else if (key == "subreddit") {
                    if (value.get_string().get(subreddit)) {
                        subreddit = {};
                    }
                }
                break;
            case 11:
                if (key == "created_utc") {
                    time = Seconds(value);
                }
                break;
            default:
                break;
            }
        }
        const int64_t number = hasId ? Base36(id) : -1;
        if (number < 0) {
            sink_.Note(ImportIssue::NoId, where, offset,
                       hasId ? "the id is not a base-36 number" : "no id");
            return;
        }
        if (!hasAuthor || author.empty()) {
            sink_.Note(ImportIssue::NoSender, where, offset, "no author");
            return;
        }
        if (comment && !hasParent) {
            sink_.Note(ImportIssue::NoId, where, offset, "a comment without parent_id");
            return;
        }
        if (!comment && !post) {
            sink_.Note(ImportIssue::NoId, where, offset,
                       "neither a comment (body, parent_id) nor a submission (title, selftext)");
            return;
        }
        // Community names are compared without case; the channel is the name in lower case.
        channel_.assign(subreddit);
        for (char& c : channel_) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        Message m;
        m.Author = author == "[deleted]" || author == "[removed]" ? kDeleted : author;
        m.Size = size;
        m.Time = time;
        m.Channel = channel_;
        const auto n = static_cast<uint64_t>(number);
        sink_.AddNumbered(
            m, DumpKey(comment ? DumpKind::RedditComment : DumpKind::RedditSubmission, n),
            comment ? ParentKey(parent) : 0, where);
    }

    MessageSink& sink_;
    size_t line_;
    simdjson::dom::parser parser_;
    std::string padded_;
    std::string channel_;
};

} // namespace

int64_t SecondsText(std::string_view text) {
    if (text.empty() || text.size() > 24) {
        return Message::kNoTime;
    }
    char buf[32];
    std::memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    char* end = nullptr;
    const double d = std::strtod(buf, &end);
    if (end != buf + text.size() || !std::isfinite(d) || std::fabs(d) >= 1e15) {
        return Message::kNoTime;
    }
    return static_cast<int64_t>(std::floor(d));
}

bool RedditLine(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '{' &&
           line.find("\"author\"") != std::string_view::npos &&
           line.find("\"created_utc\"") != std::string_view::npos &&
           line.find("\"subreddit\"") != std::string_view::npos;
}

void ReadReddit(MappedFile& file, MessageSink& sink) {
    const std::string_view text = file.Text();
    const MappedFile::Origin& origin = file.Start();
    LineReader lines(sink, origin.Line);
    size_t pos = 0;
    size_t step = kStep;
    while (pos < text.size()) {
        const void* feed = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const size_t end = feed != nullptr
                               ? static_cast<size_t>(static_cast<const char*>(feed) - text.data())
                               : text.size();
        lines.Line(text.substr(pos, end - pos), text.size() - pos, origin.Offset + pos);
        pos = end + 1;
        if (pos >= step) {
            step = pos + kStep;
            file.Release(pos);
            if (!sink.Continue(pos)) {
                return;
            }
        }
    }
    sink.Continue(text.size());
}

void ReadReddit(ByteSource& source, std::string_view ahead, MessageSink& sink) {
    LineReader lines(sink, 1);
    // The block read, its lines taken from begin; the bytes past the data are the parser's
    // padding.
    std::string buffer(std::max(kBlock, ahead.size()) + simdjson::SIMDJSON_PADDING, ' ');
    std::memcpy(buffer.data(), ahead.data(), ahead.size());
    size_t begin = 0;
    size_t end = ahead.size();
    size_t scanned = 0;  // up to where the text was looked through for line feeds
    uint64_t offset = 0; // of begin in the input
    bool over = false;   // a line too long is being passed over up to its end
    bool done = false;
    while (!done) {
        if (buffer.size() - simdjson::SIMDJSON_PADDING - end < kBlock / 4) {
            // Nearly full: the line in it moves to the front, and the buffer grows for a long
            // one.
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            scanned -= begin;
            begin = 0;
            if (end + kBlock > buffer.size() - simdjson::SIMDJSON_PADDING) {
                buffer.resize(end + kBlock + simdjson::SIMDJSON_PADDING, ' ');
            }
        }
        const size_t got =
            source.Read(buffer.data() + end, buffer.size() - simdjson::SIMDJSON_PADDING - end);
        done = got == 0;
        end += got;
        size_t at = scanned;
        while (true) {
            const void* feed = std::memchr(buffer.data() + at, '\n', end - at);
            if (feed == nullptr) {
                break;
            }
            const size_t lineEnd =
                static_cast<size_t>(static_cast<const char*>(feed) - buffer.data());
            if (over) {
                over = false;
            } else {
                lines.Line(std::string_view(buffer.data() + begin, lineEnd - begin),
                           buffer.size() - begin, offset);
            }
            offset += lineEnd + 1 - begin;
            begin = at = lineEnd + 1;
        }
        scanned = end;
        if (!over && end - begin > kMaxLine) {
            lines.Line(std::string_view(buffer.data() + begin, end - begin), 0, offset);
            over = true;
        }
        if (over) {
            offset += end - begin;
            begin = end;
        }
        if (done && begin < end && !over && !source.Cut()) {
            // The last line, without a line feed; one that damage cut is not read.
            lines.Line(std::string_view(buffer.data() + begin, end - begin), buffer.size() - begin,
                       offset);
        }
        if (!sink.Continue(source.Position())) {
            return;
        }
        if (begin == end) {
            begin = end = scanned = 0;
        }
    }
}

} // namespace veldramor::import

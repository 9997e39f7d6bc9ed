#include "log/ForumLog.h"

#include "log/ByteScan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldramor {

namespace {

// "へのコメント" in Shift-JIS.
constexpr std::string_view kCommentMarker = "\x82\xd6\x82\xcc\x83\x52\x83\x81\x83\x93\x83\x67";

// Offsets of the format are 32-bit signed integers: a log of 2 GiB or more is refused.
constexpr int64_t kMaxLogSize = int64_t{2147483647};

void CheckLogSize(const std::string& path, int64_t size) {
    if (size > kMaxLogSize) {
        throw LogIoError(path + " is 2 GiB or larger, beyond the offsets of the log format");
    }
}

// The block size of the offset-based reader.
constexpr size_t kBlockSize = 256;

bool IsSjisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a log for reading; its size comes in st. Only a regular file is a log: a FIFO would
// block the open and a device such as /dev/zero would never end, so the open does not wait and
// anything else is refused.
int OpenRegular(const std::string& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw LogIoError("cannot open " + path + ": " + std::strerror(errno));
    }
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw LogIoError("cannot take the size of " + path + ": " + std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw LogIoError("cannot read " + path + ": not a regular file");
    }
    return fd;
}

FilePtr OpenLog(const std::string& path, int64_t& size) {
    struct stat st {};
    const int fd = OpenRegular(path, st);
    FilePtr f(::fdopen(fd, "rb"));
    if (!f) {
        const int error = errno;
        ::close(fd);
        throw LogIoError("cannot open " + path + ": " + std::strerror(error));
    }
    if (fseeko(f.get(), 0, SEEK_END) != 0) {
        throw LogIoError("cannot position in " + path);
    }
    const off_t end = ftello(f.get());
    if (end < 0) {
        throw LogIoError("cannot take the size of " + path);
    }
    size = static_cast<int64_t>(end);
    CheckLogSize(path, size);
    if (fseeko(f.get(), 0, SEEK_SET) != 0) {
        throw LogIoError("cannot position in " + path);
    }
    return f;
}

// Shift-JIS aware search: a match never begins on the second byte of a double-byte character.
// Plain byte search from `from`. In Shift-JIS text the first byte of a key is often a common
// lead byte, so the search runs on its second byte, which is rarer.
size_t FindBytes(std::string_view text, std::string_view key, size_t from) {
    if (key.size() < 2) {
        return text.find(key, from);
    }
    const char* data = text.data();
    const size_t last = text.size() >= key.size() ? text.size() - key.size() : 0;
    for (size_t at = from; text.size() >= key.size() && at <= last;) {
        const size_t hit = FindByte(data, at + 1, last + 2, key[1]);
        if (hit == last + 2) {
            break;
        }
        const size_t candidate = hit - 1;
        if (std::memcmp(data + candidate, key.data(), key.size()) == 0) {
            return candidate;
        }
        at = candidate + 1;
    }
    return std::string_view::npos;
}

// Whether the run of lead-range bytes that ends just before text[at] is of odd length;
// leadRunOdd tells the same for the text that went before text[0].
bool LeadRunOdd(std::string_view text, size_t at, bool leadRunOdd) {
    size_t run = 0;
    while (run < at && IsSjisLeadByte(static_cast<unsigned char>(text[at - run - 1]))) {
        ++run;
    }
    return (run % 2 == 1) != (run == at && leadRunOdd);
}

// The first match of key at or after `from` that begins a character. The text may continue
// earlier text, of which leadRunOdd tells the run of lead-range bytes at its end.
size_t FindSjis(std::string_view text, std::string_view key, size_t from = 0,
                bool leadRunOdd = false) {
    if (key.empty()) {
        return std::string_view::npos;
    }
    // Find candidates with the byte search, then tell whether each starts a character. A byte
    // outside the lead-byte ranges always ends a character (it is a one-byte character or a
    // second byte), so a character starts right after it; from there on, a run of lead-range
    // bytes is read in pairs. The candidate starts a character when the run of lead-range bytes
    // just before it has even length; this is the same as walking the characters from the start.
    for (;;) {
        const size_t candidate = FindBytes(text, key, from);
        if (candidate == std::string_view::npos) {
            return candidate;
        }
        if (!LeadRunOdd(text, candidate, leadRunOdd)) {
            return candidate;
        }
        from = candidate + 1;
    }
}

} // namespace

bool IsHeaderLine(std::string_view line) {
    using namespace header;
    if (line.size() < kMinLength) {
        return false;
    }
    const bool formA = line[kSlashA] == '/' && line[kSpaceA] == ' ' && line[kGapA] == ' ' &&
                       line[kGapA + 1] == ' ';
    const bool formB = line[kSlashB] == '/' && line[kSpaceB] == ' ' && line[kGapB] == ' ' &&
                       line[kGapB + 1] == ' ';
    return formA || formB;
}

int32_t ReadArticleText(const std::string& path, int32_t offset, std::string& text) {
    text.clear();
    int64_t size = 0;
    FilePtr f = OpenLog(path, size);
    if (offset < 0 || offset >= size) {
        return 0;
    }
    if (fseeko(f.get(), offset, SEEK_SET) != 0) {
        throw LogIoError("cannot position in " + path);
    }
    size_t lineStart = 0;
    char block[kBlockSize];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, f.get());
        if (got == 0) {
            if (std::ferror(f.get())) {
                throw LogIoError("cannot read " + path);
            }
            return 0; // end of file without a further header line
        }
        text.append(block, got);
        for (;;) {
            const size_t lf = text.find('\n', lineStart);
            if (lf == std::string::npos) {
                break;
            }
            if (lineStart > 0 && lf - lineStart > 21 &&
                IsHeaderLine(std::string_view(text).substr(lineStart, lf - lineStart))) {
                text.resize(lineStart);
                return static_cast<int32_t>(offset + static_cast<int64_t>(lineStart));
            }
            lineStart = lf + 1;
        }
    }
}

namespace {

// The end of line 2 (a line feed in [from, end), or end), and whether the second byte of the
// comment marker occurs before it: without one there is no marker to look for.
size_t EndOfLine2(const char* base, size_t from, size_t end, bool& markerByte) {
    return LineEndSeeing(base, from, end, kCommentMarker[1], markerByte);
}

// The number field: five digits as the common case, anything else as the log's integer rules say.
bool ParseNumberField(std::string_view field, int32_t& value) {
    if (field.size() == 5) {
        int32_t v = 0;
        bool digits = true;
        for (const char c : field) {
            digits = digits && c >= '0' && c <= '9';
            v = v * 10 + (c - '0');
        }
        if (digits) {
            value = v;
            return true;
        }
    }
    return ParseLogInt(field, value);
}

// The columns the fields of the header line are taken from: the article number, the member ID
// and the handle, which may run over the end of the line.
constexpr size_t kHeadBytes = header::kHandleA + header::kHandleLength;

// Sets every field but the comment reference from the article's first kHeadBytes bytes (fewer
// when the article is shorter) and its size; returns whether the article is accepted.
bool HeaderFieldViews(std::string_view head, int32_t size, ArticleFieldViews& f) {
    // Each field set on its own: assigning a whole cleared struct costs a stalled copy here.
    f.ID = {};
    f.Handle = {};
    f.CommentRef = {};
    f.CommentTo = 0;
    f.Size = size;
    using namespace header;
    if (!ParseNumberField(head.substr(kNumber, kNumberLength), f.Number)) {
        f.Number = -1;
    }
    if (head.size() >= kId + kIdLength && IsMemberId(head.substr(kId, kIdLength))) {
        f.ID = head.substr(kId, kIdLength);
    }
    const size_t handleStart =
        (head.size() > kSlashA && head[kSlashA] == '/') ? kHandleA : kHandleB;
    if (head.size() > handleStart) {
        f.Handle = TrimHandle(head.substr(handleStart, kHandleLength));
    }
    return !f.ID.empty() && f.Number >= 0;
}

// The comment reference of line 2 (the piece from the first line feed on), once the first
// marker that begins a character has been found at pos; false when it gives none.
bool CommentRefAt(std::string_view piece, size_t pos, std::string_view& ref, int32_t& to) {
    // The 1-based position must be above 5: five bytes stand before the marker.
    if (pos + 1 <= 5) {
        return false;
    }
    int32_t value = 0;
    if (!ParseLogInt(piece.substr(pos - 5, 5), value) || value <= 0) {
        return false;
    }
    ref = piece.substr(pos - 5, 5);
    to = value;
    return true;
}

// The fields of an article's text whose first line ends at lf1 (or at the end of the text).
bool ExtractFieldViews(std::string_view text, size_t lf1, ArticleFieldViews& f) {
    const bool accepted =
        HeaderFieldViews(text.substr(0, kHeadBytes), static_cast<int32_t>(text.size()), f);
    if (lf1 != text.size()) {
        bool markerByte = false;
        const size_t lf2 = EndOfLine2(text.data(), lf1 + 1, text.size(), markerByte);
        if (lf2 != text.size() && markerByte) {
            const std::string_view piece = text.substr(lf1, lf2 - lf1);
            const size_t pos = FindSjis(piece, kCommentMarker);
            if (pos != std::string_view::npos) {
                CommentRefAt(piece, pos, f.CommentRef, f.CommentTo);
            }
        }
    }
    return accepted;
}

void CopyFields(const ArticleFieldViews& v, ArticleFields& f) {
    // The strings keep their storage from one article to the next.
    f.Number = v.Number;
    f.Size = v.Size;
    f.ID.assign(v.ID);
    f.Handle.assign(v.Handle);
    f.CommentRef.assign(v.CommentRef);
    f.CommentTo = v.CommentTo;
}

} // namespace

bool ExtractFields(std::string_view text, ArticleFields& f) {
    ArticleFieldViews v;
    const bool accepted = ExtractFieldViews(text, FindLineFeed(text.data(), 0, text.size()), v);
    CopyFields(v, f);
    return accepted;
}

int32_t ReadArticle(const std::string& path, int32_t offset, ArticleFields& fields) {
    std::string text;
    int32_t next = ReadArticleText(path, offset, text);
    while (next > 0) {
        if (ExtractFields(text, fields)) {
            return next;
        }
        next = ReadArticleText(path, next, text);
    }
    return 0;
}

// What the fields need of an article that outgrew the reader's buffer, taken from its bytes as
// they go by: its first bytes, where its first line ends, and the first comment marker of its
// second line with the five bytes before it. Line 2 is searched a piece at a time, carrying
// its last bytes (a marker across the border, and the five bytes before a marker) and the run
// of lead-range bytes at its end, so a line 2 of any length costs a fixed amount of memory.
struct ForumLogReader::Digest {
    static constexpr size_t kPiece = size_t{64} << 10;
    static constexpr size_t kCarry = 16; // the marker's 12 bytes less one, and five before it

    enum class Stage { Line1, Line2, Line2End, Done };
    char head[kHeadBytes] = {};
    size_t headLen = 0;
    Stage stage = Stage::Line1;
    std::string line2; // the end of line 2 (from the first line feed on) not yet searched through
    size_t searchFrom = 0;
    bool leadRunOdd = false;
    bool marker = false; // the first marker is found; ref is the reference it gives, if any
    char ref[5] = {};
    size_t refLen = 0;
    int32_t refTo = 0;

    void Reset() {
        headLen = 0;
        stage = Stage::Line1;
        line2.clear();
        searchFrom = 0;
        leadRunOdd = false;
        marker = false;
        refLen = 0;
        refTo = 0;
    }

    // The next n bytes of the article's text.
    void Feed(const char* data, size_t n) {
        if (headLen < kHeadBytes) {
            const size_t k = std::min(kHeadBytes - headLen, n);
            std::memcpy(head + headLen, data, k);
            headLen += k;
        }
        size_t at = 0;
        while (at < n && stage != Stage::Done) {
            const size_t lf = FindLineFeed(data, at, n);
            if (stage == Stage::Line1) {
                if (lf == n) {
                    return;
                }
                stage = Stage::Line2;
                line2.assign(1, '\n');
                at = lf + 1;
            } else if (stage == Stage::Line2) {
                const size_t end = std::min(lf, at + kPiece);
                line2.append(data + at, end - at);
                at = end;
                const bool ended = end < n && data[end] == '\n';
                SearchLine2(ended);
            } else { // Line2End: the marker is found, line 2 must still end inside the article
                if (lf == n) {
                    return;
                }
                stage = Stage::Done;
            }
        }
    }

    void SearchLine2(bool ended) {
        const size_t pos = FindSjis(line2, kCommentMarker, searchFrom, leadRunOdd);
        if (pos != std::string_view::npos) {
            std::string_view r;
            int32_t to = 0;
            if (CommentRefAt(line2, pos, r, to)) {
                std::memcpy(ref, r.data(), r.size());
                refLen = r.size();
                refTo = to;
            }
            marker = true;
            stage = ended ? Stage::Done : Stage::Line2End;
        } else if (ended) {
            stage = Stage::Done;
        } else if (line2.size() > kCarry) {
            // Candidates up to size - 12 have been tried; keep what a later match may need.
            const size_t cut = line2.size() - kCarry;
            searchFrom = line2.size() - (kCommentMarker.size() - 1) - cut;
            leadRunOdd = LeadRunOdd(line2, cut, leadRunOdd);
            line2.erase(0, cut);
        }
    }

    bool Finish(int32_t size, ArticleFieldViews& f) const {
        const bool accepted = HeaderFieldViews(std::string_view(head, headLen), size, f);
        if (stage == Stage::Done && marker && refLen > 0) {
            f.CommentRef = std::string_view(ref, refLen);
            f.CommentTo = refTo;
        }
        return accepted;
    }
};

ForumLogReader::ForumLogReader(const std::string& path, size_t blockSize, size_t maxHeld)
    : blockSize_(blockSize == 0 ? 1 : blockSize), maxHeld_(maxHeld),
      digest_(std::make_unique<Digest>()), slashes_(new uint32_t[kScanWindow + kScanSlack]) {
    static const SlashScanner best = SlashScanners().front();
    scan_ = best;
    // Read straight into the buffer, without a library buffer in between.
    struct stat st {};
    fd_ = OpenRegular(path, st);
    size_ = static_cast<int64_t>(st.st_size);
    try {
        CheckLogSize(path, size_);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

ForumLogReader::~ForumLogReader() {
    ::close(fd_);
}

bool ForumLogReader::Fill() {
    if (eof_) {
        return false;
    }
    // Drop what lies before the current article. An article that leaves no room for a block in
    // a buffer of the full size goes to the digest, all but the bytes a probe still looks at (a
    // "/" at scanIdx_ or later looks back six bytes at most).
    size_t drop = artIdx_;
    if (cap_ - (len_ - drop) < blockSize_ && cap_ >= maxHeld_ && scanIdx_ > artIdx_ + 8) {
        const size_t keep = scanIdx_ - 8;
        if (!spilled_) {
            digest_->Reset();
            spilled_ = true;
        }
        digest_->Feed(buf_.get() + artIdx_, keep - artIdx_);
        drop = keep;
    }
    if (drop > 0) {
        std::memmove(buf_.get(), buf_.get() + drop, len_ - drop);
        len_ -= drop;
        scanIdx_ -= drop;
        lfFrom_ = awaiting_ ? lfFrom_ - drop : 0;
        bufOffset_ += static_cast<int64_t>(drop);
        artIdx_ = 0;
    }
    if (cap_ - len_ < blockSize_) {
        const size_t cap =
            std::max(std::min(cap_ * 2, std::max(maxHeld_, cap_)), len_ + blockSize_);
        std::unique_ptr<char[]> bigger(new char[cap]);
        if (len_ > 0) {
            std::memcpy(bigger.get(), buf_.get(), len_);
        }
        buf_ = std::move(bigger);
        cap_ = cap;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buf_.get() + len_, cap_ - len_);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw LogIoError(std::string("cannot read the forum log: ") + std::strerror(errno));
        }
        if (got == 0) {
            eof_ = true;
            // A log cut short or grown while it was read is not the log that was opened.
            struct stat st {};
            if (bufOffset_ + static_cast<int64_t>(len_) != size_ || ::fstat(fd_, &st) != 0 ||
                st.st_size != size_) {
                throw LogIoError("the forum log changed while it was read (" +
                                 std::to_string(size_) + " bytes when it was opened, " +
                                 std::to_string(bufOffset_ + static_cast<int64_t>(len_)) +
                                 " read)");
            }
            return false;
        }
        len_ += static_cast<size_t>(got);
        if (bufOffset_ + static_cast<int64_t>(len_) > size_) {
            throw LogIoError("the forum log changed while it was read (it grew past the " +
                             std::to_string(size_) + " bytes it had when it was opened)");
        }
        return true;
    }
}

ForumLogReader::Probe ForumLogReader::ProbeSlash(size_t p, size_t& lineStart) {
    const char* base = buf_.get();
    // A header line has its "/" in column 6 (form A) or column 4 (form B); the earlier line
    // start is tried first.
    for (const size_t column : {header::kSlashA, header::kSlashB}) {
        if (p <= column) {
            continue;
        }
        const size_t start = p - column;
        // Only a line after the article's first one, starting after a line feed, counts.
        if (start <= artIdx_ || base[start - 1] != '\n') {
            continue;
        }
        // The columns of the form, in a line of more than 21 bytes before its line feed.
        if (len_ - start < header::kMinLength) {
            if (eof_) {
                continue;
            }
            return Probe::NeedMore;
        }
        if (!IsHeaderLine(std::string_view(base + start, header::kMinLength))) {
            continue;
        }
        const size_t lf = FindLineFeed(base, start, len_);
        if (lf - start < header::kMinLength || (lf == len_ && eof_)) {
            continue;
        }
        lineStart = start;
        nextHeaderLf_ = lf == len_ ? kNoLine : lf - start;
        return Probe::Header;
    }
    return Probe::No;
}

bool ForumLogReader::EndArticle(size_t lineStart, ArticleFieldViews& fields) {
    bool accepted = false;
    int64_t size = 0;
    if (spilled_) {
        digest_->Feed(buf_.get() + artIdx_, lineStart - artIdx_);
        size = bufOffset_ + static_cast<int64_t>(lineStart) - articleOffset_;
        accepted = digest_->Finish(static_cast<int32_t>(size), fields);
        spilled_ = false;
    } else {
        const std::string_view text(buf_.get() + artIdx_, lineStart - artIdx_);
        // The line feed of the article's header line is known from when that line was found;
        // the text before the first header line has to be searched.
        const size_t lf1 =
            headerLf_ == kNoLine ? FindLineFeed(text.data(), 0, text.size()) : headerLf_;
        accepted = ExtractFieldViews(text, lf1, fields);
        size = static_cast<int64_t>(text.size());
    }
    headerLf_ = nextHeaderLf_;
    articleOffset_ += size;
    artIdx_ = lineStart;
    return accepted;
}

bool ForumLogReader::EndAt(size_t lineStart, ArticleFieldViews& fields) {
    if (!EndArticle(lineStart, fields)) {
        return false;
    }
    if (headerLf_ != kNoLine) {
        return true;
    }
    Hold(fields);
    return false;
}

void ForumLogReader::Hold(const ArticleFieldViews& fields) {
    pending_ = fields;
    char* at = pendingBytes_;
    for (std::string_view* v : {&pending_.ID, &pending_.Handle, &pending_.CommentRef}) {
        if (!v->empty()) {
            std::memcpy(at, v->data(), v->size());
        }
        *v = std::string_view(at, v->size());
        at += v->size();
    }
    awaiting_ = true;
    lfFrom_ = len_;
    // The rest of what has been read belongs to the held line, which holds no line start; the
    // next turn of Next() waits for its line feed.
    slashNext_ = slashEnd_ = 0;
}

int32_t ForumLogReader::Next(ArticleFields& fields) {
    ArticleFieldViews views;
    const int32_t next = Next(views);
    if (next > 0) {
        CopyFields(views, fields);
    }
    return next;
}

int32_t ForumLogReader::Next(ArticleFieldViews& fields) {
    // Every header line holds a "/" in column 4 or 6, and a "/" is never the second byte of a
    // Shift-JIS character: only the lines around each "/" need a look. The slashes are listed a
    // window at a time with the widest vector instructions the processor has.
    for (;;) {
        if (awaiting_) {
            if (FindLineFeed(buf_.get(), lfFrom_, len_) < len_) {
                awaiting_ = false;
                fields = pending_;
                return static_cast<int32_t>(articleOffset_);
            }
            // No line starts before the line feed: the scan may go on from there.
            lfFrom_ = len_;
            scanIdx_ = len_;
            if (!Fill()) {
                return 0;
            }
            continue;
        }
        size_t lineStart = 0;
        bool needMore = false;
        while (slashNext_ < slashEnd_) {
            const size_t p = slashes_[slashNext_];
            const Probe probe = ProbeSlash(p, lineStart);
            if (probe == Probe::NeedMore) {
                // Look at this "/" again once more has been read; the list is made afresh then.
                scanIdx_ = p;
                slashNext_ = slashEnd_ = 0;
                needMore = true;
                break;
            }
            ++slashNext_;
            if (probe == Probe::Header && EndAt(lineStart, fields)) {
                return static_cast<int32_t>(articleOffset_);
            }
        }
        if (!needMore && len_ - scanIdx_ >= 64) {
            const size_t window = std::min(len_ - scanIdx_, kScanWindow) & ~size_t{63};
            slashEnd_ = scan_(buf_.get(), scanIdx_, scanIdx_ + window, slashes_.get());
            slashNext_ = 0;
            scanIdx_ += window;
            continue;
        }
        // Fewer than 64 bytes are left: byte by byte.
        const char* base = buf_.get();
        while (!needMore && scanIdx_ < len_) {
            const size_t p = scanIdx_;
            if (base[p] != '/') {
                ++scanIdx_;
                continue;
            }
            const Probe probe = ProbeSlash(p, lineStart);
            if (probe == Probe::NeedMore) {
                needMore = true;
                break;
            }
            scanIdx_ = p + 1;
            if (probe == Probe::Header && EndAt(lineStart, fields)) {
                return static_cast<int32_t>(articleOffset_);
            }
        }
        if (!Fill() && scanIdx_ >= len_) {
            return 0; // the text after the last header line is never delivered
        }
    }
}

} // namespace veldramor

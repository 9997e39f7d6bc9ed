// The forum log reader: splits a Shift-JIS forum log into articles by the fixed-column layout of
// their header lines and takes the fields of each article.
#pragma once

#include "log/ByteScan.h"
#include "log/Member.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

// An input/output failure of the reader (file cannot be opened, positioned or read, or is too
// large for the 32-bit offsets of the format).
class LogIoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The byte columns of a header line, counted from 0. Form A: "/" in column 5, spaces in columns
// 11, 20 and 21, the handle from column 22; form B: "/" in column 3, spaces in 9, 18 and 19, the
// handle from column 20. Both hold the article number in columns 0 to 4 and the member ID in 12
// to 19; a header line is longer than 21 bytes.
namespace header {
inline constexpr size_t kMinLength = 22;
inline constexpr size_t kSlashA = 5, kSpaceA = 11, kGapA = 20;
inline constexpr size_t kSlashB = 3, kSpaceB = 9, kGapB = 18;
inline constexpr size_t kNumber = 0, kNumberLength = 5;
inline constexpr size_t kId = 12, kIdLength = 8;
inline constexpr size_t kHandleA = 22, kHandleB = 20, kHandleLength = 16;
} // namespace header

// Whether a line (without its line feed) is a header line of form A or form B. Only the byte
// tests of the layout decide; the caller has checked that it is not the first line read.
bool IsHeaderLine(std::string_view line);

// Text of the article that starts at the offset; returns the offset of the next header line, or 0
// when the end of the file comes first (the text then runs to the end of the file).
// Throws LogIoError.
int32_t ReadArticleText(const std::string& path, int32_t offset, std::string& text);

// Takes the fields of an article's text; returns whether the article is accepted.
bool ExtractFields(std::string_view text, ArticleFields& fields);

// Reads articles from the offset until one is accepted; returns the offset of the header line
// that follows it (> 0), or 0 when there is none. Throws LogIoError.
int32_t ReadArticle(const std::string& path, int32_t offset, ArticleFields& fields);

// The same walk as repeated ReadArticle calls from offset 0, through one open file read in order.
// Memory held: a buffer of at most about maxHeld + blockSize bytes, whatever the articles' sizes.
// An article that outgrows it is taken apart on the way: its first bytes, where its first line
// ends and what its second line says are kept, the rest only counted.
class ForumLogReader {
public:
    // Throws LogIoError when the file cannot be opened or is 2 GiB or larger.
    explicit ForumLogReader(const std::string& path, size_t blockSize = size_t{128} << 10,
                            size_t maxHeld = size_t{1} << 20);
    ~ForumLogReader();
    ForumLogReader(const ForumLogReader&) = delete;
    ForumLogReader& operator=(const ForumLogReader&) = delete;

    int64_t FileSize() const { return size_; }
    // Next accepted article; returns the offset of the following header line (> 0), or 0 at the
    // end. Throws LogIoError.
    int32_t Next(ArticleFields& fields);
    // The same, with the fields as views into the buffer, valid until the next call.
    int32_t Next(ArticleFieldViews& fields);

private:
    struct Digest;
    bool Fill(); // reads the next block; false at the end of the file
    enum class Probe { No, Header, NeedMore };
    // Whether the "/" at p lies in column 4 or 6 of a header line after the article's first
    // line; NeedMore when that cannot be told before more of the file has been read. A line
    // whose columns match and that is more than 21 bytes long is a header line as soon as its
    // line feed arrives; nextHeaderLf_ is kNoLine while it has not arrived yet.
    Probe ProbeSlash(size_t p, size_t& lineStart);
    // Ends the current article at the header line starting at lineStart; true when accepted.
    bool EndArticle(size_t lineStart, ArticleFieldViews& fields);
    // EndArticle, and whether the article is to be delivered now: an accepted one whose header
    // line has not ended yet is held instead.
    bool EndAt(size_t lineStart, ArticleFieldViews& fields);
    // Keeps the fields of an accepted article until the line feed of the header line that ends
    // it has been read (a line without one at the end of the file is no header line).
    void Hold(const ArticleFieldViews& fields);

    int fd_ = -1;
    int64_t size_ = 0;
    size_t blockSize_;
    size_t maxHeld_;
    bool eof_ = false;
    std::unique_ptr<char[]> buf_; // the current article from its start, and the bytes after it
    size_t cap_ = 0;              // allocated size of buf_
    size_t len_ = 0;              // bytes held in buf_
    int64_t bufOffset_ = 0;       // file offset of buf_[0]
    // Start of the current article in buf_; when the article outgrew the buffer (spilled_), the
    // first of its bytes not yet given to digest_.
    size_t artIdx_ = 0;
    bool spilled_ = false;
    std::unique_ptr<Digest> digest_;
    size_t scanIdx_ = 0; // where the search for the next "/" resumes
    static constexpr size_t kScanWindow = 4096;
    SlashScanner scan_ = nullptr;
    std::unique_ptr<uint32_t[]> slashes_; // the slashes found before scanIdx_ not looked at yet
    size_t slashNext_ = 0;
    size_t slashEnd_ = 0;
    static constexpr size_t kNoLine = ~size_t{0};
    bool awaiting_ = false; // pending_ waits for a line feed, searched for up to lfFrom_
    size_t lfFrom_ = 0;
    ArticleFieldViews pending_;
    char pendingBytes_[32] = {};
    int64_t articleOffset_ = 0; // file offset of the current article
    size_t headerLf_ =
        kNoLine; // the line feed of the current article's header line, from its start
    size_t nextHeaderLf_ = kNoLine; // the same for the header line that ends the article
};

} // namespace veldramor

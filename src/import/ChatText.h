// What the readers of chat apps' text exports (WhatsApp, LINE) share: walking the lines of the
// text, and the numbers of their dates and times.
#pragma once

#include "import/ImportSink.h"

#include <cstring>

namespace veldramor::import::chat {

// The lines of a text, each without its line feed and the carriage return before it.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // The next line, or false at the end of the text.
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) {
            return false;
        }
        start_ = pos_;
        const void* feed = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
        const size_t end = feed == nullptr
                               ? text_.size()
                               : static_cast<size_t>(static_cast<const char*>(feed) - text_.data());
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos_ = end + 1;
        ++number_;
        return true;
    }
    // Where the line read last starts, where the next one starts, and the line's number (from 1).
    size_t Start() const { return start_; }
    size_t Position() const { return std::min(pos_, text_.size()); }
    size_t Number() const { return number_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t start_ = 0;
    size_t number_ = 0;
};

// Reads from min to max decimal digits at text[i]; false (i unchanged) when fewer stand there.
// Digits past max are left for the caller to see.
inline bool Digits(std::string_view text, size_t& i, size_t min, size_t max, unsigned& value) {
    size_t n = 0;
    unsigned v = 0;
    while (n < max && i + n < text.size() && text[i + n] >= '0' && text[i + n] <= '9') {
        v = v * 10 + static_cast<unsigned>(text[i + n] - '0');
        ++n;
    }
    if (n < min) {
        return false;
    }
    i += n;
    value = v;
    return true;
}

// Hands the progress to the sink and lets the file's pages behind go, every few hundred KiB of
// the text; false once the import is aborted.
class Progress {
public:
    Progress(MappedFile& file, MessageSink& sink, size_t base)
        : file_(file), sink_(sink), base_(base) {}
    bool At(size_t pos) {
        if (pos < next_) {
            return true;
        }
        next_ = pos + kStep;
        file_.Release(base_ + pos);
        return sink_.Continue(base_ + pos);
    }

private:
    static constexpr size_t kStep = size_t{256} << 10;
    MappedFile& file_;
    MessageSink& sink_;
    size_t base_;
    size_t next_ = 0;
};

} // namespace veldramor::import::chat

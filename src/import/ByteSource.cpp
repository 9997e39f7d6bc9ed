/*
 * Reads bytes from a file descriptor or from a zstd stream decoded on the fly. FileSource counts
 * the bytes it returns as its position; ZstdSource pulls compressed blocks from another source,
 * feeds them to libzstd's streaming decoder, and reports that source's position.
 */
#include "import/ByteSource.h"

#include "import/Import.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <unistd.h>
#include <zstd.h>

namespace veldramor::import {

FileSource::FileSource(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw ImportError("cannot open " + path + ": " + std::strerror(errno));
    }
}

FileSource::~FileSource() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

size_t FileSource::Read(char* to, size_t n) {
    // A read cut by a signal is retried; a short read is returned as it is, and 0 is the end.
    while (true) {
        const ssize_t got = ::read(fd_, to, n);
        if (got >= 0) {
            position_ += static_cast<uint64_t>(got);
            return static_cast<size_t>(got);
        }
        if (errno != EINTR) {
            throw ImportError("cannot read " + path_ + ": " + std::strerror(errno));
        }
    }
}

bool IsZstd(std::string_view head) {
    return head.substr(0, 4) == "\x28\xB5\x2F\xFD";
}

namespace {

// Raises libzstd's default window limit, which would refuse frames with windows up to 2 GiB.
constexpr int kMaxWindowLog = 31;

ZSTD_DStream* Stream(void* p) {
    return static_cast<ZSTD_DStream*>(p);
}

} // namespace

ZstdSource::ZstdSource(ByteSource& compressed)
    : compressed_(compressed), stream_(ZSTD_createDStream()) {
    if (stream_ == nullptr) {
        throw std::bad_alloc();
    }
    ZSTD_DCtx_setParameter(Stream(stream_), ZSTD_d_windowLogMax, kMaxWindowLog);
    // Reserves the input buffer, then empties it so that the first Read fetches data.
    in_.resize(ZSTD_DStreamInSize());
    in_.resize(0);
}

ZstdSource::~ZstdSource() {
    ZSTD_freeDStream(Stream(stream_));
}

size_t ZstdSource::Read(char* to, size_t n) {
    ZSTD_outBuffer out{to, n, 0};
    // Loops until some output appears, since the decoder may take input and give nothing yet; n of
    // 0 returns 0 at once.
    while (out.pos == 0 && n > 0) {
        if (inPos_ == in_.size() && !inEnd_) {
            in_.resize(ZSTD_DStreamInSize());
            in_.resize(compressed_.Read(in_.data(), in_.size()));
            inPos_ = 0;
            inEnd_ = in_.empty();
        }
        // With no input left, an open frame means truncated data; otherwise the stream ended
        // cleanly.
        if (inPos_ == in_.size()) {
            if (frameOpen_) {
                throw ImportError("the zstd data end early, at compressed byte " +
                                  std::to_string(compressed_.Position()));
            }
            return 0;
        }
        ZSTD_inBuffer in{in_.data(), in_.size(), inPos_};
        const size_t rc = ZSTD_decompressStream(Stream(stream_), &out, &in);
        inPos_ = in.pos;
        if (ZSTD_isError(rc) != 0) {
            throw ImportError(std::string("the zstd data cannot be decompressed (") +
                              ZSTD_getErrorName(rc) + "), near compressed byte " +
                              std::to_string(compressed_.Position() - (in_.size() - inPos_)));
        }
        // rc is 0 where a frame ends; frames may follow one another.
        frameOpen_ = rc != 0;
    }
    // Returns as soon as any output exists, often fewer than n bytes.
    return out.pos;
}

} // namespace veldramor::import

// Inputs read as a stream a block at a time, for dumps far larger than memory: a file, the
// member of an archive, or a zstd stream decoded here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veldramor::import {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes into to; 0 at the end. Throws ImportError when the data cannot be
    // read (a strict import); a lenient source ends early instead and says so with Cut.
    virtual size_t Read(char* to, size_t n) = 0;
    // Whether the data ended at damage rather than at their end: the text after the last whole
    // line or element is then not read.
    virtual bool Cut() const { return false; }
    // How far the reading is, in bytes of the input's file, for the progress.
    virtual uint64_t Position() const = 0;
};

// A plain file read with read(2).
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::string& path); // throws ImportError
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    size_t Read(char* to, size_t n) override;
    uint64_t Position() const override { return position_; }

private:
    std::string path_;
    int fd_ = -1;
    uint64_t position_ = 0;
};

// Whether a file's first bytes are a zstd frame.
bool IsZstd(std::string_view head);

// The data of a zstd file, decoded with libzstd: unlike the archive reader's decoder, it takes
// the windows of up to 2 GiB that dumps compressed with --long=31 use (the decoder then holds
// as much as the window). Throws ImportError at data that are damaged or end early, naming the
// compressed offset.
class ZstdSource : public ByteSource {
public:
    explicit ZstdSource(ByteSource& compressed);
    ~ZstdSource() override;
    ZstdSource(const ZstdSource&) = delete;
    ZstdSource& operator=(const ZstdSource&) = delete;
    size_t Read(char* to, size_t n) override;
    uint64_t Position() const override { return compressed_.Position(); }

private:
    ByteSource& compressed_;
    void* stream_; // ZSTD_DStream
    std::string in_;
    size_t inPos_ = 0;
    bool inEnd_ = false;
    bool frameOpen_ = false; // a frame was begun and not finished
};

} // namespace veldramor::import

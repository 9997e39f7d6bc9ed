// The forum log reader on arbitrary bytes: the sequential reader and the offset-based walk must
// agree and never fail other than by reporting an input error.
#include "log/ForumLog.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

// The input lives in a memory file, which the readers open by its /proc path as they would any
// log: the same code path as on disk, without a file system write per input.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("vd-fuzz-log", MFD_CLOEXEC)) {
        if (fd_ < 0) {
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    const std::string& Path() const { return path_; }
    void Assign(const uint8_t* data, size_t size) const {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 ||
            ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) {
            std::abort();
        }
    }

private:
    int fd_;
    std::string path_;
};

// One article of a walk, in a form two walks can be compared by.
void Append(std::string& walk, int32_t offset, const veldramor::ArticleFields& fields) {
    walk += std::to_string(offset);
    walk += fields.ID;
    walk += fields.Handle;
    walk += fields.CommentRef;
    walk += ';';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace veldramor;
    ArticleFields fields;
    ExtractFields(std::string_view(reinterpret_cast<const char*>(data), size), fields);

    static const MemoryFile file;
    file.Assign(data, size);
    const std::string& path = file.Path();

    std::string walk;
    for (int32_t off = ReadArticle(path, 0, fields); off > 0;
         off = ReadArticle(path, off, fields)) {
        Append(walk, off, fields);
    }
    // Tiny blocks take the byte-by-byte path at every block border. A block larger than any input
    // (scripts/fuzz.sh passes -max_len=4096) reads it in one go, as the default block does any log
    // shorter than it, and takes the vector scan over whole windows; the default block itself
    // would cost a fresh mapping per input under AddressSanitizer. A small bound on the buffer
    // sends long articles through the digest.
    const std::pair<size_t, size_t> buffers[] = {{3, size_t{1} << 20},
                                                 {100, size_t{1} << 20},
                                                 {100, 200},
                                                 {size_t{8} << 10, size_t{1} << 20}};
    for (const auto& [blockSize, held] : buffers) {
        std::string sequential;
        ForumLogReader reader(path, blockSize, held);
        for (int32_t off = reader.Next(fields); off > 0; off = reader.Next(fields)) {
            Append(sequential, off, fields);
        }
        if (walk != sequential) {
            std::abort();
        }
    }
    return 0;
}

// The forum log reader on arbitrary bytes: the sequential reader and the offset-based walk must
// agree and never fail other than by reporting an input error.
#include "log/ForumLog.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

std::string TempPath() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/vd-fuzz-log-XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd < 0) {
            std::abort();
        }
        close(fd);
        return std::string(tmpl);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace veldramor;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ArticleFields fields;
    ExtractFields(bytes, fields);

    const std::string path = TempPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    std::string walk;
    for (int32_t off = ReadArticle(path, 0, fields); off > 0;
         off = ReadArticle(path, off, fields)) {
        walk += std::to_string(off) + fields.ID + fields.Handle + fields.CommentRef + ";";
    }
    // Tiny blocks take the byte-by-byte path at every block border; the default block takes the
    // vector scan over whole windows; a small bound on the buffer sends long articles through
    // the digest.
    const std::pair<size_t, size_t> buffers[] = {{3, size_t{1} << 20},
                                                 {100, size_t{1} << 20},
                                                 {100, 200},
                                                 {size_t{128} << 10, size_t{1} << 20}};
    for (const auto& [blockSize, held] : buffers) {
        std::string sequential;
        ForumLogReader reader(path, blockSize, held);
        for (int32_t off = reader.Next(fields); off > 0; off = reader.Next(fields)) {
            sequential += std::to_string(off) + fields.ID + fields.Handle + fields.CommentRef + ";";
        }
        if (walk != sequential) {
            std::abort();
        }
    }
    return 0;
}

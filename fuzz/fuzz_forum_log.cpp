// The forum log reader on arbitrary bytes: the sequential reader and the offset-based walk must
// agree and never fail other than by reporting an input error.
#include "MemoryFile.h"
#include "log/ForumLog.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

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

// A limit on the size of written files, which makes writes fail as on a full disk (it works for
// every user, root included).
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace vdtest {

// While alive, no file can grow past the given size. With SIGXFSZ ignored, as the programs set
// it, writes beyond it fail with EFBIG; at its default, the writing process is killed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes, void (*handler)(int) = SIG_IGN) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, handler);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace vdtest

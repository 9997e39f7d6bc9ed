#include "io/FileSave.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldramor {

namespace {

constexpr std::string_view kTempMark = ".vdsave-";
constexpr size_t kTempRandomDigits = 8;
constexpr int kMaxLinks = 40; // symbolic links followed before giving up, as the system does

bool SystemWriteAccess(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::atomic<WriteAccessCheck> writeAccessCheck{nullptr};

bool MayWrite(const std::string& path) {
    const WriteAccessCheck check = writeAccessCheck.load();
    return check != nullptr ? check(path) : SystemWriteAccess(path);
}

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether the close succeeded.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The file a path leads to through any symbolic links; it need not exist.
int FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(st.st_mode)) {
            return 0;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) {
            return errno;
        }
        link.resize(static_cast<size_t>(n));
        const size_t slash = target.rfind('/');
        if (link.front() != '/' && slash != std::string::npos) {
            link = target.substr(0, slash + 1) + link;
        }
        target = link;
    }
    return ELOOP;
}

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

std::string TempName(const std::string& name) {
    static std::mt19937 generator(std::random_device{}());
    char digits[kTempRandomDigits + 1];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(generator()));
    return "." + name + std::string(kTempMark) + std::to_string(::getpid()) + "-" + digits;
}

// Removes the temporary files that killed saves of this user left in the folder.
void RemoveLeftovers(int dirFd) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!IsSaveLeftoverName(name)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        // A save still running in another process, or in this one, keeps its file.
        const size_t mark = name.rfind(kTempMark);
        const long pid = std::strtol(entry->d_name + mark + kTempMark.size(), nullptr, 10);
        if (pid <= 0 || pid > INT_MAX || pid == ::getpid() ||
            !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            continue;
        }
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Writes the content to a new file in the folder and renames it over name.
int WriteAndRename(int dirFd, const std::string& name, std::string_view content,
                   const struct stat* old, bool tryUnnamed = true) {
    // An unnamed file vanishes with the process that writes it; where the file system has none,
    // a named one, which the next save removes should this one be killed.
    std::string temp;
    int raw = tryUnnamed ? ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    const bool unnamed = raw >= 0;
    if (!unnamed) {
        if (tryUnnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return errno;
        }
        while (raw < 0) {
            temp = TempName(name);
            raw = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (raw < 0 && errno != EEXIST) {
                return errno;
            }
        }
    }
    Fd fd(raw);
    if (old != nullptr) {
        // Keeping the old permission bits is best effort; the save does not depend on it.
        (void)::fchmod(fd.get(), old->st_mode & 07777);
    }
    int error = WriteAll(fd.get(), content);
    if (error == 0 && ::fsync(fd.get()) != 0) {
        error = errno;
    }
    if (error == 0 && unnamed) {
        // Named through /proc, which needs no privilege; without /proc, the save is made again
        // through a named file.
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        for (;;) {
            temp = TempName(name);
            if (::linkat(AT_FDCWD, self.c_str(), dirFd, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                break;
            }
            if (errno != EEXIST) {
                error = errno;
                temp.clear();
                break;
            }
        }
        if (error == ENOENT) {
            fd.Close();
            return WriteAndRename(dirFd, name, content, old, false);
        }
    }
    if (!fd.Close() && error == 0) {
        error = errno;
    }
    if (error == 0 && ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        if (!temp.empty()) {
            ::unlinkat(dirFd, temp.c_str(), 0);
        }
        return error;
    }
    // The rename lives in the folder: flushed, a power cut cannot bring the old file back. Some
    // file systems cannot flush a folder (EINVAL); the file itself is on disk already.
    if (::fsync(dirFd) != 0 && errno != EINVAL) {
        return errno;
    }
    return 0;
}

int WriteInPlace(const std::string& target, std::string_view content) {
    Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno;
    }
    // Over the old bytes first and cut after, so that a full disk fails before the old length.
    int error = WriteAll(fd.get(), content);
    if (error == 0 && ::ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(fd.get()) != 0) {
        error = errno;
    }
    if (!fd.Close() && error == 0) {
        error = errno;
    }
    return error;
}

// Where a path leads: the file's device and inode, or for a file that does not exist the
// folder's and the name in it.
struct FileIdentity {
    bool Known = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Name;
};

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (path.empty()) {
        return id;
    }
    if (::stat(path.c_str(), &st) == 0) {
        id = {true, st.st_dev, st.st_ino, {}};
        return id;
    }
    std::string target;
    if (FollowLinks(path, target) != 0) {
        return id;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    if (::stat(folder.c_str(), &st) == 0) {
        id = {true, st.st_dev, st.st_ino,
              slash == std::string::npos ? target : target.substr(slash + 1)};
    }
    return id;
}

} // namespace

std::string SaveErrorText(const std::string& path, int error) {
    if (path.empty()) {
        return "no file name";
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        const char* kind = S_ISCHR(st.st_mode)    ? "a character device"
                           : S_ISBLK(st.st_mode)  ? "a block device"
                           : S_ISFIFO(st.st_mode) ? "a pipe"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "a special file";
        return std::string("it is ") + kind +
               ", not a regular file: a save writes a whole new file in its place";
    }
    return std::strerror(error);
}

bool SameFile(const std::string& a, const std::string& b) {
    const FileIdentity x = IdentityOf(a);
    const FileIdentity y = IdentityOf(b);
    if (!x.Known || !y.Known) {
        return !a.empty() && a == b;
    }
    return x.Device == y.Device && x.Inode == y.Inode && x.Name == y.Name;
}

WriteAccessCheck SetWriteAccessCheck(WriteAccessCheck check) {
    return writeAccessCheck.exchange(check);
}

bool IsSaveLeftoverName(std::string_view name) {
    const size_t mark = name.rfind(kTempMark);
    if (name.size() < 2 || name.front() != '.' || mark == std::string_view::npos || mark < 2) {
        return false;
    }
    std::string_view rest = name.substr(mark + kTempMark.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos ||
        rest.size() - dash - 1 != kTempRandomDigits) {
        return false;
    }
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        const bool ok = i < dash ? (c >= '0' && c <= '9')
                                 : (i == dash || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (!ok) {
            return false;
        }
    }
    return true;
}

int SaveFile(const std::string& path, std::string_view content) {
    std::string target;
    if (const int error = FollowLinks(path, target); error != 0) {
        return error;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) {
        return EISDIR;
    }
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed) {
        if (S_ISDIR(old.st_mode)) {
            return EISDIR;
        }
        // A file the user may not write stays as it is, even where the folder would let a
        // rename replace it.
        if (!S_ISREG(old.st_mode) || !MayWrite(target)) {
            return EACCES;
        }
    }
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return errno;
    }
    if (!MayWrite(folder)) {
        return existed ? WriteInPlace(target, content) : EACCES;
    }
    RemoveLeftovers(dir.get());
    const int error = WriteAndRename(dir.get(), name, content, existed ? &old : nullptr);
    if ((error == EACCES || error == EPERM) && existed) {
        return WriteInPlace(target, content);
    }
    return error;
}

} // namespace veldramor

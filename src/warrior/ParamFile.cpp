/*
 * Writes and reads the member list as a flat little-endian record stream in which each field
 * follows the last with no padding. SaveParamFile builds the whole byte string in memory and hands
 * it to SaveFile. LoadParamFile reads the whole regular file into one buffer and passes it to
 * ParseParamFile. ParseParamFile reads through a Cursor that fails rather than overrunning, and
 * checks each value. It sorts members and their entries by ID and rejects repeats. It derives the
 * parameters into a separate list and swaps that list into the caller's only when every step has
 * succeeded.
 */
#include "warrior/ParamFile.h"

#include "io/FileSave.h"
#include "warrior/Params.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldramor {

namespace {

// Stores the two's-complement bits lowest byte first: 0x01020304 becomes 04 03 02 01, and -1
// becomes ff ff ff ff.
void PutInt(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xffu));
    }
}

// Longer IDs are cut to their first 8 bytes and shorter ones padded with zero bytes, so each ID
// slot is always 8 bytes wide; "AB" is written as A, B and six zero bytes.
void PutId(std::string& out, const std::string& id) {
    // The ID is stored in exactly 8 bytes; IDs of the log always have 8.
    std::string fixed = id.substr(0, 8);
    fixed.resize(8, '\0');
    out += fixed;
}

// Reads little-endian values from a byte range, failing instead of running past its end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    // Bytes still unread; pos_ never passes the end, because each read first checks this count.
    size_t Left() const { return bytes_.size() - pos_; }
    bool Int(int32_t& v) {
        if (Left() < 4) {
            return false;
        }
        uint32_t u = 0;
        // Reassembles what PutInt wrote, lowest byte first; the unsigned char cast keeps bytes of
        // 0x80 and above from sign-extending.
        for (int i = 0; i < 4; ++i) {
            u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        }
        pos_ += 4;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Bytes(size_t n, std::string& out) {
        if (Left() < n) {
            return false;
        }
        out.assign(bytes_.substr(pos_, n));
        pos_ += n;
        return true;
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

// Sets the reason only when the caller asked for one, and always returns false, so a check can end
// with return Fail(...).
bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

} // namespace

bool SaveParamFile(const std::string& path, const MemberList& members, std::string* error) {
    std::string out;
    // The field order here must match the order ParseParamFile reads them in: count, then per
    // member ID, handle length, handle, six statistics, entry count and entries.
    PutInt(out, static_cast<int32_t>(members.size()));
    for (const auto& m : members) {
        PutId(out, m->ID);
        PutInt(out, static_cast<int32_t>(m->Handle.size()));
        out += m->Handle;
        PutInt(out, m->SayCount);
        PutInt(out, m->SayVolume);
        PutInt(out, m->RootSayCount);
        PutInt(out, m->RootSayVolume);
        PutInt(out, m->CommentedCount);
        PutInt(out, m->CommentedVolume);
        PutInt(out, static_cast<int32_t>(m->SayList.size()));
        for (const auto& s : m->SayList) {
            PutId(out, s.ID);
            PutInt(out, s.SayCount);
            PutInt(out, s.SayVolume);
        }
    }

    // A nonzero result from SaveFile is an error code, which SaveErrorText turns into the message.
    if (const int e = SaveFile(path, out); e != 0) {
        if (error != nullptr) {
            *error = SaveErrorText(path, e);
        }
        return false;
    }
    return true;
}

bool ParseParamFile(std::string_view bytes, MemberList& members, std::string* error) {
    Cursor in(bytes);
    int32_t n = 0;
    if (!in.Int(n)) {
        return Fail(error, "the file ends before the member count");
    }
    if (n < 0) {
        return Fail(error, "the member count is negative");
    }
    // Every member record takes at least 40 bytes: a count the file cannot hold fails at once
    // instead of reserving memory for it.
    if (n > 0 && static_cast<size_t>(n) > in.Left() / 40) {
        return Fail(error, "the file is shorter than its member count announces");
    }
    MemberList loaded;
    loaded.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto m = std::make_unique<Member>();
        int32_t handleLength = 0;
        if (!in.Bytes(8, m->ID) || !in.Int(handleLength)) {
            return Fail(error, "the file ends inside a member record");
        }
        // Checked against the remaining bytes before reading, so a length past the end gets its
        // own message instead of the generic one.
        if (handleLength < 0 || static_cast<size_t>(handleLength) > in.Left()) {
            return Fail(error, "a handle length is negative or runs past the end of the file");
        }
        // Number of comment-target entries that follow the member's statistics.
        int32_t t = 0;
        if (!in.Bytes(static_cast<size_t>(handleLength), m->Handle) || !in.Int(m->SayCount) ||
            !in.Int(m->SayVolume) || !in.Int(m->RootSayCount) || !in.Int(m->RootSayVolume) ||
            !in.Int(m->CommentedCount) || !in.Int(m->CommentedVolume) || !in.Int(t)) {
            return Fail(error, "the file ends inside a member record");
        }
        // No log gives a malformed ID or a negative count or volume; such a file is damaged.
        if (!IsMemberId(m->ID)) {
            return Fail(error, "a member ID is not three capital letters and five digits");
        }
        if (m->SayCount < 0 || m->SayVolume < 0 || m->RootSayCount < 0 || m->RootSayVolume < 0 ||
            m->CommentedCount < 0 || m->CommentedVolume < 0) {
            return Fail(error, "a member's count or volume is negative");
        }
        // Each entry takes exactly 16 bytes (8 ID + two 4-byte integers); with 100 bytes left, at
        // most 6 entries can fit.
        if (t > 0 && static_cast<size_t>(t) > in.Left() / 16) {
            return Fail(error, "the file is shorter than a comment-target count announces");
        }
        // A negative count reserves nothing, and the loop below then reads no entries.
        m->SayList.reserve(t > 0 ? static_cast<size_t>(t) : 0);
        for (int32_t j = 0; j < t; ++j) {
            IndividualSay s;
            if (!in.Bytes(8, s.ID) || !in.Int(s.SayCount) || !in.Int(s.SayVolume)) {
                return Fail(error, "the file ends inside a comment-target entry");
            }
            if (!IsMemberId(s.ID)) {
                return Fail(error, "a target ID is not three capital letters and five digits");
            }
            if (s.SayCount < 0 || s.SayVolume < 0) {
                return Fail(error, "a comment-target count or volume is negative");
            }
            m->SayList.push_back(std::move(s));
        }
        // Lookups by ID bisect: entries are put into byte order, and a repeated target fails.
        std::stable_sort(m->SayList.begin(), m->SayList.end(),
                         [](const IndividualSay& a, const IndividualSay& b) {
                             return CompareId(a.ID, b.ID) < 0;
                         });
        // After sorting, equal IDs are adjacent, so one pass over neighbours finds every repeat.
        for (size_t j = 1; j < m->SayList.size(); ++j) {
            if (m->SayList[j - 1].ID == m->SayList[j].ID) {
                return Fail(error, "a comment-target list names one member twice");
            }
        }
        loaded.push_back(std::move(m));
    }
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const auto& a, const auto& b) { return CompareId(a->ID, b->ID) < 0; });
    for (size_t i = 1; i < loaded.size(); ++i) {
        if (loaded[i - 1]->ID == loaded[i]->ID) {
            return Fail(error, "a member ID occurs twice");
        }
    }
    // Runs on the list built aside, so a failure here leaves partial results only in loaded, which
    // is discarded.
    if (!WarriorPrmCalc(loaded)) {
        return Fail(error, "the statistics make the parameters impossible to derive");
    }
    // The caller's list takes the new members; its old contents go to loaded and are destroyed
    // when it leaves scope.
    members.swap(loaded);
    return true;
}

bool LoadParamFile(const std::string& path, MemberList& members, std::string* error) {
    // The open does not wait, so that a FIFO in place of the file cannot hang the program; only
    // a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    // Also rejects anything larger than 2147483647 bytes before a buffer of that size is
    // allocated.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t{2147483647}) {
        ::close(fd);
        return Fail(error, "cannot read " + path + ": not a regular file below 2 GiB");
    }
    // The buffer is sized from fstat; the loop must fill it exactly.
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 means the file ended before the size fstat reported; either way the
        // descriptor is closed before failing.
        if (n <= 0) {
            ::close(fd);
            return Fail(error, "cannot read " + path);
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return ParseParamFile(bytes, members, error);
}

} // namespace veldramor

// Message IDs that are numbers (the base-36 IDs of forum dumps, the row numbers of site dumps),
// kept in 12 bytes each: the order of the dumps, by time and so by ID, lets most of them go to
// the end of a sorted list; the few that come out of order wait in a small table until they are
// merged in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace veldramor::import {

// The keys of one kind (the top four bits of a key), which ascend on their own: a dump's
// comments and its submissions are numbered apart.
class SortedKeys {
public:
    // Takes a key (not 0) for message index; false (and nothing kept) when the key is there
    // already, whose first message keeps it.
    bool Insert(uint64_t key, int32_t index);
    // The message index of a key, or -1.
    int32_t Find(uint64_t key) const;
    size_t Size() const { return size_; }
    // The bytes held, for the measures of memory per message.
    size_t Bytes() const;
    void Clear();

private:
    // A key and its message in 12 bytes: no padding to 16. Keys are never 0.
    struct Entry {
        uint32_t low;
        uint32_t high;
        int32_t index;
        uint64_t Key() const { return (uint64_t{high} << 32) | low; }
    };
    static constexpr size_t kChunk = size_t{1} << 16;
    // The side table of keys that came out of order: open addressing, key 0 for an empty slot.
    struct Loose {
        uint64_t key;
        int32_t index;
    };
    int32_t FindSorted(uint64_t key) const;
    int32_t FindLoose(uint64_t key) const;
    void PutLoose(uint64_t key, int32_t index);
    void Merge();
    void Append(const Entry& e);

    // The sorted keys in full chunks (the last one filling), and each chunk's first key.
    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::vector<uint64_t> firsts_;
    size_t sorted_ = 0;
    std::vector<Loose> loose_;
    size_t looseCount_ = 0;
    size_t size_ = 0;
};

class NumberedKeys {
public:
    bool Insert(uint64_t key, int32_t index) {
        const bool fresh = Part(key).Insert(key, index);
        size_ += fresh ? 1 : 0;
        return fresh;
    }
    int32_t Find(uint64_t key) const { return parts_[key >> 60].Find(key); }
    size_t Size() const { return size_; }
    size_t Bytes() const {
        size_t bytes = 0;
        for (const SortedKeys& p : parts_) {
            bytes += p.Bytes();
        }
        return bytes;
    }
    void Clear() { *this = NumberedKeys(); }

private:
    SortedKeys& Part(uint64_t key) { return parts_[key >> 60]; }
    std::array<SortedKeys, 16> parts_;
    size_t size_ = 0;
};

} // namespace veldramor::import

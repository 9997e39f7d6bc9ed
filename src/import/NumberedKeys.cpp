#include "import/NumberedKeys.h"

#include <algorithm>

namespace veldramor::import {

namespace {

uint64_t Mix(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return key;
}

} // namespace

bool SortedKeys::Insert(uint64_t key, int32_t index) {
    if (sorted_ == 0 || key > firsts_.back()) {
        // Past the first key of the last chunk: at the end, or inside the last chunk.
        const Entry* last = sorted_ == 0 ? nullptr : &chunks_.back()[(sorted_ - 1) % kChunk];
        if (last == nullptr || key > last->Key()) {
            if (FindLoose(key) >= 0) {
                return false;
            }
            Append({static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32), index});
            ++size_;
            return true;
        }
    }
    if (Find(key) >= 0) {
        return false;
    }
    PutLoose(key, index);
    ++size_;
    // The side table stays small against the sorted keys: an input in no order at all costs a
    // merge now and then, not a table of 32 bytes a key.
    if (looseCount_ > std::max<size_t>(kChunk, sorted_ / 8)) {
        Merge();
    }
    return true;
}

int32_t SortedKeys::Find(uint64_t key) const {
    const int32_t found = FindSorted(key);
    return found >= 0 ? found : FindLoose(key);
}

int32_t SortedKeys::FindSorted(uint64_t key) const {
    if (sorted_ == 0 || key < firsts_.front()) {
        return -1;
    }
    const size_t c = static_cast<size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), key) -
                                         firsts_.begin()) -
                     1;
    const Entry* begin = chunks_[c].get();
    const size_t n = std::min(kChunk, sorted_ - c * kChunk);
    const uint64_t low = begin[0].Key();
    const uint64_t high = begin[n - 1].Key();
    if (key > high) {
        return -1;
    }
    // A dump numbers its messages one after another, so the keys of a chunk lie about evenly:
    // the place their spread gives the key is close, and the search widens from there.
    size_t guess = high == low ? 0
                               : static_cast<size_t>(static_cast<long double>(key - low) *
                                                     static_cast<long double>(n - 1) /
                                                     static_cast<long double>(high - low));
    guess = std::min(guess, n - 1);
    size_t from = guess;
    size_t to = guess + 1;
    if (begin[guess].Key() < key) {
        for (size_t step = 1; to < n && begin[to - 1].Key() < key; step *= 2) {
            from = to - 1;
            to = std::min(n, to + step);
        }
    } else {
        for (size_t step = 1; from > 0 && begin[from].Key() > key; step *= 2) {
            to = from + 1;
            from = from > step ? from - step : 0;
        }
    }
    const Entry* end = begin + to;
    const Entry* at = std::lower_bound(begin + from, end, key,
                                       [](const Entry& e, uint64_t k) { return e.Key() < k; });
    return at != end && at->Key() == key ? at->index : -1;
}

int32_t SortedKeys::FindLoose(uint64_t key) const {
    if (looseCount_ == 0) {
        return -1;
    }
    const size_t mask = loose_.size() - 1;
    for (size_t s = Mix(key) & mask;; s = (s + 1) & mask) {
        if (loose_[s].key == key) {
            return loose_[s].index;
        }
        if (loose_[s].key == 0) {
            return -1;
        }
    }
}

void SortedKeys::PutLoose(uint64_t key, int32_t index) {
    if ((looseCount_ + 1) * 2 > loose_.size()) {
        std::vector<Loose> old(std::max<size_t>(1024, loose_.size() * 2), Loose{0, 0});
        old.swap(loose_);
        const size_t mask = loose_.size() - 1;
        for (const Loose& l : old) {
            if (l.key != 0) {
                size_t s = Mix(l.key) & mask;
                while (loose_[s].key != 0) {
                    s = (s + 1) & mask;
                }
                loose_[s] = l;
            }
        }
    }
    const size_t mask = loose_.size() - 1;
    size_t s = Mix(key) & mask;
    while (loose_[s].key != 0) {
        s = (s + 1) & mask;
    }
    loose_[s] = Loose{key, index};
    ++looseCount_;
}

void SortedKeys::Append(const Entry& e) {
    if (sorted_ % kChunk == 0) {
        chunks_.push_back(std::make_unique<Entry[]>(kChunk));
        firsts_.push_back(e.Key());
    }
    chunks_.back()[sorted_ % kChunk] = e;
    ++sorted_;
}

void SortedKeys::Merge() {
    std::vector<Entry> side;
    side.reserve(looseCount_);
    for (const Loose& l : loose_) {
        if (l.key != 0) {
            side.push_back(
                {static_cast<uint32_t>(l.key), static_cast<uint32_t>(l.key >> 32), l.index});
        }
    }
    std::vector<Loose>().swap(loose_);
    looseCount_ = 0;
    std::sort(side.begin(), side.end(),
              [](const Entry& a, const Entry& b) { return a.Key() < b.Key(); });
    // The old chunks are let go one by one as the merge passes them, so that the merge holds
    // about two chunks more than the keys themselves.
    std::vector<std::unique_ptr<Entry[]>> old;
    old.swap(chunks_);
    const size_t oldCount = sorted_;
    firsts_.clear();
    sorted_ = 0;
    size_t i = 0;
    size_t j = 0;
    while (i < oldCount || j < side.size()) {
        const Entry* a = i < oldCount ? &old[i / kChunk][i % kChunk] : nullptr;
        if (a != nullptr && (j == side.size() || a->Key() < side[j].Key())) {
            Append(*a);
            if (++i % kChunk == 0) {
                old[i / kChunk - 1].reset();
            }
        } else {
            Append(side[j++]);
        }
    }
}

size_t SortedKeys::Bytes() const {
    return chunks_.size() * kChunk * sizeof(Entry) + firsts_.capacity() * sizeof(uint64_t) +
           loose_.capacity() * sizeof(Loose);
}

void SortedKeys::Clear() {
    *this = SortedKeys();
}

} // namespace veldramor::import

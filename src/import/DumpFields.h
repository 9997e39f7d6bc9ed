// What the dump readers read alike: their numbered message IDs (NumberedKeys), with the kind of
// message in the top four bits, so that a comment and a post of the same number never meet, and
// the number below; and the times the dumps write.
#pragma once

#include <cstdint>
#include <string_view>

namespace veldramor::import {

enum class DumpKind : uint64_t {
    RedditComment = 1,    // t1_
    RedditSubmission = 2, // t3_
    SitePost = 3,         // Posts.xml
    SiteComment = 4,      // Comments.xml
    Elsewhere = 15,       // a parent of a kind no input holds: never found
};

// Numbers below 2^52: ten base-36 digits, or row numbers far beyond any site's.
constexpr uint64_t kMaxDumpNumber = (uint64_t{1} << 52) - 1;

constexpr uint64_t DumpKey(DumpKind kind, uint64_t number) {
    return (static_cast<uint64_t>(kind) << 60) | (number & kMaxDumpNumber);
}

// A base-36 ID ("abc123", lower case as dumps write them, upper case read alike), or -1 when it
// is empty, too long or holds another character.
inline int64_t Base36(std::string_view text) {
    if (text.empty() || text.size() > 10) {
        return -1;
    }
    uint64_t n = 0;
    for (const char c : text) {
        unsigned d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'z') {
            d = static_cast<unsigned>(c - 'a') + 10;
        } else if (c >= 'A' && c <= 'Z') {
            d = static_cast<unsigned>(c - 'A') + 10;
        } else {
            return -1;
        }
        n = n * 36 + d;
    }
    return n <= kMaxDumpNumber ? static_cast<int64_t>(n) : -1;
}

// A decimal row number, or -1.
inline int64_t Decimal(std::string_view text) {
    if (text.empty() || text.size() > 15) {
        return -1;
    }
    uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n <= kMaxDumpNumber ? static_cast<int64_t>(n) : -1;
}

// Seconds since 1970 UTC written as a number in text ("1136074029", "1136074029.0", as
// created_utc is in some years), rounded down; Message::kNoTime when it is none.
int64_t SecondsText(std::string_view text);

// A site dump's time, "2024-01-31T09:15:02.123" in UTC (the fraction is dropped);
// Message::kNoTime when it is none.
int64_t SiteTime(std::string_view text);

} // namespace veldramor::import

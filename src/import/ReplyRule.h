// How the messages of an import become comments: by the reply links the input gives, by
// adjacency in chats that have no such links, or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldramor {

struct ReplyRule {
    enum class Kind : uint8_t {
        Links,    // a message is a comment on the message its input says it answers
        Adjacent, // also: one that answers none comments on the message before it (see below)
        None,     // every message is a root
    };
    Kind kind = Kind::Links;
    // For Adjacent: a message that answers none is a comment on the message just before it in
    // its file when that one has another author and came at most this many minutes earlier
    // (exactly this many still counts); an earlier time than the message before, or a message
    // without a time on either side, makes no comment.
    int64_t minutes = 0;

    // The longest gap that can be given: a year.
    static constexpr int64_t kMaxMinutes = 525600;
    static constexpr int64_t kDefaultMinutes = 5;

    static ReplyRule Links() { return {}; }
    static ReplyRule Adjacent(int64_t m = kDefaultMinutes) { return {Kind::Adjacent, m}; }
    static ReplyRule None() { return {Kind::None, 0}; }
    bool operator==(const ReplyRule&) const = default;
};

// "links", "none", "adjacent" (5 minutes) or "adjacent:MINUTES" with MINUTES a whole number from
// 0 to ReplyRule::kMaxMinutes; nothing for any other text.
std::optional<ReplyRule> ParseReplyRule(std::string_view text);
// The rule as ParseReplyRule reads it back: "links", "none", "adjacent:5".
std::string FormatReplyRule(const ReplyRule& rule);
// What ParseReplyRule takes, for messages: "links, adjacent, adjacent:MINUTES (0 to 525600) or
// none".
std::string_view ReplyRuleChoices();

} // namespace veldramor

/*
 * Turns reply rules into text and back: ParseReplyRule accepts exactly the spellings the header
 * lists and gives nothing for other text, and FormatReplyRule writes text ParseReplyRule reads as
 * the same kind, a bare "adjacent" coming back as "adjacent:5".
 */
#include "import/ReplyRule.h"

namespace veldramor {

std::optional<ReplyRule> ParseReplyRule(std::string_view text) {
    if (text == "links") {
        return ReplyRule::Links();
    }
    if (text == "none") {
        return ReplyRule::None();
    }
    constexpr std::string_view kAdjacent = "adjacent";
    if (text.substr(0, kAdjacent.size()) != kAdjacent) {
        return std::nullopt;
    }
    text.remove_prefix(kAdjacent.size());
    if (text.empty()) {
        return ReplyRule::Adjacent();
    }
    // A size of two to seven, colon included, allows one to six digits, so minutes cannot overflow
    // before the kMaxMinutes check; "adjacent:" alone fails.
    if (text.front() != ':' || text.size() < 2 || text.size() > 7) {
        return std::nullopt;
    }
    int64_t minutes = 0;
    for (const char c : text.substr(1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        minutes = minutes * 10 + (c - '0');
    }
    if (minutes > ReplyRule::kMaxMinutes) {
        return std::nullopt;
    }
    return ReplyRule::Adjacent(minutes);
}

std::string FormatReplyRule(const ReplyRule& rule) {
    switch (rule.kind) {
    case ReplyRule::Kind::Links:
        return "links";
    case ReplyRule::Kind::None:
        return "none";
    case ReplyRule::Kind::Adjacent:
        break;
    }
    return "adjacent:" + std::to_string(rule.minutes);
}

std::string_view ReplyRuleChoices() {
    return "links, adjacent, adjacent:MINUTES (0 to 525600) or none";
}

} // namespace veldramor

/*
 * Finds a battle line's kind by keyword and decides which lines the restyling of a kind reaches.
 */
#include "battle/MessageKinds.h"

namespace veldramor {

int KindOf(std::string_view line) {
    // Kinds are tried from 1 to 10, so when a line holds several keywords the lowest kind wins.
    for (int kind = 1; kind <= kMsgKindCount; ++kind) {
        if (line.find(MessageKind(kind).Keyword) != std::string_view::npos) {
            return kind;
        }
    }
    return 0;
}

bool RestyleReaches(MessageLanguage language, std::string_view line, int lineKind, int kind) {
    if (kind < 1 || kind > kMsgKindCount) {
        return false;
    }
    if (language != MessageLanguage::Japanese) {
        return lineKind == kind;
    }
    return line.find(MessageKind(kind).Keyword) != std::string_view::npos;
}

} // namespace veldramor

// The styles of the ten battle message kinds as the settings file keeps them; the kinds and their
// default styles are the battle's (battle/MessageKinds.h).
// Header only: it needs no library.
#pragma once

#include "battle/MessageKinds.h"

#include <array>
#include <cstdint>
#include <string>

namespace veldramor {

// One message kind's style as the settings file keeps it. Colours are Windows colour values
// (0x00BBGGRR, red in the low byte); style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
struct MessageFontStyle {
    std::string FontName;
    std::int32_t FontSize = 0;
    std::int32_t FontColor = 0;
    std::int32_t FontStyle = 0;

    friend bool operator==(const MessageFontStyle&, const MessageFontStyle&) = default;
};

inline constexpr int kMessageKindCount = kMsgKindCount;

// The face every kind starts with (UTF-8).
inline constexpr const char* kDefaultMessageFontName = kMessageFontFace;

// A kind's default style as the file keeps it.
inline MessageFontStyle MessageFontOf(const MessageKindSpec& kind) {
    return {std::string(kind.Face), kind.Size, static_cast<std::int32_t>(kind.Colour), kind.Style};
}

// Index 0 holds kind 1, index 9 kind 10, as in kMessageKinds.
inline std::array<MessageFontStyle, kMessageKindCount> DefaultMessageFonts() {
    std::array<MessageFontStyle, kMessageKindCount> fonts;
    for (size_t i = 0; i < fonts.size(); ++i) {
        fonts[i] = MessageFontOf(kMessageKinds[i]);
    }
    return fonts;
}

} // namespace veldramor

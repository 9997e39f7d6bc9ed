// The default styles of the ten battle message kinds (kind 1 "への攻撃" to kind 10 "戦闘終了"),
// kept here as data so that the battle window, its settings and the battle engine share them.
// Header only: it needs no library.
#pragma once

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

inline constexpr int kMessageKindCount = 10;

// The face every kind starts with (UTF-8).
inline constexpr const char* kDefaultMessageFontName = "ＭＳ ゴシック";

// Index 0 holds kind 1, index 9 kind 10.
inline std::array<MessageFontStyle, kMessageKindCount> DefaultMessageFonts() {
    struct Row {
        std::int32_t size;
        std::int32_t color;
    };
    constexpr Row rows[kMessageKindCount] = {
        {12, 0x00FFFFFF}, // 1 attack: white
        {12, 0x00FFFFFF}, // 2 retaliation: white
        {16, 0x000000FF}, // 3 self-destruct accident: red
        {16, 0x000000FF}, // 4 friendly-fire accident: red
        {12, 0x0000FF00}, // 5 supply operation: green
        {12, 0x0000FFFF}, // 6 energy falls: yellow
        {12, 0x0000FF00}, // 7 energy rises: green
        {20, 0x000000FF}, // 8 warrior stops: red
        {20, 0x0000FF00}, // 9 warrior restarts: green
        {24, 0x00808000}, // 10 end of battle: teal
    };
    std::array<MessageFontStyle, kMessageKindCount> fonts;
    for (int i = 0; i < kMessageKindCount; ++i) {
        fonts[i] = MessageFontStyle{kDefaultMessageFontName, rows[i].size, rows[i].color, 0};
    }
    return fonts;
}

} // namespace veldramor

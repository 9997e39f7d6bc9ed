// The ten kinds of battle message: the keyword that picks a line's kind and the kind's style.
// A Japanese line's kind is found by keyword, as the Japanese texts were made for; an English
// line carries the kind of the event that wrote it, so the words of its handles play no part.
#pragma once

#include "battle/BattleTexts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veldramor {

constexpr int kMsgKindCount = 10;

// The kinds, in the order of their keywords.
constexpr int kKindAttack = 1;
constexpr int kKindRetaliation = 2;
constexpr int kKindSelfDestruct = 3;
constexpr int kKindFriendlyFire = 4;
constexpr int kKindSupply = 5;
constexpr int kKindEnergyFall = 6;
constexpr int kKindEnergyRise = 7;
constexpr int kKindStop = 8;
constexpr int kKindRestart = 9;
constexpr int kKindBattleEnd = 10;

// Style bits of a kind's style.
constexpr uint8_t kFontBold = 1;
constexpr uint8_t kFontItalic = 2;
constexpr uint8_t kFontUnderline = 4;
constexpr uint8_t kFontStrikeOut = 8;

// The face every kind starts with, as the system names it (UTF-8).
inline constexpr char kMessageFontFace[] = "ＭＳ ゴシック";

// One kind as the program defines it: the keyword that finds a Japanese line's kind and the style
// the kind starts with.
struct MessageKindSpec {
    std::string_view Keyword; // Shift-JIS bytes
    std::string_view Face;    // UTF-8
    int32_t Size = 0;         // points
    uint32_t Colour = 0;      // 0x00BBGGRR
    uint8_t Style = 0;        // kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut
};

// The ten kinds: kind k at index k - 1.
inline constexpr std::array<MessageKindSpec, kMsgKindCount> kMessageKinds{{
    {texts::kKeyAttack, kMessageFontFace, 12, 0x00FFFFFF, 0},       // white
    {texts::kKeyRetaliation, kMessageFontFace, 12, 0x00FFFFFF, 0},  // white
    {texts::kKeySelfDestruct, kMessageFontFace, 16, 0x000000FF, 0}, // red
    {texts::kKeyFriendlyFire, kMessageFontFace, 16, 0x000000FF, 0}, // red
    {texts::kKeySupply, kMessageFontFace, 12, 0x0000FF00, 0},       // green
    {texts::kKeyEnergyFall, kMessageFontFace, 12, 0x0000FFFF, 0},   // yellow
    {texts::kKeyEnergyRise, kMessageFontFace, 12, 0x0000FF00, 0},   // green
    {texts::kKeyStop, kMessageFontFace, 20, 0x000000FF, 0},         // red
    {texts::kKeyRestart, kMessageFontFace, 20, 0x0000FF00, 0},      // green
    {texts::kKeyBattleEnd, kMessageFontFace, 24, 0x00808000, 0},    // teal
}};

// The kind's entry (1 to 10).
constexpr const MessageKindSpec& MessageKind(int kind) {
    return kMessageKinds[static_cast<size_t>(kind - 1)];
}

// The first kind, 1 to 10, whose keyword occurs in the line (a byte-wise search of the
// Shift-JIS text), or 0 when none does.
int KindOf(std::string_view line);

// Whether restyling the kind (1 to 10) reaches a line of the language written with lineKind: a
// Japanese line when the kind's keyword occurs in it (also in a handle, so a line can be reached
// by the restyling of a kind other than its own), an English line when it is of that kind.
bool RestyleReaches(MessageLanguage language, std::string_view line, int lineKind, int kind);

} // namespace veldramor

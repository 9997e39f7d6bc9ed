// The ten kinds of battle message: the keyword that picks a line's kind and the kind's style.
// A Japanese line's kind is found by keyword, as the Japanese texts were made for; an English
// line carries the kind of the event that wrote it, so the words of its handles play no part.
#pragma once

#include "battle/BattleTexts.h"

#include <array>
#include <cstdint>
#include <string>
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

// Style bits of MessageKindFont::FontStyle.
constexpr uint8_t kFontBold = 1;
constexpr uint8_t kFontItalic = 2;
constexpr uint8_t kFontUnderline = 4;
constexpr uint8_t kFontStrikeOut = 8;

struct MessageKindFont {
    std::string Keyword;    // Shift-JIS bytes; fixed by the program
    std::string FontName;   // Shift-JIS bytes
    int32_t FontSize = 0;   // points
    uint32_t FontColor = 0; // 0x00BBGGRR
    uint8_t FontStyle = 0;
};

// Index 1 to 10 are the kinds; index 0 is unused.
using MessageKindFonts = std::array<MessageKindFont, kMsgKindCount + 1>;

// The defaults of the ten kinds, "ＭＳ ゴシック" and plain throughout.
MessageKindFonts MsgFontDefaults();

// Sets one kind: keyword, size and colour, with the default face and no style.
void MsgFontSet(MessageKindFonts& fonts, int kind, std::string_view keyword, int32_t size,
                uint32_t colour);

// The first kind, 1 to 10, whose keyword occurs in the line (a byte-wise search of the
// Shift-JIS text), or 0 when none does.
int KindOf(std::string_view line);
int KindOf(const MessageKindFonts& fonts, std::string_view line);

// Whether restyling the kind (1 to 10) reaches a line of the language written with lineKind: a
// Japanese line when the kind's keyword occurs in it (also in a handle, so a line can be reached
// by the restyling of a kind other than its own), an English line when it is of that kind.
bool RestyleReaches(MessageLanguage language, std::string_view line, int lineKind, int kind);

} // namespace veldramor

#include "battle/MessageKinds.h"

#include "battle/BattleTexts.h"

namespace veldramor {

void MsgFontSet(MessageKindFonts& fonts, int kind, std::string_view keyword, int32_t size,
                uint32_t colour) {
    MessageKindFont& f = fonts[kind];
    f.Keyword = keyword;
    f.FontName = texts::kMsgFontName;
    f.FontSize = size;
    f.FontColor = colour;
    f.FontStyle = 0;
}

MessageKindFonts MsgFontDefaults() {
    MessageKindFonts f;
    MsgFontSet(f, 1, texts::kKeyAttack, 12, 0x00FFFFFF);
    MsgFontSet(f, 2, texts::kKeyRetaliation, 12, 0x00FFFFFF);
    MsgFontSet(f, 3, texts::kKeySelfDestruct, 16, 0x000000FF);
    MsgFontSet(f, 4, texts::kKeyFriendlyFire, 16, 0x000000FF);
    MsgFontSet(f, 5, texts::kKeySupply, 12, 0x0000FF00);
    MsgFontSet(f, 6, texts::kKeyEnergyFall, 12, 0x0000FFFF);
    MsgFontSet(f, 7, texts::kKeyEnergyRise, 12, 0x0000FF00);
    MsgFontSet(f, 8, texts::kKeyStop, 20, 0x000000FF);
    MsgFontSet(f, 9, texts::kKeyRestart, 20, 0x0000FF00);
    MsgFontSet(f, 10, texts::kKeyBattleEnd, 24, 0x00808000);
    return f;
}

int KindOf(const MessageKindFonts& fonts, std::string_view line) {
    for (int kind = 1; kind <= kMsgKindCount; ++kind) {
        if (!fonts[kind].Keyword.empty() &&
            line.find(fonts[kind].Keyword) != std::string_view::npos) {
            return kind;
        }
    }
    return 0;
}

int KindOf(std::string_view line) {
    static const MessageKindFonts defaults = MsgFontDefaults();
    return KindOf(defaults, line);
}

} // namespace veldramor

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
    MsgFontSet(f, kKindAttack, texts::kKeyAttack, 12, 0x00FFFFFF);
    MsgFontSet(f, kKindRetaliation, texts::kKeyRetaliation, 12, 0x00FFFFFF);
    MsgFontSet(f, kKindSelfDestruct, texts::kKeySelfDestruct, 16, 0x000000FF);
    MsgFontSet(f, kKindFriendlyFire, texts::kKeyFriendlyFire, 16, 0x000000FF);
    MsgFontSet(f, kKindSupply, texts::kKeySupply, 12, 0x0000FF00);
    MsgFontSet(f, kKindEnergyFall, texts::kKeyEnergyFall, 12, 0x0000FFFF);
    MsgFontSet(f, kKindEnergyRise, texts::kKeyEnergyRise, 12, 0x0000FF00);
    MsgFontSet(f, kKindStop, texts::kKeyStop, 20, 0x000000FF);
    MsgFontSet(f, kKindRestart, texts::kKeyRestart, 20, 0x0000FF00);
    MsgFontSet(f, kKindBattleEnd, texts::kKeyBattleEnd, 24, 0x00808000);
    return f;
}

namespace {

const MessageKindFonts& DefaultKinds() {
    static const MessageKindFonts defaults = MsgFontDefaults();
    return defaults;
}

} // namespace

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
    return KindOf(DefaultKinds(), line);
}

bool RestyleReaches(MessageLanguage language, std::string_view line, int lineKind, int kind) {
    if (kind < 1 || kind > kMsgKindCount) {
        return false;
    }
    if (language != MessageLanguage::Japanese) {
        return lineKind == kind;
    }
    return line.find(DefaultKinds()[kind].Keyword) != std::string_view::npos;
}

} // namespace veldramor

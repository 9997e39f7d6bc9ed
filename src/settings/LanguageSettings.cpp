/*
 * Converts the interface language to and from its stored code, and reads or writes it as the
 * single key of the Language section. Read and Write share one key list, so the key's name is
 * spelt in one place.
 */
#include "settings/LanguageSettings.h"

#include "settings/SectionKeys.h"

#include <string>

namespace veldramor {

std::string_view UiLanguageCode(UiLanguage language) {
    return language == UiLanguage::English ? "en" : "ja";
}

UiLanguage UiLanguageFromCode(std::string_view code) {
    // OR-ing 0x20 lowers ASCII capitals, so "EN", "En" and "en" all give English.
    if (code.size() == 2 && (code[0] | 0x20) == 'e' && (code[1] | 0x20) == 'n')
        return UiLanguage::English;
    return UiLanguage::Japanese;
}

namespace {

// The one key, its value the code of the language (any other bytes read as Japanese).
template <class Keys> void LanguageKeys(Keys& k, std::string& code) {
    k.Bytes(LanguageSettings::kKey, code);
}

} // namespace

void LanguageSettings::Read(const ProfileDocument& document) {
    SectionReader reader(document, kSection);
    // Seeded with the current language's code, so if the reader leaves it as it is, the language
    // read is unchanged.
    std::string code(UiLanguageCode(Language));
    LanguageKeys(reader, code);
    Language = UiLanguageFromCode(code);
}

bool LanguageSettings::Write(const ProfileFile& profile, const SettingsErrorSink& onError) const {
    // Only the code is written; any other bytes kept in the file read back as Japanese.
    std::string code(UiLanguageCode(Language));
    return WriteSection(
        profile, kSection, [&code](SectionWriter& w) { LanguageKeys(w, code); }, onError);
}

} // namespace veldramor

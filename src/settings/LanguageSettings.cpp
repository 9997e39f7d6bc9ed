#include "settings/LanguageSettings.h"

#include <string>

namespace veldramor {

std::string_view UiLanguageCode(UiLanguage language) {
    return language == UiLanguage::English ? "en" : "ja";
}

UiLanguage UiLanguageFromCode(std::string_view code) {
    if (code.size() == 2 && (code[0] | 0x20) == 'e' && (code[1] | 0x20) == 'n')
        return UiLanguage::English;
    return UiLanguage::Japanese;
}

void LanguageSettings::Read(const ProfileFile& profile) {
    Language = UiLanguageFromCode(profile.ReadText(kSection, kKey, UiLanguageCode(Language)));
}

bool LanguageSettings::Write(const ProfileFile& profile, const SettingsErrorSink& onError) const {
    if (profile.WriteText(kSection, kKey, UiLanguageCode(Language)))
        return true;
    if (onError)
        onError(profile.WriteErrorMessage());
    return false;
}

} // namespace veldramor

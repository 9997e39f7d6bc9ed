// The language of the windows, kept in a section of its own ("Language", key "Interface": "ja"
// or "en"). Japanese whatever the locale when the file says nothing or something else.
#pragma once

#include "settings/Profile.h"
#include "settings/SectionNames.h"

#include <string_view>

namespace veldramor {

enum class UiLanguage { Japanese, English };

// The value stored for a language, and the language a stored value names (Japanese for anything
// but "en", in any ASCII case).
std::string_view UiLanguageCode(UiLanguage language);
UiLanguage UiLanguageFromCode(std::string_view code);

struct LanguageSettings {
    static constexpr const char* kSection = kLanguageSection;
    static constexpr const char* kKey = "Interface";

    UiLanguage Language = UiLanguage::Japanese;

    void Read(const ProfileDocument& profile);
    // Writes the one key at once, everything else in the file staying as it is; on failure
    // reports "<path> に書き込めません" through onError and returns false.
    bool Write(const ProfileFile& profile, const SettingsErrorSink& onError) const;
};

} // namespace veldramor

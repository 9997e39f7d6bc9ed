// The language of the windows' own texts: Japanese (the texts as written in the sources) or
// English (the translation built into the program). The choice is read from the settings file
// once, before the windows are made, and applies to every window of the run; a new choice is
// stored at once and takes effect at the next start.
//
// A battle started in the windows is told in the language installed when it starts.
#pragma once

#include "settings/LanguageSettings.h"

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

class QCoreApplication;
class QTranslator;

namespace veldramor::ui {

// The language the settings name (Japanese without a file or a readable choice).
UiLanguage StoredUiLanguage(const ProfileDocument& settings);
UiLanguage StoredUiLanguage(const std::filesystem::path& settingsFile);

// Installs the translation of the windows' texts for the language (none for Japanese) and
// records the language as the one in use. Returns the translator (a child of the application),
// or nullptr for Japanese. Calling it again replaces the translator it installed before.
QTranslator* InstallInterfaceTranslation(QCoreApplication& app, UiLanguage language);
// The language installed last (Japanese before any).
UiLanguage InterfaceLanguage();

// A table caption that the core defines (in UTF-8 Japanese), in the language in use.
QString TableCaption(const QString& caption);
QString TableCaption(std::string_view utf8);

// A message of the settings file's core ("<path> に書き込めません"), in the language in use;
// any other message as it is.
QString SettingsErrorText(const std::string& message);

} // namespace veldramor::ui

// Qt's own texts (the buttons and labels of the file, font and colour dialogs, the message box
// buttons, the context menus of text fields) in the user's language, from the translations that
// come with Qt.
#pragma once

#include "settings/LanguageSettings.h"

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace veldramor::ui {

// Loads "qtbase" for the locale from Qt's translations folder and installs it in the application;
// the translator is a child of the application. Returns it, or nullptr when Qt has no translation
// for that language (English texts stay then).
QTranslator* InstallQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

// Qt's own texts in the windows' language, whatever the locale: Japanese under the Japanese
// windows, English (Qt's own) under the English ones. The default locale follows, so that Qt's
// dialogs format and name things in that language too. Replaces what an earlier call installed.
void InstallQtTranslationsFor(QCoreApplication& app, UiLanguage language);

// The folder the translations are read from.
QString QtTranslationsFolder();

} // namespace veldramor::ui

/*
 * Loads the qtbase translation that ships with Qt into the application. The language switch
 * removes the translator it installed last, sets the default locale, and installs a new translator
 * only for Japanese.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace veldramor::ui {

QString QtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QTranslator* InstallQtTranslations(QCoreApplication& app, const QLocale& locale) {
    auto* translator = new QTranslator(&app);
    // Tries the locale's UI languages in order: "qtbase_ja_JP.qm", "qtbase_ja.qm", ...
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QtTranslationsFolder()) ||
        !QCoreApplication::installTranslator(translator)) {
        // A translator that failed to load or install is deleted at once, not left as an unused
        // child of the application.
        delete translator;
        return nullptr;
    }
    return translator;
}

void InstallQtTranslationsFor(QCoreApplication& app, UiLanguage language) {
    // QPointer turns null if the translator is deleted elsewhere, so the check below never deletes
    // it twice.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QLocale locale = language == UiLanguage::English
                               ? QLocale(QLocale::English, QLocale::UnitedStates)
                               : QLocale(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(locale);
    // English installs nothing because Qt's built-in texts are English; the removal above still
    // drops an earlier Japanese translator.
    if (language == UiLanguage::Japanese)
        installed = InstallQtTranslations(app, locale);
}

} // namespace veldramor::ui

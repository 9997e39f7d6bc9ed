/*
 * Switches the windows' own texts between the Japanese in the sources and the built-in English
 * translation, and translates the core's table captions and one settings error message.
 * InstallInterfaceTranslation keeps at most one translator of its own installed, held in
 * file-scope state, and replaces it on each call; it also records the language that
 * InterfaceLanguage reports. The caption and error helpers go through QCoreApplication::translate,
 * so they follow whichever translator is installed when they are called.
 */
#include "Language.h"

#include "UiText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

// The translations built into the library (veldramor_i18n.qrc); named here so that the linker
// keeps them.
static void InitTranslationResources() {
    // Kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one; calling it
    // again on a later install is harmless.
    Q_INIT_RESOURCE(veldramor_i18n);
}

namespace veldramor::ui {

namespace {

constexpr const char* kCaptionContext = "TableCaptions";

// The captions of the core's tables (app/Tables and the battle roster), listed here so that the
// translation tools find them; TableCaption looks them up by their text.
[[maybe_unused]] constexpr const char* kCaptions[] = {
    QT_TRANSLATE_NOOP("TableCaptions", "ハンドル"),
    QT_TRANSLATE_NOOP("TableCaptions", "発言数"),
    QT_TRANSLATE_NOOP("TableCaptions", "発言量"),
    QT_TRANSLATE_NOOP("TableCaptions", "ルート発言数"),
    QT_TRANSLATE_NOOP("TableCaptions", "ルート発言量"),
    QT_TRANSLATE_NOOP("TableCaptions", "被コメント数"),
    QT_TRANSLATE_NOOP("TableCaptions", "被コメント量"),
    QT_TRANSLATE_NOOP("TableCaptions", "コメント先数"),
    QT_TRANSLATE_NOOP("TableCaptions", "生命力"),
    QT_TRANSLATE_NOOP("TableCaptions", "武装"),
    QT_TRANSLATE_NOOP("TableCaptions", "破壊力"),
    QT_TRANSLATE_NOOP("TableCaptions", "報復攻撃力"),
    QT_TRANSLATE_NOOP("TableCaptions", "迎撃能力"),
    QT_TRANSLATE_NOOP("TableCaptions", "防御性能"),
    QT_TRANSLATE_NOOP("TableCaptions", "判定"),
    QT_TRANSLATE_NOOP("TableCaptions", "活動時間"),
    QT_TRANSLATE_NOOP("TableCaptions", "係数１"),
    QT_TRANSLATE_NOOP("TableCaptions", "係数２"),
};

// What InterfaceLanguage reports; only InstallInterfaceTranslation changes it.
UiLanguage g_language = UiLanguage::Japanese;
// A QPointer becomes null by itself if the translator is destroyed elsewhere, so the check below
// never touches a deleted object.
QPointer<QTranslator> g_translator;

} // namespace

UiLanguage StoredUiLanguage(const ProfileDocument& settings) {
    LanguageSettings language;
    language.Read(settings);
    return language.Language;
}

UiLanguage StoredUiLanguage(const std::filesystem::path& settingsFile) {
    return StoredUiLanguage(ProfileDocument::Load(settingsFile));
}

QTranslator* InstallInterfaceTranslation(QCoreApplication& app, UiLanguage language) {
    // The translator of the previous call is taken out of the application and deleted before
    // anything new is tried.
    if (g_translator) {
        QCoreApplication::removeTranslator(g_translator);
        delete g_translator;
    }
    // Reset first, so that Japanese, a missing resource or a refused install all leave Japanese
    // recorded.
    g_language = UiLanguage::Japanese;
    if (language == UiLanguage::Japanese)
        return nullptr;
    InitTranslationResources();
    // Parented to the application so that it goes with it; it is still deleted by hand on failure
    // or replacement.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/veldramor_en.qm")) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    g_translator = translator;
    g_language = language;
    return translator;
}

UiLanguage InterfaceLanguage() {
    return g_language;
}

QString TableCaption(const QString& caption) {
    const QByteArray source = caption.toUtf8();
    // With no translation for the text, translate returns the source text, so an unknown caption
    // comes back as given.
    return QCoreApplication::translate(kCaptionContext, source.constData());
}

QString TableCaption(std::string_view utf8) {
    return TableCaption(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// A message counts only if it is strictly longer than ProfileFile::kWriteErrorSuffix and ends with
// it; the part before the suffix is the path placed into the translatable template, and a message
// equal to the suffix alone is returned as it is.
QString SettingsErrorText(const std::string& message) {
    const std::string_view suffix = ProfileFile::kWriteErrorSuffix;
    const QString text = QString::fromStdString(message);
    if (message.size() <= suffix.size() ||
        message.compare(message.size() - suffix.size(), suffix.size(), suffix) != 0)
        return text;
    return QCoreApplication::translate("SettingsErrors", "%1 に書き込めません")
        .arg(QString::fromStdString(message.substr(0, message.size() - suffix.size())));
}

} // namespace veldramor::ui

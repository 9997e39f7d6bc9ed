// The main window's language menu: Japanese or English for the windows' texts, stored in the
// settings file at once and applied at the next start.
#include "Language.h"
#include "MainWindow.h"

#include <QActionGroup>
#include <QMenuBar>

namespace veldramor::ui {

QString LanguageChangeNote(UiLanguage current, UiLanguage chosen) {
    // Said in both languages, the one in use first: the reader may know only the chosen one.
    const QString japanese = QStringLiteral("表示言語は次回の起動から切り替わります。");
    const QString english = QStringLiteral("The windows will be in English from the next start.");
    const QString englishBack =
        QStringLiteral("The windows will be in Japanese from the next start.");
    const QString other = chosen == UiLanguage::English ? english : englishBack;
    if (current == chosen)
        return chosen == UiLanguage::Japanese ? japanese : english;
    return current == UiLanguage::Japanese ? japanese + QStringLiteral("\n") + other
                                           : other + QStringLiteral("\n") + japanese;
}

void MainWindow::buildLanguageMenu(const ProfileDocument& settings) {
    // The title names the menu in both languages, so that it can be found in either.
    QMenu* menu = menuBar()->addMenu(tr("言語 (&Language)"));
    menu->setObjectName(QStringLiteral("languageMenu"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const UiLanguage stored = StoredUiLanguage(settings);
    // Each language is named in its own language.
    const struct {
        UiLanguage language;
        QString text;
        const char* name;
    } items[] = {{UiLanguage::Japanese, QStringLiteral("日本語"), "japaneseAction"},
                 {UiLanguage::English, QStringLiteral("English"), "englishAction"}};
    for (const auto& item : items) {
        QAction* action = menu->addAction(item.text);
        action->setObjectName(QString::fromLatin1(item.name));
        action->setData(static_cast<int>(item.language));
        action->setCheckable(true);
        action->setChecked(item.language == stored);
        // Without a settings file there is nowhere to keep the choice.
        action->setEnabled(!options_.settingsFile.empty());
        group->addAction(action);
        const UiLanguage language = item.language;
        connect(action, &QAction::triggered, this, [this, group, language] {
            LanguageSettings chosen;
            chosen.Read(ProfileFile(options_.settingsFile).Load());
            if (chosen.Language == language)
                return;
            const UiLanguage before = chosen.Language;
            chosen.Language = language;
            if (!chosen.Write(ProfileFile(options_.settingsFile),
                              [this](const std::string& message) {
                                  dialogs_.error(this, SettingsErrorText(message));
                              })) {
                // The file still names the old language; so does the menu.
                for (QAction* other : group->actions())
                    if (other->data().toInt() == static_cast<int>(before))
                        other->setChecked(true);
                return;
            }
            if (language != InterfaceLanguage())
                dialogs_.information(this, LanguageChangeNote(InterfaceLanguage(), language));
        });
    }
}

} // namespace veldramor::ui

// The windows in English or Japanese: the choice from the language menu is kept in the settings
// file (everything else in it stays as it was) and applies from the next start; Japanese is the
// default whatever the locale (the test runs under an English one, set by CTest).
#include "ApplicationWindows.h"
#include "Language.h"
#include "UiTestSupport.h"
#include "app/Tables.h"
#include "battle/Roster.h"

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include "FileSizeLimit.h"

#include <algorithm>

using veldramor::UiLanguage;
using veldramor::ui::ApplicationWindows;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList MenuTexts(ApplicationWindows& w) {
    QStringList texts;
    for (QAction* a : w.mainWindow().menuBar()->actions())
        texts << a->text();
    auto* file = w.mainWindow().findChild<QMenu*>(QStringLiteral("fileMenu"));
    for (QAction* a : file->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

QStringList Captions(veldramor::ui::ReportTable* table) {
    QStringList captions;
    for (const auto& c : table->reportModel()->columns())
        captions << c.caption;
    return captions;
}

// What a user sees first in each window, in order: menus, a tool button, the captions of the
// warrior table, of a battle table and of the coefficients table, the battle window's title.
QStringList Shown(ApplicationWindows& w) {
    QStringList shown = MenuTexts(w);
    shown << w.mainWindow().findChild<QToolButton*>(QStringLiteral("startBattleButton"))->text();
    shown << Captions(w.mainWindow().warriorTable());
    shown << Captions(
        w.battleWindow().findChild<veldramor::ui::ReportTable*>(QStringLiteral("upperTable")));
    shown << Captions(w.coefficientsDialog().findChild<veldramor::ui::ReportTable*>(
        QStringLiteral("coefficientTable")));
    shown << w.battleWindow().windowTitle();
    return shown;
}

QAction* LanguageItem(ApplicationWindows& w, const char* name) {
    return w.mainWindow().findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    vdtest::ScriptedDialogs dialogs_;

    veldramor::ui::MainWindowOptions options(const QString& ini) const {
        veldramor::ui::MainWindowOptions o;
        o.settingsFile = veldramor::ui::ToLocalPath(ini);
        return o;
    }
    // A start of the program: the stored language installed before the windows are made.
    void start(const QString& ini) {
        veldramor::ui::InstallInterfaceTranslation(
            *qApp, veldramor::ui::StoredUiLanguage(veldramor::ui::ToLocalPath(ini)));
    }

private Q_SLOTS:
    void cleanup() { veldramor::ui::InstallInterfaceTranslation(*qApp, UiLanguage::Japanese); }

    void switchToEnglishAndBackAcrossRestarts() {
        QCOMPARE(QLocale().language(), QLocale::English);
        const QString ini = dir_.filePath(QStringLiteral("switch.ini"));
        const QByteArray other = "; kept\r\n[Other]\r\nKey = 1\r\n";
        QVERIFY(vdtest::WriteFile(ini, other));

        start(ini);
        QStringList japanese;
        {
            ApplicationWindows w(dialogs_, options(ini));
            japanese = Shown(w);
            QVERIFY(LanguageItem(w, "japaneseAction")->isChecked());
            dialogs_.shown.clear();
            LanguageItem(w, "englishAction")->trigger();
            // Said in the language in use and in the one chosen; nothing changes before the
            // next start.
            QCOMPARE(dialogs_.shown,
                     QStringList{QStringLiteral(
                         "info:表示言語は次回の起動から切り替わります。\nThe windows will be in "
                         "English from the next start.")});
            QCOMPARE(Shown(w), japanese);
            QVERIFY(
                ReadAll(ini).startsWith(QByteArray(other + "\r\n[Language]\r\nInterface=en\r\n")));
        }
        QCOMPARE(japanese.mid(0, 5),
                 (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("検索(CTRL+F)..."),
                              QStringLiteral("バージョン情報..."), QStringLiteral("分析(&A)"),
                              QStringLiteral("言語 (&Language)")}));
        QVERIFY(japanese.contains(QStringLiteral("生命力")));
        QVERIFY(japanese.contains(QStringLiteral("迎撃能力")));
        QVERIFY(japanese.contains(QStringLiteral("係数１")));

        start(ini);
        QStringList english;
        {
            ApplicationWindows w(dialogs_, options(ini));
            english = Shown(w);
            QVERIFY(LanguageItem(w, "englishAction")->isChecked());
            dialogs_.shown.clear();
            LanguageItem(w, "japaneseAction")->trigger();
            QCOMPARE(dialogs_.shown,
                     QStringList{QStringLiteral("info:The windows will be in Japanese from the "
                                                "next start.\n表示言語は次回の起動から切り替わり"
                                                "ます。")});
        }
        QCOMPARE(english.size(), japanese.size());
        QCOMPARE(english.mid(0, 7),
                 (QStringList{QStringLiteral("&File"), QStringLiteral("Find (Ctrl+F)..."),
                              QStringLiteral("About..."), QStringLiteral("&Analysis"),
                              QStringLiteral("&Language (言語)"), QStringLiteral("Select &Log..."),
                              QStringLiteral("&Save Battle Parameters...")}));
        QVERIFY(english.contains(QStringLiteral("Start Battle")));
        QVERIFY(english.contains(QStringLiteral("Vitality")));
        // One English name for the retaliation parameter in every table.
        QVERIFY(english.contains(QStringLiteral("Retaliation")));
        QVERIFY(!english.contains(QStringLiteral("Interception")));
        QVERIFY(english.contains(QStringLiteral("Coefficient 1")));
        // Every Japanese text of these windows has its English form.
        for (const QString& text : english)
            QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{9fff}]"))) ||
                         text.contains(QStringLiteral("(言語)")),
                     qPrintable(text));

        // Back to Japanese at the next start, with the other sections as they were.
        start(ini);
        {
            ApplicationWindows w(dialogs_, options(ini));
            QCOMPARE(Shown(w), japanese);
        }
        QVERIFY(ReadAll(ini).startsWith(QByteArray(other + "\r\n[Language]\r\nInterface=ja\r\n")));
    }

    // Choosing the language in use again, or the one already stored, says nothing.
    void choosingTheLanguageInUseSaysNothing() {
        const QString ini = dir_.filePath(QStringLiteral("same.ini"));
        start(ini);
        ApplicationWindows w(dialogs_, options(ini));
        dialogs_.shown.clear();
        LanguageItem(w, "japaneseAction")->trigger();
        QVERIFY(dialogs_.shown.isEmpty());
        LanguageItem(w, "englishAction")->trigger();
        LanguageItem(w, "japaneseAction")->trigger();
        QCOMPARE(dialogs_.shown.size(), 1);
        QVERIFY(ReadAll(ini).contains("[Language]\nInterface=ja\n"));
    }

    // A settings file that cannot be written: the error is shown in the language in use, the file
    // and the menu keep the language stored before.
    void failedWriteKeepsTheStoredLanguage_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("error");
        QTest::newRow("Japanese to English")
            << QByteArray("[Language]\nInterface=ja\n") << QStringLiteral("englishAction")
            << QStringLiteral("japaneseAction") << QStringLiteral("error:%1 に書き込めません");
        QTest::newRow("English to Japanese")
            << QByteArray("[Language]\nInterface=en\n") << QStringLiteral("japaneseAction")
            << QStringLiteral("englishAction") << QStringLiteral("error:Cannot write to %1.");
    }
    void failedWriteKeepsTheStoredLanguage() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, chosen);
        QFETCH(QString, kept);
        QFETCH(QString, error);
        const QString ini = dir_.filePath(QStringLiteral("full.ini"));
        QVERIFY(vdtest::WriteFile(ini, stored));
        start(ini);
        ApplicationWindows w(dialogs_, options(ini));
        dialogs_.shown.clear();
        {
            // Not even room for a file of the same size.
            vdtest::FileSizeLimit limit(static_cast<rlim_t>(stored.size() - 1));
            w.mainWindow().findChild<QAction*>(chosen)->trigger();
        }
        QCOMPARE(dialogs_.shown, QStringList{error.arg(ini)});
        QCOMPARE(ReadAll(ini), stored);
        QVERIFY(w.mainWindow().findChild<QAction*>(kept)->isChecked());
        QVERIFY(!w.mainWindow().findChild<QAction*>(chosen)->isChecked());
    }

    // A stored value other than "en" (or no section) leaves the windows Japanese.
    void otherStoredValuesMeanJapanese() {
        const QString ini = dir_.filePath(QStringLiteral("odd.ini"));
        for (const QByteArray& file : {QByteArray(), QByteArray("[Language]\nInterface=english\n"),
                                       QByteArray("[Language]\nInterface=fr\n")}) {
            QVERIFY(vdtest::WriteFile(ini, file));
            QCOMPARE(veldramor::ui::StoredUiLanguage(veldramor::ui::ToLocalPath(ini)),
                     UiLanguage::Japanese);
        }
        QVERIFY(vdtest::WriteFile(ini, "[language]\nINTERFACE=EN\n"));
        QCOMPARE(veldramor::ui::StoredUiLanguage(veldramor::ui::ToLocalPath(ini)),
                 UiLanguage::English);
    }

    // Every caption of the core's tables has its English form (a caption added to the core later
    // must be added to the list the translation tools read).
    void everyCoreCaptionIsTranslated() {
        QTranslator* t = veldramor::ui::InstallInterfaceTranslation(*qApp, UiLanguage::English);
        QVERIFY(t != nullptr);
        QStringList captions;
        auto add = [&](const auto& columns) {
            for (const auto& c : columns)
                captions << QString::fromUtf8(c.Caption.data(),
                                              static_cast<qsizetype>(c.Caption.size()));
        };
        add(veldramor::StatisticsColumns());
        add(veldramor::WarriorColumns());
        add(veldramor::CoefColumns());
        for (const auto& c : veldramor::BattleTableCaptions())
            captions << veldramor::ui::FromSjis(c);
        for (const QString& caption : captions) {
            const bool ascii = std::all_of(caption.begin(), caption.end(),
                                           [](QChar ch) { return ch.unicode() < 0x80; });
            QVERIFY2(ascii ||
                         !t->translate("TableCaptions", caption.toUtf8().constData()).isEmpty(),
                     qPrintable(caption));
        }
    }
};

QTEST_MAIN(TestLanguage)
#include "test_ui_language.moc"

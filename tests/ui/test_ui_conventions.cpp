// What people expect of any desktop window, in both languages: each window's mnemonics are its
// own, every window opens fully on the screen (the test runs on a 1280 × 1024 screen at
// QT_SCALE_FACTOR=2, set by CTest, so the default bounds do not fit), the title names the file
// loaded and marks unsaved parameters, recent files are kept, and members hidden in group B are not
// kept out silently.
#include "AboutDialog.h"
#include "ApplicationWindows.h"
#include "ImportReportDialog.h"
#include "Language.h"
#include "ReplyGraphWindow.h"
#include "ScreenPlacement.h"
#include "TournamentDialog.h"
#include "Translations.h"
#include "UiTestSupport.h"
#include "app/BattleExport.h"
#include "settings/Profile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using veldramor::UiLanguage;
using veldramor::ui::ApplicationWindows;

namespace {

// The letter after a single '&', lower-cased; none when the text has none.
QChar Mnemonic(const QString& text) {
    // The loop stops one short of the end, so a trailing '&' has no letter and yields none. For
    // example, "Save &As" gives 'a' and "R&&D" gives none.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        // "&&" stands for a literal ampersand, so both characters are skipped and the search goes
        // on.
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // The letter is lower-cased so that "&A" and "&a" count as the same key.
        return text[i + 1].toLower();
    }
    // A null QChar means no mnemonic, and Clashes leaves such texts out.
    return {};
}

// Each mnemonic of the texts once; the clashes as "x: text, text".
QStringList Clashes(const QStringList& texts) {
    // The QMap is ordered by letter, so clashes come out in a fixed order. For example, "&File"
    // and "&Find" give "f: &File, &Find".
    QMap<QChar, QStringList> byKey;
    for (const QString& text : texts)
        if (const QChar key = Mnemonic(text); !key.isNull())
            byKey[key] << text;
    QStringList clashes;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            clashes << QString(it.key()) + QStringLiteral(": ") + it.value().join(u", ");
    return clashes;
}

// What one Alt+letter can reach in a window without opening a menu: the menu bar's titles and
// items, the buttons, the labels that name a field, the group boxes.
QStringList WindowLevelTexts(QWidget* window) {
    QStringList texts;
    // Only the menu bar's titles are taken here. Items inside menus are checked per menu by
    // MnemonicClashes, because an item's letter only works while its menu is open.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        for (QAction* a : main->menuBar()->actions())
            texts << a->text();
    // findChildren searches the whole subtree, so the window() test keeps out widgets that live in
    // child windows parented to this one.
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window)
            texts << b->text();
    // A label counts only when it has a buddy, since only then does its letter move focus to a
    // field.
    for (auto* l : window->findChildren<QLabel*>())
        if (l->window() == window && l->buddy() != nullptr)
            texts << l->text();
    for (auto* g : window->findChildren<QGroupBox*>())
        if (g->window() == window)
            texts << g->title();
    return texts;
}

// Each line of the result names the window or menu by objectName, followed by the clash.
QStringList MnemonicClashes(QWidget* window) {
    QStringList clashes;
    for (const QString& c : Clashes(WindowLevelTexts(window)))
        clashes << window->objectName() + QStringLiteral(" ") + c;
    for (auto* menu : window->findChildren<QMenu*>()) {
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                items << a->text();
        for (const QString& c : Clashes(items))
            clashes << menu->objectName() + QStringLiteral(" ") + c;
    }
    return clashes;
}

// Only the settings file is set, so each test's windows read and write their own ini file.
veldramor::ui::MainWindowOptions Options(const QString& ini) {
    veldramor::ui::MainWindowOptions o;
    o.settingsFile = veldramor::ui::ToLocalPath(ini);
    return o;
}

// QRect::contains counts touching edges as inside, so a frame flush with the screen's edge passes.
bool Within(const QRect& inner, const QRect& outer) {
    return outer.contains(inner);
}

// An unreadable file gives an empty array, so the contains() check on it fails instead of the test
// stopping.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestConventions : public QObject {
    Q_OBJECT
private:
    // dir_ lasts for the whole test object. Each test uses its own ini and log names, so settings
    // from one test do not reach another.
    QTemporaryDir dir_;
    vdtest::ScriptedDialogs dialogs_;

    // An empty path is returned when the write fails, and the loadLog that follows then fails.
    QString writeLog(const char* name) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        if (!vdtest::WriteFile(path, vdtest::MakeLog(vdtest::ThreeMembersLog())))
            return {};
        return path;
    }

private Q_SLOTS:
    // Runs after every test function. It restores the Japanese interface and replaces the scripted
    // dialogs, so queued answers and recorded messages do not carry over.
    void cleanup() {
        veldramor::ui::InstallInterfaceTranslation(*qApp, UiLanguage::Japanese);
        dialogs_ = vdtest::ScriptedDialogs();
    }

    // Each data row runs the test function once, once per language.
    void mnemonicsAreUniquePerWindow_data() {
        QTest::addColumn<UiLanguage>("language");
        QTest::newRow("Japanese") << UiLanguage::Japanese;
        QTest::newRow("English") << UiLanguage::English;
    }
    void mnemonicsAreUniquePerWindow() {
        QFETCH(UiLanguage, language);
        // The translation is installed before any window is built, so the texts checked are those
        // built under that language.
        veldramor::ui::InstallInterfaceTranslation(*qApp, language);
        ApplicationWindows w(dialogs_, Options(dir_.filePath(QStringLiteral("keys.ini"))));
        veldramor::BattleGroups groups;
        // The tournament dialog and graph window are built here, parented to the main window.
        // Their object names are set so that clash lines say which window they come from.
        veldramor::ui::TournamentDialog tournament(dialogs_, groups, {}, &w.mainWindow());
        tournament.setObjectName(QStringLiteral("tournamentDialog"));
        veldramor::ui::ReplyGraphWindow graph(
            dialogs_, [] { return static_cast<const veldramor::MemberList*>(nullptr); },
            &w.mainWindow());
        graph.setObjectName(QStringLiteral("replyGraphWindow"));
        QStringList clashes;
        for (QWidget* window : std::initializer_list<QWidget*>{
                 &w.mainWindow(), &w.battleWindow(), &w.coefficientsDialog(), &tournament, &graph,
                 w.mainWindow().aboutDialog()})
            clashes << MnemonicClashes(window);
        // On failure, every clash is printed, one per line.
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u'\n')));
    }

    // Qt's own buttons speak the windows' language, whatever the locale (English here).
    void standardButtonsFollowTheWindowsLanguage_data() {
        QTest::addColumn<UiLanguage>("language");
        QTest::addColumn<QStringList>("expected"); // Yes, No, OK, Cancel, Save, Close
        QTest::newRow("Japanese") << UiLanguage::Japanese
                                  << QStringList{
                                         QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"),
                                         QStringLiteral("OK"),       QStringLiteral("キャンセル"),
                                         QStringLiteral("保存"),     QStringLiteral("閉じる")};
        QTest::newRow("English") << UiLanguage::English
                                 << QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"),
                                                QStringLiteral("OK"),   QStringLiteral("Cancel"),
                                                QStringLiteral("Save"), QStringLiteral("Close")};
    }
    void standardButtonsFollowTheWindowsLanguage() {
        QFETCH(UiLanguage, language);
        QFETCH(QStringList, expected);
        // Only Qt's own translations are installed here, which is what gives the standard buttons
        // their texts.
        veldramor::ui::InstallQtTranslationsFor(*qApp, language);
        QMessageBox box;
        QStringList texts;
        for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok,
                                  QMessageBox::Cancel, QMessageBox::Save, QMessageBox::Close})
            texts << box.addButton(button)->text();
        QCOMPARE(texts, expected);
        // Qt's texts go back to English, the locale above, so the next row and later tests start
        // from the same Qt texts.
        veldramor::ui::InstallQtTranslationsFor(*qApp, UiLanguage::English);
    }

    void placementKeepsFramesWithinTheArea_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("parent");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QRect>("expected");
        const QRect none;
        // All rows place frames in the 400 × 300 area at the origin. A frame that fits is returned
        // as given.
        QTest::newRow("fits: unchanged")
            << QRect(10, 10, 100, 80) << none << true << QRect(10, 10, 100, 80);
        // The right edge is 500 > 400, so x becomes 400 − 200 = 200. The bottom is 350 > 300, so y
        // becomes 300 − 100 = 200.
        QTest::newRow("runs off right and bottom")
            << QRect(300, 250, 200, 100) << none << true << QRect(200, 200, 200, 100);
        // A frame bigger than the area in both directions is cut to the area itself. This frame is
        // the main window's design bounds.
        QTest::newRow("larger than the area")
            << QRect(203, 105, 969, 635) << none << true << QRect(0, 0, 400, 300);
        // Only the axis that is off the area moves: x goes from -2000 to 0 and y stays at 50.
        QTest::newRow("a screen that is gone")
            << QRect(-2000, 50, 100, 80) << none << true << QRect(0, 50, 100, 80);
        // With placed false, the frame is centred on the parent: the centre (200, 150) gives x 150
        // and y 120.
        QTest::newRow("no place: centred on the parent")
            << QRect(0, 0, 100, 60) << QRect(100, 100, 200, 100) << false
            << QRect(150, 120, 100, 60);
        // Centring first gives (350, 270). That runs past 400 × 300, so the frame is pulled back
        // to (300, 240).
        QTest::newRow("centred, then kept within")
            << QRect(0, 0, 100, 60) << QRect(300, 250, 200, 100) << false
            << QRect(300, 240, 100, 60);
    }
    void placementKeepsFramesWithinTheArea() {
        QFETCH(QRect, frame);
        QFETCH(QRect, parent);
        QFETCH(bool, placed);
        QFETCH(QRect, expected);
        QCOMPARE(veldramor::ui::FrameWithinArea(frame, QRect(0, 0, 400, 300), parent, placed),
                 expected);
    }

    // At twice the scale the default bounds are larger than the screen: every window still opens
    // within it, and the stored bounds come back unchanged for a start at the usual scale.
    void windowsOpenOnTheScreenAtDoubleScale() {
        // Fails at once when run without the scale factor, so the checks below never run at scale
        // 1.
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
        const QString ini = dir_.filePath(QStringLiteral("screen.ini"));
        // availableGeometry leaves out the screen areas reserved for panels such as taskbars.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        {
            ApplicationWindows w(dialogs_, Options(ini));
            w.mainWindow().show();
            QVERIFY(QTest::qWaitForWindowExposed(&w.mainWindow()));
            QVERIFY2(Within(w.mainWindow().frameGeometry(), area),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(w.mainWindow().frameGeometry().x())
                                    .arg(w.mainWindow().frameGeometry().y())
                                    .arg(w.mainWindow().frameGeometry().width())
                                    .arg(w.mainWindow().frameGeometry().height())));
            // Besides the frame as a whole, these buttons must lie on the screen, so they can
            // still be reached in a shrunk window.
            for (const char* name :
                 {"groupAAddButton", "groupADeleteButton", "groupAClearButton"}) {
                auto* button = w.mainWindow().findChild<QPushButton*>(QString::fromLatin1(name));
                QVERIFY(button != nullptr);
                // mapToGlobal of the top-left corner plus the size gives the button's rectangle in
                // the same coordinates as area.
                const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
                QVERIFY2(Within(global, area), name);
            }
            veldramor::BattleGroups groups;
            veldramor::ui::TournamentDialog tournament(dialogs_, groups, {}, &w.mainWindow());
            tournament.show();
            QVERIFY(QTest::qWaitForWindowExposed(&tournament));
            // The failure message adds minimumSizeHint, which shows whether the dialog could have
            // shrunk enough to fit.
            QVERIFY2(Within(tournament.frameGeometry(), area),
                     qPrintable(QStringLiteral("%1,%2 %3x%4 (least %5x%6)")
                                    .arg(tournament.frameGeometry().x())
                                    .arg(tournament.frameGeometry().y())
                                    .arg(tournament.frameGeometry().width())
                                    .arg(tournament.frameGeometry().height())
                                    .arg(tournament.minimumSizeHint().width())
                                    .arg(tournament.minimumSizeHint().height())));
            // Only visible buttons are checked, since hidden ones take no place on the screen.
            for (auto* button : tournament.findChildren<QPushButton*>())
                if (button->isVisible())
                    QVERIFY2(Within(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()), area),
                             qPrintable(button->text()));
            tournament.close();
            w.battleWindow().show();
            QVERIFY(QTest::qWaitForWindowExposed(&w.battleWindow()));
            const QRect battle = w.battleWindow().frameGeometry();
            QVERIFY2(Within(battle, area),
                     qPrintable(QStringLiteral("%1,%2 %3x%4 (least %5x%6)")
                                    .arg(battle.x())
                                    .arg(battle.y())
                                    .arg(battle.width())
                                    .arg(battle.height())
                                    .arg(w.battleWindow().minimumSizeHint().width())
                                    .arg(w.battleWindow().minimumSizeHint().height())));
            w.battleWindow().close();
            w.mainWindow().close();
        }
        // Written back as they were stored (the defaults here), not as they were shrunk.
        const veldramor::ProfileFile profile(veldramor::ui::ToLocalPath(ini));
        // A missing key reads as -1, so an absent section shows up as QRect(-1, -1, -1, -1) in the
        // failure message.
        const auto bounds = [&](const char* section) {
            return QRect(profile.ReadInt(section, "Left", -1), profile.ReadInt(section, "Top", -1),
                         profile.ReadInt(section, "Width", -1),
                         profile.ReadInt(section, "Height", -1));
        };
        // These bounds match the "larger than the area" row above. They are stored unchanged even
        // though the window was shown smaller.
        QCOMPARE(bounds("TVeldramorMainFm"), QRect(203, 105, 969, 635));
        QCOMPARE(bounds("TBattleFieldFm"), QRect(207, 116, 753, 598));
    }

    // A place on a screen that is no longer there is brought onto this one, not discarded.
    void storedPlaceOffEveryScreenComesBack() {
        // Left=3000 lies beyond the screen. Width, height and top all fit.
        const QString ini = dir_.filePath(QStringLiteral("gone.ini"));
        QVERIFY(vdtest::WriteFile(
            ini, "[TVeldramorMainFm]\r\nLeft=3000\r\nTop=40\r\nWidth=300\r\nHeight=200\r\n"));
        ApplicationWindows w(dialogs_, Options(ini));
        w.mainWindow().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.mainWindow()));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(Within(w.mainWindow().frameGeometry(), area));
        // Only the horizontal position is moved. The size and the top come back as stored.
        QCOMPARE(w.mainWindow().size(), QSize(300, 200));
        QCOMPARE(w.mainWindow().pos().y(), 40);
    }

    // The "[*]" in the title is Qt's placeholder. It shows as "*" while isWindowModified() is true
    // and is hidden otherwise, but windowTitle() returns it as written.
    void titleNamesTheFileAndMarksUnsavedParameters() {
        const QString log = writeLog("forum.log");
        ApplicationWindows w(dialogs_, Options(dir_.filePath(QStringLiteral("title.ini"))));
        auto& main = w.mainWindow();
        QCOMPARE(main.windowTitle(), QStringLiteral("Veldramor"));
        // A loaded log leaves parameters that are not saved yet, hence the modified mark.
        QVERIFY(main.loadLog(log));
        QCOMPARE(main.windowTitle(), QStringLiteral("forum.log[*] - Veldramor"));
        QVERIFY(main.isWindowModified());
        const QString saved = dir_.filePath(QStringLiteral("forum.wrp"));
        // The queued name answers the save dialog that saveParameterFile asks for.
        dialogs_.saveNames.push_back(saved);
        QVERIFY(main.saveParameterFile());
        QVERIFY(!main.isWindowModified());
        // Loading a parameter file names that file in the title and clears the mark.
        QVERIFY(main.loadParameterFile(saved));
        QCOMPARE(main.windowTitle(), QStringLiteral("forum.wrp[*] - Veldramor"));
        QVERIFY(!main.isWindowModified());
    }

    // Opened files come back in the file menu, newest first, across starts; one that is gone is
    // said to be gone and leaves the list.
    void recentFilesAreKeptAcrossStarts() {
        // The files are loaded in the order first, second, first. The list shows first.log once,
        // at the top, followed by second.log.
        const QString ini = dir_.filePath(QStringLiteral("recent.ini"));
        const QString first = writeLog("first.log");
        const QString second = writeLog("second.log");
        {
            // The inner scope destroys the windows before the ini file is read back.
            ApplicationWindows w(dialogs_, Options(ini));
            QVERIFY(w.mainWindow().loadLog(first));
            QVERIFY(w.mainWindow().loadLog(second));
            QVERIFY(w.mainWindow().loadLog(first));
        }
        QVERIFY(ReadAll(ini).contains("[RecentFiles]"));
        ApplicationWindows w(dialogs_, Options(ini));
        auto* menu = w.mainWindow().findChild<QMenu*>(QStringLiteral("recentFilesMenu"));
        QVERIFY(menu != nullptr);
        QStringList shown;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                shown << a->text();
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("&1 first.log"), QStringLiteral("&2 second.log"),
                              QStringLiteral("一覧を消去(&C)")}));
        QVERIFY(QFile::remove(second));
        // Index 1 is second.log, whose file was just removed. Triggering it shows one error, and
        // second.log leaves the list, so a separator now follows first.log.
        menu->actions().at(1)->trigger();
        QCOMPARE(dialogs_.shown.size(), 1);
        QVERIFY(dialogs_.shown.first().startsWith(QStringLiteral("error:")));
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("&1 first.log"));
        QVERIFY(menu->actions().at(1)->isSeparator());
        // Triggering the remaining entry loads first.log, which the title then names.
        menu->actions().at(0)->trigger();
        QCOMPARE(w.mainWindow().windowTitle(), QStringLiteral("first.log[*] - Veldramor"));
    }

    // An import that read a message another way says so once, keeps the details in the menu, and
    // the strict setting (kept in the settings file) makes the same file fail, the members kept.
    void importReportAndStrictSetting() {
        const QString mbox = dir_.filePath(QStringLiteral("list.mbox"));
        QVERIFY(vdtest::WriteFile(mbox, "From alice@example.org Mon Jan  1 00:00:00 2024\n"
                                        "From: Alice <alice@example.org>\n"
                                        "Message-ID: <1@x>\n\nhello\n\n"
                                        "From bob@example.org Mon Jan  1 00:01:00 2024\n"
                                        "Message-ID: <2@x>\nIn-Reply-To: <1@x>\n\nyes\n"));
        const QString ini = dir_.filePath(QStringLiteral("strict.ini"));
        {
            ApplicationWindows w(dialogs_, Options(ini));
            auto& main = w.mainWindow();
            auto* report = main.findChild<QAction*>(QStringLiteral("importReportAction"));
            // The report action stays disabled until an import has produced a report.
            QVERIFY(!report->isEnabled());
            QVERIFY(main.loadLog(mbox));
            QCOMPARE(main.members().size(), size_t{2});
            QCOMPARE(dialogs_.shown.size(), 1);
            // Exactly one information message is shown, and it begins with the file's name.
            QVERIFY2(dialogs_.shown.first().startsWith(QStringLiteral("info:list.mbox ")),
                     qPrintable(dialogs_.shown.first()));
            QVERIFY(dialogs_.shown.first().contains(QStringLiteral("separator")));
            QVERIFY(report->isEnabled());
            // If the report opens as a modal dialog, trigger() does not return until the dialog is
            // closed. This zero timer runs inside that loop and closes whichever modal widget is
            // active.
            QTimer::singleShot(0, [] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            });
            report->trigger();
            QVERIFY(main.importReportDialog() != nullptr);
            QCOMPARE(main.importReportDialog()->caseCount(), 1);

            // The strict setting is switched on here, and the windows go out of scope right after.
            main.findChild<QAction*>(QStringLiteral("strictImportAction"))->trigger();
        }
        dialogs_.shown.clear();
        ApplicationWindows w(dialogs_, Options(ini));
        auto& main = w.mainWindow();
        // After a new start, the setting is read back from the same ini file.
        QVERIFY(main.findChild<QAction*>(QStringLiteral("strictImportAction"))->isChecked());
        const QString log = writeLog("before.log");
        // The three-member log is loaded first, so the failed import below must leave those
        // members in place.
        QVERIFY(main.loadLog(log));
        QVERIFY(!main.loadLog(mbox));
        QCOMPARE(dialogs_.shown.size(), 1);
        QVERIFY(dialogs_.shown.first().startsWith(QStringLiteral("error:")));
        QCOMPARE(main.members().size(), size_t{3});
    }

    void membersHiddenInGroupBAreNamedUnderGroupA() {
        const QString log = writeLog("groups.log");
        ApplicationWindows w(dialogs_, Options(dir_.filePath(QStringLiteral("groups.ini"))));
        auto& main = w.mainWindow();
        QVERIFY(main.loadLog(log));
        auto* note = main.findChild<QLabel*>(QStringLiteral("groupAPanelNote"));
        QVERIFY(note != nullptr);
        // In group mode, row 0 is selected and added with addToGroup(2), which puts one member in
        // group B.
        main.setGroupMode(true);
        main.warriorTable()->selectRow(0);
        main.addToGroup(2);
        QCOMPARE(main.groups().B().size(), size_t{1});
        // While group mode is on, the note stays empty.
        QVERIFY(note->text().isEmpty());
        main.setGroupMode(false);
        // Once group mode is off, the note shows and mentions the count 1. Switching group mode
        // back on hides it again.
        QVERIFY(note->text().contains(QStringLiteral("1")));
        QVERIFY(!note->isHidden());
        main.setGroupMode(true);
        QVERIFY(note->isHidden());
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot, once per data row where a _data
// function exists.
QTEST_MAIN(TestConventions)
#include "test_ui_conventions.moc"

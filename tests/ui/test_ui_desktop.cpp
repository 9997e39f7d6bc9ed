// The application on the desktop: a file named on the command line opens as if dropped, anything
// else on the command line is refused with a message box; the window chrome is in the desktop's
// font while the tables keep the list font; columns without stored widths fit their contents.
#include "ApplicationWindows.h"
#include "ColumnFit.h"
#include "MainWindow.h"
#include "StartupFile.h"
#include "UiText.h"
#include "warrior/ParamFile.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "UiTestSupport.h"

#include <memory>

using vdtest::Article;
using vdtest::Ids;
using vdtest::ScriptedDialogs;
using veldramor::ui::MainWindow;
namespace texts = veldramor::ui::texts;

namespace {

// Longer than a log's header can hold; a parameter file keeps it whole.
const char* const kLongHandle = "とてもとてもながいハンドルネームをもつメンバーさんです";

std::vector<Article> ThreeMembers() {
    return {{1, "AAA00001", QStringLiteral("たろう"), 0, 3},
            {2, "BBB00002", QStringLiteral("じろう"), 1, 1},
            {3, "AAA00001", QStringLiteral("たろう"), 2, 2},
            {4, "CCC00003", QStringLiteral("さぶろう"), 1, 1}};
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
    std::unique_ptr<MainWindow> makeWindow(ScriptedDialogs& dialogs,
                                           const QString& settings = QString()) {
        veldramor::ui::MainWindowOptions options;
        options.executablePath = QStringLiteral(VD_GUI_EXE);
        if (!settings.isEmpty())
            options.settingsFile = veldramor::ui::ToLocalPath(settings);
        auto window = std::make_unique<MainWindow>(dialogs, options);
        window->show();
        return window;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(
            vdtest::WriteFile(path(QStringLiteral("forum.log")), vdtest::MakeLog(ThreeMembers())));
        QVERIFY(
            vdtest::WriteFile(path(QStringLiteral("-dash.log")), vdtest::MakeLog(ThreeMembers())));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("folder.wrp")));
        veldramor::MemberList members;
        for (const char* id : {"AAA00001", "BBB00002"}) {
            auto m = std::make_unique<veldramor::Member>();
            m->ID = id;
            m->Handle = veldramor::ui::ToSjis(
                QString::fromUtf8(m->ID == "AAA00001" ? "たろう" : kLongHandle));
            m->SayCount = 2;
            m->SayVolume = 100;
            members.push_back(std::move(m));
        }
        QVERIFY(veldramor::SaveParamFile(path(QStringLiteral("long.wrp")).toStdString(), members));
    }

    void startupArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file"); // relative to the test folder
        QTest::addColumn<QString>("error");
        const QString log = path(QStringLiteral("forum.log"));
        QTest::newRow("nothing") << QStringList{} << QString() << QString();
        QTest::newRow("one log") << QStringList{log} << QStringLiteral("forum.log") << QString();
        QTest::newRow("name starting with a dash after --")
            << QStringList{QStringLiteral("--"), path(QStringLiteral("-dash.log"))}
            << QStringLiteral("-dash.log") << QString();
        QTest::newRow("two files")
            << QStringList{log, log} << QString() << texts::StartupTooManyFiles();
        QTest::newRow("two files, one after --") << QStringList{log, QStringLiteral("--"), log}
                                                 << QString() << texts::StartupTooManyFiles();
        QTest::newRow("missing file")
            << QStringList{path(QStringLiteral("none.log"))} << QString()
            << texts::StartupFileMissing(path(QStringLiteral("none.log")));
        QTest::newRow("a folder") << QStringList{path(QStringLiteral("folder.wrp"))} << QString()
                                  << texts::StartupFileUnreadable(
                                         path(QStringLiteral("folder.wrp")));
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--frobnicate"), log} << QString()
            << texts::StartupUnknownOption(QStringLiteral("--frobnicate"));
    }
    void startupArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QString, error);
        const veldramor::ui::StartupRequest r = veldramor::ui::StartupFileFromArguments(arguments);
        QCOMPARE(r.file, file.isEmpty() ? QString() : QFileInfo(path(file)).absoluteFilePath());
        QCOMPARE(r.error, error);
    }

    // The file opens the way a dropped one does: the unsaved prompt first, ".wrp" a parameter
    // file, anything else a forum log.
    void startupFileOpensAsDropped() {
        ScriptedDialogs dialogs;
        auto window = makeWindow(dialogs);
        veldramor::ui::OpenStartupFile(
            *window, dialogs,
            veldramor::ui::StartupFileFromArguments({path(QStringLiteral("forum.log"))}));
        QCOMPARE(Ids(window->warriorTable()),
                 (QStringList{QStringLiteral("AAA00001"), QStringLiteral("BBB00002"),
                              QStringLiteral("CCC00003")}));
        QVERIFY(window->parametersUnsaved());
        QVERIFY(dialogs.shown.isEmpty());

        const QString wrp = path(QStringLiteral("saved.wrp"));
        dialogs.saveNames.push_back(wrp);
        QVERIFY(window->saveParameterFile());

        ScriptedDialogs second;
        auto other = makeWindow(second);
        veldramor::ui::OpenStartupFile(*other, second,
                                       veldramor::ui::StartupFileFromArguments({wrp}));
        QCOMPARE(Ids(other->warriorTable()), Ids(window->warriorTable()));
        QVERIFY(!other->parametersUnsaved()); // read as a parameter file, not as a log
        QVERIFY(second.shown.isEmpty());

        // Parameters on display that are unsaved: the question comes first, as for a drop.
        other->loadLog(path(QStringLiteral("forum.log")));
        QVERIFY(other->parametersUnsaved());
        const QString another = path(QStringLiteral("long.wrp"));
        veldramor::ui::OpenStartupFile(*other, second,
                                       veldramor::ui::StartupFileFromArguments({another}));
        QCOMPARE(second.shown, QStringList{QStringLiteral("ask:") + texts::UnsavedPrompt()});
        // Then the file was loaded.
        QCOMPARE(QString::fromStdString(other->state().WarriorPrmFileName), another);
        QCOMPARE(other->warriorTable()->reportModel()->rowCount(), 2);
    }

    void startupErrorIsShownAndNothingLoads() {
        ScriptedDialogs dialogs;
        auto window = makeWindow(dialogs);
        const QString log = path(QStringLiteral("forum.log"));
        veldramor::ui::OpenStartupFile(*window, dialogs,
                                       veldramor::ui::StartupFileFromArguments({log, log}));
        QCOMPARE(dialogs.shown,
                 QStringList{QStringLiteral("error:") + texts::StartupTooManyFiles()});
        QCOMPARE(window->warriorTable()->reportModel()->rowCount(), 0);
    }

    // Menu bar, tool bar, buttons and status bar in the application's (the desktop's) font; the
    // tables and group lists in the list font; the window itself keeps its own face (ＭＳ 明朝).
    void chromeUsesDesktopFont() {
        QFont desktop = QApplication::font();
        desktop.setFamily(QStringLiteral("DejaVu Sans"));
        desktop.setPointSize(11);
        QApplication::setFont(desktop);
        ScriptedDialogs dialogs;
        veldramor::ui::MainWindowOptions options;
        options.executablePath = QStringLiteral(VD_GUI_EXE);
        veldramor::ui::ApplicationWindows windows(dialogs, options);
        MainWindow& main = windows.mainWindow();
        QList<QWidget*> chrome{main.menuBar(), main.statusBar()};
        for (const char* name : {"selectLogButton", "startBattleButton", "groupAAddButton"})
            chrome.append(main.findChild<QWidget*>(QString::fromLatin1(name)));
        for (QPushButton* b : windows.battleWindow().findChildren<QPushButton*>())
            chrome.append(b);
        for (QWidget* w : chrome) {
            QVERIFY(w != nullptr);
            QCOMPARE(w->font().family(), QApplication::font(w).family());
            QCOMPARE(w->font().pointSize(), QApplication::font(w).pointSize());
        }
        QCOMPARE(main.font().family(), veldramor::ui::FaceMincho());
        QCOMPARE(main.warriorTable()->font().family(), veldramor::ui::FaceGothic());
        QCOMPARE(main.findChild<QWidget*>(QStringLiteral("groupAList"))->font().family(),
                 veldramor::ui::FaceGothic());
    }

    // Without stored widths the ID and handle columns show their whole text (the handle up to
    // the limit); stored widths and widths the user set by hand stay as they are.
    void columnsFitTheirContents() {
        ScriptedDialogs dialogs;
        auto window = makeWindow(dialogs);
        auto* table = window->warriorTable();
        QCOMPARE(table->columnWidth(0), 50); // the design width until rows arrive
        dialogs.openNames.push_back(path(QStringLiteral("forum.log")));
        window->selectLog();
        QCoreApplication::processEvents();
        const QFontMetrics fm(table->font());
        QVERIFY2(table->columnWidth(0) > fm.horizontalAdvance(QStringLiteral("BBB00002")),
                 qPrintable(QString::number(table->columnWidth(0))));
        QVERIFY2(table->columnWidth(1) > fm.horizontalAdvance(QStringLiteral("じろう")),
                 qPrintable(QString::number(table->columnWidth(1))));
        for (int c = 2; c < 7; ++c) // never narrower than designed
            QVERIFY(table->columnWidth(c) >= window->state().Lv2ColWidth[static_cast<size_t>(c)]);

        // A handle too long for the table stops at the limit.
        auto* fit = table->findChild<veldramor::ui::ColumnAutoFit*>();
        QVERIFY(fit != nullptr);
        QVERIFY(fm.horizontalAdvance(QString::fromUtf8(kLongHandle)) > fit->maxWidth());
        QVERIFY(window->loadParameterFile(path(QStringLiteral("long.wrp"))));
        QCoreApplication::processEvents();
        QCOMPARE(table->columnWidth(1), fit->maxWidth());

        // A column sized by hand keeps its width at the next log.
        table->horizontalHeader()->resizeSection(1, 33);
        QVERIFY(window->loadLog(path(QStringLiteral("forum.log"))));
        QCoreApplication::processEvents();
        QCOMPARE(table->columnWidth(1), 33);
    }

    // The battle tables and the coefficients table fit the same way when rows arrive.
    void otherTablesFit_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::newRow("battle, upper") << QStringLiteral("battle") << QStringLiteral("upperTable");
        QTest::newRow("battle, lower") << QStringLiteral("battle") << QStringLiteral("lowerTable");
        QTest::newRow("coefficients")
            << QStringLiteral("coef") << QStringLiteral("coefficientTable");
    }
    void otherTablesFit() {
        QFETCH(QString, window);
        QFETCH(QString, table);
        ScriptedDialogs dialogs;
        veldramor::ui::MainWindowOptions options;
        options.executablePath = QStringLiteral(VD_GUI_EXE);
        veldramor::ui::ApplicationWindows windows(dialogs, options);
        QWidget* owner = window == QStringLiteral("battle")
                             ? static_cast<QWidget*>(&windows.battleWindow())
                             : static_cast<QWidget*>(&windows.coefficientsDialog());
        auto* t = owner->findChild<veldramor::ui::ReportTable*>(table);
        QVERIFY(t != nullptr);
        QStringList cells(t->reportModel()->columnCount(), QStringLiteral("1"));
        cells[0] = QStringLiteral("WWW88888");
        cells[1] = QStringLiteral("だいすけみどり");
        t->reportModel()->appendRow(cells);
        QCoreApplication::processEvents();
        const QFontMetrics fm(t->font());
        QVERIFY2(t->columnWidth(0) > fm.horizontalAdvance(cells[0]),
                 qPrintable(QString::number(t->columnWidth(0))));
        QVERIFY2(t->columnWidth(1) > fm.horizontalAdvance(cells[1]),
                 qPrintable(QString::number(t->columnWidth(1))));
    }

    void storedWidthsWin() {
        const QString ini = path(QStringLiteral("stored.ini"));
        QVERIFY(vdtest::WriteFile(ini, "[TVeldramorMainFm]\nLv2ColWidth0=40\nLv2ColWidth1=0\n"
                                       "Lv2ColWidth2=abc\n"));
        ScriptedDialogs dialogs;
        auto window = makeWindow(dialogs, ini);
        auto* table = window->warriorTable();
        dialogs.openNames.push_back(path(QStringLiteral("forum.log")));
        window->selectLog();
        QCoreApplication::processEvents();
        QCOMPARE(table->columnWidth(0), 40);
        QCOMPARE(table->columnWidth(1), 0);
        // Not a number: the default, so the column is the program's to fit.
        QVERIFY(table->columnWidth(2) >= 80);
        QCOMPARE(veldramor::ui::StoredColumnWidths(
                     veldramor::ProfileFile(veldramor::ui::ToLocalPath(ini)).Load(),
                     "TVeldramorMainFm", "Lv2ColWidth", 4),
                 (std::vector<bool>{true, true, false, false}));
    }
};

QTEST_MAIN(TestDesktop)
#include "test_ui_desktop.moc"

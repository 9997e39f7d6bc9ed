// The application on the desktop: the window chrome is in the desktop's font while the tables
// keep the list font; columns without stored widths fit their contents.
#include "AppWindows.h"
#include "ColumnFit.h"
#include "Main.h"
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
using vdtest::ScriptedDialogs;
using veldramor::ui::TVeldramorMainFm;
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
    std::unique_ptr<TVeldramorMainFm> makeWindow(ScriptedDialogs& dialogs,
                                                 const QString& settings = QString()) {
        veldramor::ui::MainWindowOptions options;
        options.executablePath = QStringLiteral(VD_GUI_EXE);
        if (!settings.isEmpty())
            options.settingsFile = veldramor::ui::ToLocalPath(settings);
        auto window = std::make_unique<TVeldramorMainFm>(dialogs, options);
        window->show();
        return window;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(
            vdtest::WriteFile(path(QStringLiteral("forum.log")), vdtest::MakeLog(ThreeMembers())));
        veldramor::TMemberList members;
        for (const char* id : {"AAA00001", "BBB00002"}) {
            auto m = std::make_unique<veldramor::TMember>();
            m->ID = id;
            m->Handle = veldramor::ui::ToSjis(
                QString::fromUtf8(m->ID == "AAA00001" ? "たろう" : kLongHandle));
            m->SayCount = 2;
            m->SayVolume = 100;
            members.push_back(std::move(m));
        }
        QVERIFY(veldramor::SaveParamFile(path(QStringLiteral("long.wrp")).toStdString(), members));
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
        veldramor::ui::TApplicationWindows windows(dialogs, options);
        TVeldramorMainFm& main = windows.MainWindow();
        QList<QWidget*> chrome{main.menuBar(), main.statusBar()};
        for (const char* name : {"LogSelBtn", "BattleStartBtn", "GroupAAddBtn"})
            chrome.append(main.findChild<QWidget*>(QString::fromLatin1(name)));
        for (QPushButton* b : windows.BattleWindow().findChildren<QPushButton*>())
            chrome.append(b);
        for (QWidget* w : chrome) {
            QVERIFY(w != nullptr);
            QCOMPARE(w->font().family(), QApplication::font(w).family());
            QCOMPARE(w->font().pointSize(), QApplication::font(w).pointSize());
        }
        QCOMPARE(main.font().family(), veldramor::ui::FaceMincho());
        QCOMPARE(main.WarriorTable()->font().family(), veldramor::ui::FaceGothic());
        QCOMPARE(main.findChild<QWidget*>(QStringLiteral("ListBox1"))->font().family(),
                 veldramor::ui::FaceGothic());
    }

    // Without stored widths the ID and handle columns show their whole text (the handle up to
    // the limit); stored widths and widths the user set by hand stay as they are.
    void columnsFitTheirContents() {
        ScriptedDialogs dialogs;
        auto window = makeWindow(dialogs);
        auto* table = window->WarriorTable();
        QCOMPARE(table->columnWidth(0), 50); // the design width until rows arrive
        dialogs.openNames.push_back(path(QStringLiteral("forum.log")));
        window->LogSelBtnClick();
        QCoreApplication::processEvents();
        const QFontMetrics fm(table->font());
        QVERIFY2(table->columnWidth(0) > fm.horizontalAdvance(QStringLiteral("BBB00002")),
                 qPrintable(QString::number(table->columnWidth(0))));
        QVERIFY2(table->columnWidth(1) > fm.horizontalAdvance(QStringLiteral("じろう")),
                 qPrintable(QString::number(table->columnWidth(1))));
        for (int c = 2; c < 7; ++c) // never narrower than designed
            QVERIFY(table->columnWidth(c) >= window->State().Lv2ColWidth[static_cast<size_t>(c)]);

        // A handle too long for the table stops at the limit.
        auto* fit = table->findChild<veldramor::ui::ColumnAutoFit*>();
        QVERIFY(fit != nullptr);
        QVERIFY(fm.horizontalAdvance(QString::fromUtf8(kLongHandle)) > fit->maxWidth());
        QVERIFY(window->WarriorPrmLoad(path(QStringLiteral("long.wrp"))));
        QCoreApplication::processEvents();
        QCOMPARE(table->columnWidth(1), fit->maxWidth());

        // A column sized by hand keeps its width at the next log.
        table->horizontalHeader()->resizeSection(1, 33);
        QVERIFY(window->LoadLog(path(QStringLiteral("forum.log"))));
        QCoreApplication::processEvents();
        QCOMPARE(table->columnWidth(1), 33);
    }

    void storedWidthsWin() {
        const QString ini = path(QStringLiteral("stored.ini"));
        QVERIFY(vdtest::WriteFile(ini, "[TVeldramorMainFm]\nLv2ColWidth0=40\nLv2ColWidth1=0\n"
                                       "Lv2ColWidth2=abc\n"));
        ScriptedDialogs dialogs;
        auto window = makeWindow(dialogs, ini);
        auto* table = window->WarriorTable();
        dialogs.openNames.push_back(path(QStringLiteral("forum.log")));
        window->LogSelBtnClick();
        QCoreApplication::processEvents();
        QCOMPARE(table->columnWidth(0), 40);
        QCOMPARE(table->columnWidth(1), 0);
        // Not a number: the default, so the column is the program's to fit.
        QVERIFY(table->columnWidth(2) >= 80);
        QCOMPARE(veldramor::ui::StoredColumnWidths(veldramor::ui::ToLocalPath(ini),
                                                   "TVeldramorMainFm", "Lv2ColWidth", 4),
                 (std::vector<bool>{true, true, false, false}));
    }
};

QTEST_MAIN(TestDesktop)
#include "test_ui_desktop.moc"

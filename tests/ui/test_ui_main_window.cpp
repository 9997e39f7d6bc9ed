// The main window driven as a person would: buttons, menu items, key presses, dropped files and
// scripted answers to its dialogs; each test checks what the window shows afterwards.
#include "AboutDialog.h"
#include "MainWindow.h"
#include "UiText.h"
#include "io/FileSave.h"
#include "settings/Profile.h"
#include "warrior/ParamFile.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "UiTestSupport.h"

#include <memory>

using vdtest::Article;
using vdtest::Ids;
using vdtest::ScriptedDialogs;
using veldramor::ui::MainWindow;
namespace texts = veldramor::ui::texts;

namespace {

// The question about unsaved parameters, as the scripted dialogs record it with the "ask:" prefix;
// tests expect it before any open or drop that would replace the members while parameters are
// unsaved.
const QString kPrompt = QStringLiteral("ask:表示中のパラメータは未保存です。\r\n保存しますか？");

// Three members; AAA00001 writes most, CCC00003 is commented on most.
std::vector<Article> LogOne() {
    return vdtest::ThreeMembersLog();
}

// Two other members.
std::vector<Article> LogTwo() {
    // Fields as in the other logs: article number, ID, handle, comment target and last field;
    // XYZ00020 comments on article 1 and XYZ00010 on article 2, so two members come out.
    return {{1, "XYZ00010", QStringLiteral("はなこ"), 0, 2},
            {2, "XYZ00020", QStringLiteral("ゆきこ"), 1, 1},
            {3, "XYZ00010", QStringLiteral("はなこ"), 2, 1}};
}

// Texts of a list box in display order, which is the order the group lists are checked in.
QStringList Items(QListWidget* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->item(i)->text());
    return out;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private:
    // One temporary folder for the whole class: the logs written in initTestCase and every
    // settings or parameter file the tests make live there until the test object is destroyed.
    QTemporaryDir dir_;
    // Both are replaced by makeWindow before every test; the window is built on a reference to the
    // current dialogs object.
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<MainWindow> window_;
    QString logOne_;
    QString logTwo_;

    MainWindow& w() { return *window_; }
    // qFatal stops the whole run when an objectName is not found, so a renamed control fails
    // loudly rather than through a null pointer later.
    template <typename T> T* find(const char* name) {
        T* child = window_->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }
    QAction* action(const char* name) { return find<QAction>(name); }
    // A real mouse click through QTest, so a disabled button ignores it just as it would for a
    // user.
    void click(const char* button) {
        QAbstractButton* b = find<QAbstractButton>(button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Without a settings path, options.settingsFile keeps its default. The executable path decides
    // the default parameter folder checked in startsEmptyWithTheDesignedLayout. Showing the window
    // and waiting for it to be exposed makes the visibility and size checks meaningful.
    void makeWindow(const QString& settings = QString()) {
        // The old window goes first: its destruction can still report through the old dialogs
        // object (see settingsWriteFailureIsReported), so that object must outlive it.
        window_.reset();
        dialogs_ = std::make_unique<ScriptedDialogs>();
        veldramor::ui::MainWindowOptions options;
        options.executablePath = QStringLiteral(VD_GUI_EXE);
        if (!settings.isEmpty())
            options.settingsFile = veldramor::ui::ToLocalPath(settings);
        window_ = std::make_unique<MainWindow>(*dialogs_, options);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void loadThroughButton(const QString& file) {
        // The name is queued before the click, because the scripted open dialog takes its answers
        // in order when the button asks for one.
        dialogs_->openNames.push_back(file);
        click("selectLogButton");
    }
    // Sends a drag-enter and then a drop at the centre of the target, as a drag from a file
    // manager would.
    void drop(const QList<QUrl>& urls, QWidget* target, bool accepted = true) {
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        const QPoint at(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        // The drop is answered synchronously; whether it was accepted is checked before the queued
        // handling runs.
        QCOMPARE(dropEvent.isAccepted(), accepted);
        // The drop is acted on after it has been answered, from a queued call.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The mime data is freed last, after the queued handling has run.
        delete mime;
    }
    // Clears the selection, then selects the whole row of each row whose column 0 holds one of the
    // IDs; IDs not in the table are ignored.
    void selectWarriors(const QStringList& ids) {
        auto* table = w().warriorTable();
        table->clearSelection();
        for (int r = 0; r < table->reportModel()->rowCount(); ++r) {
            if (ids.contains(table->reportModel()->cell(r, 0)))
                table->selectionModel()->select(table->model()->index(r, 0),
                                                QItemSelectionModel::Select |
                                                    QItemSelectionModel::Rows);
        }
    }

private Q_SLOTS:
    // The Japanese locale is the default for every test; both logs are written once and read by
    // many tests.
    void initTestCase() {
        QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
        logOne_ = path("forum0412.txt");
        logTwo_ = path("other.log");
        QVERIFY(vdtest::WriteFile(logOne_, vdtest::MakeLog(LogOne())));
        QVERIFY(vdtest::WriteFile(logTwo_, vdtest::MakeLog(LogTwo())));
    }
    void init() { makeWindow(); }
    // The window is destroyed first; no override cursor may be left behind, so a busy pointer set
    // during a run or a battle start must always be restored.
    void cleanup() {
        window_.reset();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The slots are defined below, one per behaviour; init gives each one a fresh window with no
    // settings file.
    void startsEmptyWithTheDesignedLayout();
    void logRunFillsTheWarriorTable();
    void commandsAreHeldBackDuringARunAndAbortKeepsTables();
    void abortWithoutRunOnlySetsTheFlag();
    void unreadableLogKeepsTables();
    void cancelledOpenDialogChangesNothing();
    void drops_data();
    void drops();
    void dropOfTwoFilesDoesNothing();
    void dropWhileAModalWindowIsOpenDoesNothing();
    void saveAndLoadParameters();
    void promptNoThenCancelledOpenKeepsState();
    void saveMenuDoesNothingWhileSaved();
    void failedSaveAndLoadShowTheirMessages();
    void groupButtons();
    void groupModeAndSplitter();
    void battleStartChecksTheGroups_data();
    void battleStartChecksTheGroups();
    void warriorTableSortsByHeaderClicks();
    void rightPressWithOneRowAsksForCoefficients();
    void searchWithCtrlF();
    void listFont();
    void aboutBoxSequenceTogglesDebugMode();
    void exitClosesWithoutQuestion();
    void settingsRoundTrip();
    void settingsWriteFailureIsReported();
    void absurdSettingsStillGiveAWorkingWindow();
    void hugeStoredSizeStaysWithinTheDesktop();
    void importsOpenByContentAndBadOnesSayWhy();
    void severalFilesOrADroppedFolderAreOneDiscussion();
};

void TestMainWindow::startsEmptyWithTheDesignedLayout() {
    QCOMPARE(w().windowTitle(), QStringLiteral("Veldramor"));
    // The designed size, within the desktop (the offscreen one is 800 pixels wide).
    QCOMPARE(w().size(),
             QSize(969, 635).boundedTo(QGuiApplication::primaryScreen()->virtualSize()));
    // Outside debug mode the statistics table is hidden and takes no height at all.
    QVERIFY(!w().statisticsTable()->isVisible());
    QCOMPARE(w().statisticsTable()->height(), 0);
    QVERIFY(!find<QWidget>("groupBPanel")->isVisible());
    QVERIFY(find<QWidget>("groupAPanel")->isVisible());
    QVERIFY(!find<QProgressBar>("progressBar")->isVisible());
    QCOMPARE(find<QProgressBar>("progressBar")->maximum(), 1000);
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 0);
    QCOMPARE(w().listFont().family(), QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(w().listFont().pointSize(), 12);
    // The default parameter folder is the executable's folder, with a trailing slash.
    QCOMPARE(QString::fromStdString(w().state().WarriorPrmFolder),
             QFileInfo(QStringLiteral(VD_GUI_EXE)).absolutePath() + QLatin1Char('/'));

    // The file menu in its designed order, read through each action's objectName.
    const QStringList menu = {QStringLiteral("ＬＯＧ選択(&L)..."),
                              QStringLiteral("戦闘パラメータ保存(&S)..."),
                              QStringLiteral("戦闘パラメータ読み出し(&O)..."),
                              QStringLiteral("団体戦"),
                              QStringLiteral("フォント設定..."),
                              QStringLiteral("終了(&X)")};
    QStringList actual;
    for (const char* name : {"selectLogAction", "saveParametersAction", "openParametersAction",
                             "groupModeAction", "fontAction", "quitAction"})
        actual.append(action(name)->text());
    QCOMPARE(actual, menu);
    QCOMPARE(action("findAction")->text(), QStringLiteral("検索(CTRL+F)..."));
    QCOMPARE(action("findAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(action("aboutAction")->text(), QStringLiteral("バージョン情報..."));
    // The tool bar leaves Alt+A and Alt+L to the menus 分析 and 言語.
    QCOMPARE(find<QToolButton>("selectLogButton")->text(), QStringLiteral("Log&Sel"));
    QCOMPARE(find<QToolButton>("openParametersButton")->text(), QStringLiteral("&PrmSel"));
    QCOMPARE(find<QToolButton>("abortButton")->text(), QStringLiteral("A&bort"));
    // Opening a log uses the platform's standard Open shortcut.
    QCOMPARE(action("selectLogAction")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(action("quitAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(find<QToolButton>("startBattleButton")->text(), QStringLiteral("戦闘開始"));
    QCOMPARE(w().statusBar()->currentMessage(), QString());
}

void TestMainWindow::logRunFillsTheWarriorTable() {
    loadThroughButton(logOne_);
    QCOMPARE(dialogs_->shown, QStringList{QStringLiteral("open:")}); // no prompt, no preset
    // The log open dialog gets an empty filter, so any file can be chosen.
    QCOMPARE(dialogs_->filters, QStringList{QString()});
    QCOMPARE(Ids(w().warriorTable()),
             (QStringList{QStringLiteral("AAA00001"), QStringLiteral("BBB00002"),
                          QStringLiteral("CCC00003")}));
    QCOMPARE(w().warriorTable()->reportModel()->cell(0, 1), QStringLiteral("たろう"));
    // The cells are whole numbers as the derivation formats them.
    for (int c = 2; c <= 6; ++c) {
        bool ok = false;
        const QString cell = w().warriorTable()->reportModel()->cell(0, c);
        QVERIFY2(cell.toInt(&ok) >= 1 && ok, qPrintable(cell));
    }
    // A log run makes new parameters, which count as unsaved until saved.
    QVERIFY(w().parametersUnsaved());
    QCOMPARE(w().logFileName(), logOne_);
    QVERIFY(!find<QProgressBar>("progressBar")->isVisible());
    QCOMPARE(QString::fromStdString(w().state().FileName), logOne_);
    // The statistics table stays empty outside debug mode.
    QCOMPARE(w().statisticsTable()->reportModel()->rowCount(), 0);

    // The next choice of a log presets the last one chosen and asks about the unsaved parameters.
    dialogs_->shown.clear();
    // A cancelled open dialog, so the second choice only records what was asked.
    dialogs_->openNames.push_back(std::nullopt);
    w().findChild<QAction*>(QStringLiteral("selectLogAction"))->trigger();
    QCOMPARE(dialogs_->shown, (QStringList{kPrompt, QStringLiteral("open:") + logOne_}));
}

void TestMainWindow::commandsAreHeldBackDuringARunAndAbortKeepsTables() {
    loadThroughButton(logOne_);
    // Debug mode fills the statistics table, three rows for the three members, so both tables can
    // be checked after the abort.
    w().setDebugMode(true);
    const QStringList before = Ids(w().warriorTable());
    const int statsBefore = w().statisticsTable()->reportModel()->rowCount();
    QCOMPARE(statsBefore, 3);

    // While the second run reads its first article, look at the window and press Abort.
    QStringList enabledDuringRun;
    bool progressShown = false;
    bool closeRefused = false;
    bool busyPointer = false;
    // The timer fires while the second run is in progress, since loadThroughButton does not return
    // until the run ends; if it never fired, the flags below would stay false and fail the test.
    QTimer::singleShot(0, this, [&] {
        for (const char* name : {"selectLogButton", "openParametersButton", "startBattleButton",
                                 "groupAAddButton", "groupADeleteButton", "groupAClearButton",
                                 "groupBAddButton", "groupBDeleteButton", "groupBClearButton"}) {
            if (find<QAbstractButton>(name)->isEnabled())
                enabledDuringRun.append(QString::fromLatin1(name));
        }
        for (const char* name :
             {"selectLogAction", "saveParametersAction", "openParametersAction", "quitAction"}) {
            if (action(name)->isEnabled())
                enabledDuringRun.append(QString::fromLatin1(name));
        }
        progressShown = find<QProgressBar>("progressBar")->isVisible();
        busyPointer = QApplication::overrideCursor() != nullptr &&
                      QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        // close() must return false and leave the window shown while a run is in progress.
        closeRefused = !w().close() && w().isVisible();
        QVERIFY(find<QAbstractButton>("abortButton")->isEnabled());
        QTest::mouseClick(find<QAbstractButton>("abortButton"), Qt::LeftButton);
    });
    // The first run left unsaved parameters, so the prompt comes and is answered No.
    dialogs_->answers.push_back(ScriptedDialogs::Answer::No);
    loadThroughButton(logTwo_);

    // None of the listed buttons or actions may be enabled during a run; only Abort is.
    QCOMPARE(enabledDuringRun, QStringList());
    QVERIFY(progressShown);
    QVERIFY(busyPointer);
    QVERIFY(closeRefused);
    QCOMPARE(Ids(w().warriorTable()), before);
    QCOMPARE(w().statisticsTable()->reportModel()->rowCount(), statsBefore);
    // The members behind the rows are still those of the first log, so picking warriors works.
    QCOMPARE(w().members().size(), size_t{3});
    selectWarriors({QStringLiteral("AAA00001")});
    click("groupAAddButton");
    QCOMPARE(Items(find<QListWidget>("groupAList")), QStringList{QStringLiteral("たろう")});
    QVERIFY(w().parametersUnsaved());
    // The log name switches to the second log even though its run was aborted.
    QCOMPARE(w().logFileName(), logTwo_);
    QVERIFY(!find<QProgressBar>("progressBar")->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(find<QAbstractButton>("selectLogButton")->isEnabled());
    QVERIFY(action("quitAction")->isEnabled());

    // The next run clears the flag and completes.
    dialogs_->answers.push_back(ScriptedDialogs::Answer::No);
    loadThroughButton(logTwo_);
    QCOMPARE(Ids(w().warriorTable()),
             (QStringList{QStringLiteral("XYZ00010"), QStringLiteral("XYZ00020")}));
    QCOMPARE(w().statisticsTable()->reportModel()->rowCount(), 2);
}

void TestMainWindow::abortWithoutRunOnlySetsTheFlag() {
    click("abortButton");
    // The later run still fills all three rows, so an Abort press with no run in progress does not
    // cut short the next one.
    loadThroughButton(logOne_);
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 3);
}

void TestMainWindow::unreadableLogKeepsTables() {
    loadThroughButton(logOne_);
    dialogs_->shown.clear();
    // A missing file: the prompt and the preset open dialog still come, the three rows stay, and
    // the log name becomes the missing path.
    loadThroughButton(path("missing.log"));
    QCOMPARE(dialogs_->shown, (QStringList{kPrompt, QStringLiteral("open:") + logOne_}));
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 3);
    QCOMPARE(w().logFileName(), path("missing.log"));

    // A log without any accepted article is refused with a message naming it; the members
    // stay on display.
    const QString empty = path("empty.log");
    QVERIFY(vdtest::WriteFile(empty, QByteArray("nothing here\r\n")));
    dialogs_->shown.clear();
    loadThroughButton(empty);
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 3);
    QVERIFY(!dialogs_->shown.isEmpty());
    QVERIFY(dialogs_->shown.last().startsWith(QStringLiteral("error:")));
    QVERIFY(dialogs_->shown.last().contains(QStringLiteral("empty.log")));

    // A damaged battle parameter file chosen here loads as one and is reported as one.
    const QString damaged = path("damaged.wrp");
    // Two bytes that form no valid parameter file.
    QVERIFY(vdtest::WriteFile(damaged, QByteArray("\x01\x02")));
    dialogs_->shown.clear();
    // The .wrp name sends the chosen file to the parameter loader rather than the log reader.
    loadThroughButton(damaged);
    QVERIFY(!dialogs_->shown.isEmpty());
    QCOMPARE(dialogs_->shown.last(),
             QStringLiteral("error:") + veldramor::ui::texts::PrmLoadFailed());
}

void TestMainWindow::cancelledOpenDialogChangesNothing() {
    loadThroughButton(logOne_);
    selectWarriors({QStringLiteral("AAA00001"), QStringLiteral("BBB00002")});
    click("groupAAddButton");
    // Cancelling the open dialog must leave the group list, group A and the table as they were.
    dialogs_->openNames.push_back(std::nullopt);
    click("selectLogButton");
    QCOMPARE(Items(find<QListWidget>("groupAList")),
             (QStringList{QStringLiteral("たろう"), QStringLiteral("じろう")}));
    QCOMPARE(w().groups().A().size(), size_t{2});
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 3);
}

void TestMainWindow::drops_data() {
    // Each row names the file, the objectName of the widget it is dropped on, the IDs expected
    // afterwards (empty when the load fails) and the messages expected after the prompt.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("expectedIds");
    QTest::addColumn<QStringList>("messages");
    const QStringList logTwoIds{QStringLiteral("XYZ00010"), QStringLiteral("XYZ00020")};
    QTest::newRow("log on the warrior table")
        << QStringLiteral("a.log") << QStringLiteral("warriorTable") << logTwoIds << QStringList{};
    QTest::newRow("log on a group list box")
        << QStringLiteral("b.txt") << QStringLiteral("groupAList") << logTwoIds << QStringList{};
    // Only a lower-case .wrp name marks a parameter file; with a capital extension the file is
    // read as a log.
    QTest::newRow("capital .WRP is read as a log")
        << QStringLiteral("c.WRP") << QStringLiteral("toolBar") << logTwoIds << QStringList{};
    // The content is a forum log, but the .wrp name makes it load as a parameter file, which fails
    // with the load message.
    QTest::newRow("forum log named .wrp is a parameter file")
        << QStringLiteral("d.wrp") << QStringLiteral("warriorTable") << QStringList{}
        << QStringList{QStringLiteral("error:") + texts::PrmLoadFailed()};
}

void TestMainWindow::drops() {
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QStringList, expectedIds);
    QFETCH(QStringList, messages);
    loadThroughButton(logOne_);
    selectWarriors({QStringLiteral("AAA00001")});
    click("groupAAddButton");
    dialogs_->shown.clear();
    dialogs_->answers.push_back(ScriptedDialogs::Answer::No);

    const QString file = path(name.toLatin1().constData());
    QVERIFY(vdtest::WriteFile(file, vdtest::MakeLog(LogTwo())));
    QWidget* widget = w().findChild<QWidget*>(target);
    QVERIFY(widget);
    // Scroll areas take drops on their viewport, so the event goes there.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(widget))
        widget = view->viewport();
    drop({QUrl::fromLocalFile(file)}, widget);

    // The prompt, then the file is read; the groups are emptied when it replaces the members,
    // and kept with them when it fails.
    QCOMPARE(dialogs_->shown, QStringList{kPrompt} + messages);
    // The groups are emptied exactly when the load succeeds. On failure the one warrior added
    // above stays, in group A and in its list box.
    QCOMPARE(w().groups().A().empty(), !expectedIds.isEmpty());
    QCOMPARE(find<QListWidget>("groupAList")->count(), expectedIds.isEmpty() ? 1 : 0);
    if (expectedIds.isEmpty())
        QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 3); // failed load keeps rows
    else
        QCOMPARE(Ids(w().warriorTable()), expectedIds);
}

// A drop of more than one file is ignored altogether: no prompt, groups and rows as they were.
void TestMainWindow::dropOfTwoFilesDoesNothing() {
    loadThroughButton(logOne_);
    selectWarriors({QStringLiteral("AAA00001")});
    click("groupAAddButton");
    dialogs_->shown.clear();
    drop({QUrl::fromLocalFile(logTwo_), QUrl::fromLocalFile(logOne_)},
         w().warriorTable()->viewport());
    QCOMPARE(dialogs_->shown, QStringList());
    QCOMPARE(w().groups().A().size(), size_t{1});
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 3);
}

void TestMainWindow::dropWhileAModalWindowIsOpenDoesNothing() {
    // A battle window is modal and uses the groups: a drop then must not empty them.
    loadThroughButton(logOne_);
    selectWarriors({QStringLiteral("AAA00001")});
    click("groupAAddButton");
    dialogs_->shown.clear();
    QDialog modal(&w());
    // The timer fires inside modal.exec(); the drop there must be refused, and reject() then ends
    // the modal loop.
    QTimer::singleShot(0, this, [&] {
        drop({QUrl::fromLocalFile(logTwo_)}, w().warriorTable()->viewport(), false);
        modal.reject();
    });
    modal.exec();
    // Runs anything still queued, so a handler delayed past exec() would still show up in the
    // checks.
    QCoreApplication::processEvents();
    QCOMPARE(dialogs_->shown, QStringList());
    QCOMPARE(w().groups().A().size(), size_t{1});
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 3);
}

void TestMainWindow::saveAndLoadParameters() {
    loadThroughButton(logOne_);
    const QStringList ids = Ids(w().warriorTable());
    QStringList rowsBefore;
    // Whole rows joined with '|', so the round trip is compared cell by cell.
    for (int r = 0; r < 3; ++r)
        rowsBefore.append(w().warriorTable()->reportModel()->rowCells(r).join(QLatin1Char('|')));

    // PrmSel asks; Yes saves through the save dialog (its name proposed from the log), then the
    // open dialog comes.
    QTemporaryDir saveDir;
    // The user types a .txt name; the file is written under the same name with .wrp, and no .txt
    // file is left.
    const QString chosen = saveDir.filePath(QStringLiteral("result.txt"));
    const QString written = saveDir.filePath(QStringLiteral("result.wrp"));
    dialogs_->shown.clear();
    dialogs_->filters.clear();
    // The scripted answers are taken in order: Yes to the prompt, then the save name, then the
    // open name.
    dialogs_->answers.push_back(ScriptedDialogs::Answer::Yes);
    dialogs_->saveNames.push_back(chosen);
    dialogs_->openNames.push_back(written);
    click("openParametersButton");
    const QString proposed =
        QString::fromStdString(w().state().WarriorPrmFolder); // changed by the save and the load
    // The save dialog proposes the executable's folder and the log's base name with .wrp,
    // forum0412.txt giving forum0412.wrp; the open dialog after it has no preset.
    QCOMPARE(dialogs_->shown,
             (QStringList{kPrompt,
                          QStringLiteral("save:") +
                              QFileInfo(QStringLiteral(VD_GUI_EXE)).absolutePath() +
                              QStringLiteral("/forum0412.wrp"),
                          QStringLiteral("info:") + texts::PrmSaved(), QStringLiteral("open:")}));
    // The save and the open dialog each get the parameter-file filter.
    QCOMPARE(dialogs_->filters, (QStringList{QStringLiteral("戦闘パラメータ (*.wrp)|*.wrp"),
                                             QStringLiteral("戦闘パラメータ (*.wrp)|*.wrp")}));
    QVERIFY(QFileInfo::exists(written));
    QVERIFY(!QFileInfo::exists(chosen));
    QVERIFY(!w().parametersUnsaved());
    QCOMPARE(proposed, saveDir.path() + QLatin1Char('/'));
    QCOMPARE(QString::fromStdString(w().state().WarriorPrmFileName), written);
    QStringList rowsAfter;
    for (int r = 0; r < 3; ++r)
        rowsAfter.append(w().warriorTable()->reportModel()->rowCells(r).join(QLatin1Char('|')));
    // Reloading the file just saved gives back every row unchanged.
    QCOMPARE(rowsAfter, rowsBefore);

    // Loading again without unsaved parameters asks nothing and presets the last file.
    dialogs_->shown.clear();
    dialogs_->openNames.push_back(written);
    action("openParametersAction")->trigger();
    QCOMPARE(dialogs_->shown, QStringList{QStringLiteral("open:") + written});
    QCOMPARE(Ids(w().warriorTable()), ids);
}

// Answering No and then cancelling the open dialog keeps the unsaved mark, both warriors in group
// A and the three members.
void TestMainWindow::promptNoThenCancelledOpenKeepsState() {
    loadThroughButton(logOne_);
    selectWarriors({QStringLiteral("AAA00001"), QStringLiteral("CCC00003")});
    click("groupAAddButton");
    dialogs_->shown.clear();
    dialogs_->answers.push_back(ScriptedDialogs::Answer::No);
    dialogs_->openNames.push_back(std::nullopt);
    click("openParametersButton");
    QCOMPARE(dialogs_->shown, (QStringList{kPrompt, QStringLiteral("open:")}));
    QVERIFY(w().parametersUnsaved());
    QCOMPARE(w().groups().A().size(), size_t{2});
    QCOMPARE(w().members().size(), size_t{3});
}

void TestMainWindow::saveMenuDoesNothingWhileSaved() {
    // Nothing loaded: the save item shows nothing.
    action("saveParametersAction")->trigger();
    QCOMPARE(dialogs_->shown, QStringList());
    loadThroughButton(logOne_);
    dialogs_->shown.clear();
    dialogs_->saveNames.push_back(path("saved.wrp"));
    action("saveParametersAction")->trigger();
    // After a log run there are two entries: the save dialog, then the message that the parameters
    // were saved.
    QCOMPARE(dialogs_->shown.size(), 2);
    QCOMPARE(dialogs_->shown.last(), QStringLiteral("info:") + texts::PrmSaved());
    dialogs_->shown.clear();
    // Once saved, the item stays enabled but shows nothing, not even the save dialog.
    action("saveParametersAction")->trigger();
    QVERIFY(action("saveParametersAction")->isEnabled());
    QCOMPARE(dialogs_->shown, QStringList());
}

void TestMainWindow::failedSaveAndLoadShowTheirMessages() {
    loadThroughButton(logOne_);
    dialogs_->shown.clear();
    // A folder that cannot exist: a file stands where the folder should be.
    QVERIFY(vdtest::WriteFile(path("plainfile"), QByteArray("x")));
    // A path under a plain file, so the folder cannot be created.
    dialogs_->saveNames.push_back(path("plainfile") + QStringLiteral("/x.wrp"));
    action("saveParametersAction")->trigger();
    QCOMPARE(dialogs_->shown.last(), QStringLiteral("error:") + texts::PrmSaveFailed());
    QVERIFY(w().parametersUnsaved());
    // The parameter folder still becomes the folder that was tried.
    QCOMPARE(QString::fromStdString(w().state().WarriorPrmFolder),
             path("plainfile") + QLatin1Char('/'));

    // An existing file that the user may not write stays as it was.
    const QString readOnly = path("readonly.wrp");
    QVERIFY(vdtest::WriteFile(readOnly, QByteArray("previous")));
    // Every write is reported as not permitted; the previous check is kept and restored right
    // after the save, so later tests write normally.
    const veldramor::WriteAccessCheck check =
        veldramor::SetWriteAccessCheck([](const std::string&) { return false; });
    dialogs_->saveNames.push_back(readOnly);
    action("saveParametersAction")->trigger();
    veldramor::SetWriteAccessCheck(check);
    QCOMPARE(dialogs_->shown.last(), QStringLiteral("error:") + texts::PrmSaveFailed());
    QFile kept(readOnly);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("previous"));

    // A truncated parameter file: the message, the tables and the groups as they were.
    const QString good = path("good.wrp");
    // A valid file written from the current members, then saved again without its last five bytes.
    QVERIFY(veldramor::SaveParamFile(veldramor::ui::ToLocalPath(good), w().members()));
    QFile f(good);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    const QString cut = path("cut.wrp");
    QVERIFY(vdtest::WriteFile(cut, bytes.left(bytes.size() - 5)));
    // Two warriors are grouped before the failed load to show that a failed load keeps them.
    selectWarriors({QStringLiteral("AAA00001"), QStringLiteral("CCC00003")});
    click("groupAAddButton");
    dialogs_->shown.clear();
    dialogs_->answers.push_back(ScriptedDialogs::Answer::No);
    dialogs_->openNames.push_back(cut);
    action("openParametersAction")->trigger();
    QCOMPARE(dialogs_->shown.last(), QStringLiteral("error:") + texts::PrmLoadFailed());
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 3);
    QCOMPARE(w().groups().A().size(), size_t{2});
    // The file name is recorded even though the load failed.
    QCOMPARE(QString::fromStdString(w().state().WarriorPrmFileName), cut);
}

void TestMainWindow::groupButtons() {
    loadThroughButton(logOne_);
    auto* box1 = find<QListWidget>("groupAList");
    auto* box2 = find<QListWidget>("groupBList");
    // No selection: nothing.
    w().warriorTable()->clearSelection();
    click("groupAAddButton");
    QCOMPARE(box1->count(), 0);

    // Traced: CCC00003 goes to B; then BBB00002 joins A, while CCC00003 stays in B; then of the
    // three only AAA00001 is new, so A holds AAA00001 and BBB00002.
    selectWarriors({QStringLiteral("CCC00003")});
    click("groupBAddButton");
    selectWarriors({QStringLiteral("CCC00003"), QStringLiteral("BBB00002")});
    click("groupAAddButton");
    selectWarriors(
        {QStringLiteral("AAA00001"), QStringLiteral("BBB00002"), QStringLiteral("CCC00003")});
    click("groupAAddButton");
    // A member stands in one group only; the list shows handles in ID order.
    QCOMPARE(Items(box1), (QStringList{QStringLiteral("たろう"), QStringLiteral("じろう")}));
    QCOMPARE(Items(box2), QStringList{QStringLiteral("さぶろう")});
    // The warrior takes the parameters shown in its row.
    const int life = w().warriorTable()->reportModel()->cell(0, 2).toInt();
    QCOMPARE(static_cast<int>(w().groups().A()[0]->LifeForce), life);

    // Delete removes only the selected list entry, AAA00001.
    box1->item(0)->setSelected(true);
    click("groupADeleteButton");
    QCOMPARE(Items(box1), QStringList{QStringLiteral("じろう")});
    click("groupAClearButton");
    QCOMPARE(box1->count(), 0);
    QCOMPARE(box2->count(), 1);
}

void TestMainWindow::groupModeAndSplitter() {
    auto* panel1 = find<QWidget>("groupAPanel");
    auto* panel2 = find<QWidget>("groupBPanel");
    // Group A's panel starts 140 pixels wide.
    QCOMPARE(panel1->width(), 140);
    action("groupModeAction")->trigger();
    QVERIFY(action("groupModeAction")->isChecked());
    QVERIFY(panel2->isVisible());
    // QTRY lets pending layout events run before the widths are compared.
    QTRY_COMPARE(panel2->width(), panel1->width());

    // Moving the splitter leaves both panels at half the list boxes' widths together.
    auto* splitter = find<QSplitter>("warriorSplitter");
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint start(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // Dragging the handle 60 pixels to the left gives the panels more room.
    QTest::mouseMove(handle, start - QPoint(60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(60, 0));
    QTRY_VERIFY(panel1->width() > 140);
    QTRY_COMPARE(panel1->width(), panel2->width());

    action("groupModeAction")->trigger();
    QVERIFY(!panel2->isVisible());
    QVERIFY(!action("groupModeAction")->isChecked());
}

void TestMainWindow::battleStartChecksTheGroups_data() {
    // Without group mode a battle needs at least two warriors in A and ignores B; in group mode
    // both A and B need at least one.
    QTest::addColumn<bool>("groupMode");
    QTest::addColumn<QStringList>("groupA");
    QTest::addColumn<QStringList>("groupB");
    QTest::addColumn<bool>("opens");
    const QString a = QStringLiteral("AAA00001");
    const QString b = QStringLiteral("BBB00002");
    const QString c = QStringLiteral("CCC00003");
    QTest::newRow("free-for-all, one warrior") << false << QStringList{a} << QStringList{} << false;
    QTest::newRow("free-for-all, two warriors, B ignored")
        << false << QStringList{a, b} << QStringList{c} << true;
    QTest::newRow("group mode, B empty") << true << QStringList{a, b} << QStringList{} << false;
    QTest::newRow("group mode, one each") << true << QStringList{a} << QStringList{c} << true;
}

void TestMainWindow::battleStartChecksTheGroups() {
    QFETCH(bool, groupMode);
    QFETCH(QStringList, groupA);
    QFETCH(QStringList, groupB);
    QFETCH(bool, opens);
    loadThroughButton(logOne_);
    if (!groupB.isEmpty()) {
        selectWarriors(groupB);
        click("groupBAddButton");
    }
    selectWarriors(groupA);
    click("groupAAddButton");
    w().setGroupMode(groupMode);
    int opened = 0;
    // The opener replaces the real battle window: it only counts calls, and it checks that the
    // busy pointer is already set when it is called.
    w().setBattleWindowOpener([&] {
        ++opened;
        QVERIFY(QApplication::overrideCursor() != nullptr);
    });
    dialogs_->shown.clear();
    click("startBattleButton");
    QCOMPARE(opened, opens ? 1 : 0);
    QCOMPARE(dialogs_->shown,
             opens ? QStringList{}
                   : QStringList{QStringLiteral("error:") + texts::SelectWarriors()});
    QVERIFY(!find<QProgressBar>("progressBar")->isVisible());
    if (opens) {
        // The roster's comment targets are restricted to the warriors taking part.
        for (const auto& warrior : w().groups().A()) {
            for (const auto& entry : warrior->SayList) {
                const bool inA = veldramor::WarriorFind(w().groups().A(), entry.ID) >= 0;
                const bool inB =
                    groupMode && veldramor::WarriorFind(w().groups().B(), entry.ID) >= 0;
                QVERIFY(inA || inB);
            }
        }
        // After the opener returns, the focus is back on the warrior table.
        QVERIFY(w().warriorTable()->hasFocus());
    }
}

void TestMainWindow::warriorTableSortsByHeaderClicks() {
    loadThroughButton(logOne_);
    auto* table = w().warriorTable();
    QHeaderView* header = table->horizontalHeader();
    // Clicks the middle of a header section in the viewport's coordinates, as a user would.
    auto clickHeader = [&](int column) {
        const QPoint p(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
    };
    auto defence = [&] {
        QList<int> v;
        for (int r = 0; r < 3; ++r)
            v.append(table->reportModel()->cell(r, 6).toInt());
        return v;
    };
    // BBB00002 is selected before sorting, to check that the selection follows the member and not
    // the row number.
    selectWarriors({QStringLiteral("BBB00002")});
    clickHeader(6); // 防御性能: largest first
    QList<int> d = defence();
    QVERIFY(d[0] >= d[1] && d[1] >= d[2]);
    // A second click on the same header reverses the order.
    clickHeader(6);
    d = defence();
    QVERIFY(d[0] <= d[1] && d[1] <= d[2]);
    // The selection stays on its member.
    QCOMPARE(table->selectedRowNumbers().size(), 1);
    QCOMPARE(table->reportModel()->cell(table->selectedRowNumbers().first(), 0),
             QStringLiteral("BBB00002"));
    // Sorting by ID with direction 1 gives ascending IDs, unlike the number columns, which descend
    // with direction 1.
    clickHeader(0);
    QCOMPARE(Ids(table), (QStringList{QStringLiteral("AAA00001"), QStringLiteral("BBB00002"),
                                      QStringLiteral("CCC00003")}));
    QCOMPARE(table->sortColumn(), 0);
    QCOMPARE(table->sortDirection(), 1);
}

void TestMainWindow::rightPressWithOneRowAsksForCoefficients() {
    loadThroughButton(logOne_);
    QSignalSpy spy(&w(), &MainWindow::coefficientsRequested);
    auto* table = w().warriorTable();
    // The middle of row 1, which holds BBB00002 in member order.
    const QRect row1 = table->visualRect(table->model()->index(1, 1));
    // A left click selects only; a right press on it then asks for that member.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row1.center());
    QCOMPARE(spy.count(), 0);
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, row1.center());
    QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, row1.center());
    QCOMPARE(spy.count(), 1);
    auto* member = spy.takeFirst().at(0).value<veldramor::Member*>();
    QVERIFY(member);
    QCOMPARE(member->ID, std::string("BBB00002"));

    // Two rows selected: nothing.
    selectWarriors({QStringLiteral("AAA00001"), QStringLiteral("BBB00002")});
    // spy.takeFirst() emptied the spy, so 0 here means the right press over two selected rows
    // emitted nothing.
    QTest::mousePress(table->viewport(), Qt::RightButton, Qt::ControlModifier, row1.center());
    QCOMPARE(spy.count(), 0);
}

void TestMainWindow::searchWithCtrlF() {
    // An empty table: no prompt.
    QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(dialogs_->shown, QStringList());

    loadThroughButton(logOne_);
    dialogs_->shown.clear();
    // The key is matched to IDs regardless of case: lower-case bbb00002 selects row 1.
    dialogs_->inputs.push_back(QStringLiteral("bbb00002"));
    QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
    // The recorded prompt is title|text|preset; the preset is empty before any search.
    QCOMPARE(dialogs_->shown,
             QStringList{QStringLiteral("input:検索|検索キーを入力して下さい。|")});
    auto* table = w().warriorTable();
    QCOMPARE(table->selectedRowNumbers(), QList<int>{1});

    // A handle part; the prompt holds the last key. Cancel keeps the key.
    dialogs_->shown.clear();
    // Three answers for three presses: the first selects row 0, the first handle containing the
    // key; the cancel keeps that selection; the same key again moves on to the next match, row 1.
    dialogs_->inputs.push_back(QStringLiteral("ろう"));
    dialogs_->inputs.push_back(std::nullopt);
    dialogs_->inputs.push_back(QStringLiteral("ろう"));
    QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(table->selectedRowNumbers(), QList<int>{0});
    QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(table->selectedRowNumbers(), QList<int>{0});
    QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(table->selectedRowNumbers(), QList<int>{1});
    // The second and third prompts both preset the last key, so a cancel does not clear it.
    QCOMPARE(dialogs_->shown.value(1),
             QStringLiteral("input:検索|検索キーを入力して下さい。|ろう"));
    QCOMPARE(dialogs_->shown.value(2),
             QStringLiteral("input:検索|検索キーを入力して下さい。|ろう"));
}

void TestMainWindow::listFont() {
    QFont chosen(QStringLiteral("ＭＳ 明朝"));
    chosen.setPointSize(15);
    chosen.setBold(true);
    // A cancelled font dialog keeps the 12-point font and the default colour.
    dialogs_->fonts.push_back(std::nullopt);
    action("fontAction")->trigger();
    QCOMPARE(w().warriorTable()->font().pointSize(), 12);
    QCOMPARE(w().listFontColor(), veldramor::ui::kWinColorWindowText);
    dialogs_->fonts.push_back(chosen);
    dialogs_->fontColors.push_back(QColor(0, 0, 255));
    action("fontAction")->trigger();
    // The chosen font and colour reach both tables and both group list boxes.
    for (const char* name : {"statisticsTable", "warriorTable", "groupAList", "groupBList"}) {
        const auto* widget = find<QWidget>(name);
        const QFont f = widget->font();
        QCOMPARE(f.family(), QStringLiteral("ＭＳ 明朝"));
        QCOMPARE(f.pointSize(), 15);
        QVERIFY(f.bold());
        QCOMPARE(widget->palette().color(QPalette::Text), QColor(0, 0, 255));
    }
    // Windows colour values hold red in the low byte and blue in the third, so QColor(0, 0, 255)
    // becomes 0x00FF0000.
    QCOMPARE(w().listFontColor(), 0x00FF0000); // blue as a Windows colour value
}

void TestMainWindow::aboutBoxSequenceTogglesDebugMode() {
    loadThroughButton(logOne_);
    // The timer fires inside the about box's modal loop. It records whether OK starts with the
    // focus, types the keys, then presses Enter on OK; '\b' in keys stands for Backtab.
    auto typeInAboutBox = [&](const QString& keys, bool escapeFirst = false) {
        bool seen = false;
        bool okHadFocus = false;
        bool openAfterEscape = true;
        QTimer::singleShot(0, this, [&] {
            auto* box =
                qobject_cast<veldramor::ui::AboutDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            auto* ok = box->findChild<QPushButton*>(QStringLiteral("okButton"));
            okHadFocus = box->focusWidget() == ok;
            if (escapeFirst) {
                // The box has no cancel button: Esc is a typed character like any other.
                QTest::keyClick(ok, Qt::Key_Escape);
                openAfterEscape = box->isVisible();
            }
            // Each key goes where the focus is (Tab and Backtab move it as in any dialog).
            for (const QChar c : keys) {
                QWidget* target = box->focusWidget() ? box->focusWidget() : ok;
                if (c == QLatin1Char('\b'))
                    QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
                else
                    QTest::keyClicks(target, QString(c));
            }
            QTest::keyClick(ok, Qt::Key_Return);
            if (box->isVisible()) // Enter did not close it: fail below, but do not hang
                box->reject();
        });
        action("aboutAction")->trigger();
        QVERIFY(seen);
        QVERIFY(okHadFocus);
        QVERIFY(openAfterEscape);
        QVERIFY(!w().aboutDialog()->isVisible());
    };
    // Mixed case counts: "mOrAy" switches debug mode on, and the statistics table then shows all
    // three members.
    typeInAboutBox(QStringLiteral("mOrAy"));
    QVERIFY(w().debugMode());
    QVERIFY(w().statisticsTable()->isVisible());
    QCOMPARE(Ids(w().statisticsTable()),
             (QStringList{QStringLiteral("AAA00001"), QStringLiteral("BBB00002"),
                          QStringLiteral("CCC00003")}));
    // The statistics table takes half of the window's height below the menu bar.
    QCOMPARE(w().statisticsTable()->height(), (w().height() - w().menuBar()->height()) / 2);

    typeInAboutBox(QStringLiteral("morayMORAY")); // twice: as it was
    QVERIFY(w().debugMode());
    // The sequence must start with the first character typed; a wrong character first makes it
    // count for nothing.
    typeInAboutBox(QStringLiteral("xmoray")); // a wrong character first: nothing
    QVERIFY(w().debugMode());
    // Esc is typed like any other key, so it spoils the sequence, and the box stays open.
    typeInAboutBox(QStringLiteral("moray"), true); // Esc first: nothing, and the box stays
    QVERIFY(w().debugMode());
    // A new showing of the box starts a new sequence, so typing the word once more switches debug
    // mode off and empties the statistics table.
    typeInAboutBox(QStringLiteral("moray")); // a new showing starts afresh
    QVERIFY(!w().debugMode());
    QVERIFY(!w().statisticsTable()->isVisible());
    QCOMPARE(w().statisticsTable()->reportModel()->rowCount(), 0);
    // Tab and Backtab only move the focus: they are not typed characters ('\b': Backtab).
    typeInAboutBox(QStringLiteral("\tmo\tr\bay"));
    QVERIFY(w().debugMode());
}

void TestMainWindow::exitClosesWithoutQuestion() {
    loadThroughButton(logOne_);
    dialogs_->shown.clear();
    // Quitting with unsaved parameters closes the window without the save prompt.
    action("quitAction")->trigger();
    QVERIFY(!w().isVisible());
    QCOMPARE(dialogs_->shown, QStringList());
}

void TestMainWindow::settingsRoundTrip() {
    const QString ini = path("roundtrip.ini");
    // The file must not exist, so everything read later was written by this window.
    QFile::remove(ini);
    makeWindow(ini);
    w().setGroupMode(true);
    w().warriorTable()->setColumnWidth(5, 133);
    // Two clicks on column 6 leave its direction at -1, which is what SortDir2 must hold.
    w().warriorTable()->clickColumn(6);
    w().warriorTable()->clickColumn(6);
    loadThroughButton(logOne_);
    window_.reset(); // exit writes the section

    const veldramor::ProfileFile profile(veldramor::ui::ToLocalPath(ini));
    QCOMPARE(profile.ReadInt("TVeldramorMainFm", "Lv2ColWidth5", 0), 133);
    QCOMPARE(profile.ReadInt("TVeldramorMainFm", "SortDir2", 0), -1);
    QCOMPARE(profile.ReadText("TVeldramorMainFm", "FileName", ""), logOne_.toStdString());
    QCOMPARE(profile.ReadInt("TVeldramorMainFm", "LvFontColor", 0), -2147483640);
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    int keys = 0;
    for (const QByteArray& l : lines)
        keys += l.contains('=') ? 1 : 0;
    // The number of lines holding '=' counts every key written, the log's entry among the recent
    // files included.
    QCOMPARE(keys, 33); // with the log in the recent files

    // A hand-edited file: key names in any case, style bits, group mode 2.
    QVERIFY(profile.WriteText("tveldramormainfm", "groupmode", "2"));
    QVERIFY(profile.WriteInt("TVeldramorMainFm", "LvFontStyle", 3));
    makeWindow(ini);
    QVERIFY(w().groups().GroupMode);
    QVERIFY(find<QWidget>("groupBPanel")->isVisible());
    QVERIFY(w().listFont().bold() && w().listFont().italic());
    QCOMPARE(w().warriorTable()->columnWidths().value(5), 133);
    QCOMPARE(w().warriorTable()->sortColumn(), 6);
    QCOMPARE(w().warriorTable()->sortDirection(), -1);
    dialogs_->openNames.push_back(std::nullopt);
    click("selectLogButton");
    QCOMPARE(dialogs_->shown, QStringList{QStringLiteral("open:") + logOne_});
    window_.reset();
    // The group mode is written back as 1.
    QCOMPARE(profile.ReadText("TVeldramorMainFm", "GroupMode", ""), std::string("1"));
}

void TestMainWindow::settingsWriteFailureIsReported() {
    QVERIFY(vdtest::WriteFile(path("notafolder"), QByteArray("x")));
    // The settings file would lie under a plain file, so it cannot be written.
    const QString ini = path("notafolder") + QStringLiteral("/veldramor.ini");
    makeWindow(ini);
    // The pointer is taken before the window is destroyed; the error is reported while the window
    // is destroyed, when the settings are written.
    ScriptedDialogs* dialogs = dialogs_.get();
    window_.reset();
    QCOMPARE(dialogs->shown,
             QStringList{QStringLiteral("error:") + ini + QStringLiteral(" に書き込めません")});
}

// Sizes of billions of pixels from an edited file would only eat memory: the window keeps within
// the desktop, before it is first laid out.
void TestMainWindow::hugeStoredSizeStaysWithinTheDesktop() {
    const QString ini = path("huge.ini");
    QVERIFY(vdtest::WriteFile(ini, QByteArray("[TVeldramorMainFm]\r\n"
                                              "Width=2000000000\r\nHeight=2000000000\r\n")));
    makeWindow(ini);
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    QVERIFY(w().width() <= desktop.width());
    QVERIFY(w().height() <= desktop.height());
    // The window must still have a positive size after the clamp.
    QVERIFY(w().width() > 0 && w().height() > 0);
}

void TestMainWindow::absurdSettingsStillGiveAWorkingWindow() {
    const QString ini = path("absurd.ini");
    QVERIFY(vdtest::WriteFile(ini, QByteArray("[TVeldramorMainFm]\r\n"
                                              "Width=-5\r\nHeight=abc\r\n"
                                              "LvFontSize=999999\r\n"
                                              "Lv2ColWidth0=2147483647\r\n"
                                              "Lv2ColWidth1=-40\r\n"
                                              "SortColumn2=99\r\nSortDir2=0\r\n")));
    // The window must open from these values and still read a log.
    makeWindow(ini);
    loadThroughButton(logOne_);
    // An unknown sort column leaves the rows in member order.
    QCOMPARE(Ids(w().warriorTable()),
             (QStringList{QStringLiteral("AAA00001"), QStringLiteral("BBB00002"),
                          QStringLiteral("CCC00003")}));
    // A negative column width becomes 0, and an enormous one stays at most 10000.
    QCOMPARE(w().warriorTable()->columnWidths().value(1), 0);
    QVERIFY(w().warriorTable()->columnWidths().value(0) <= 10000);
    // A direction of 0 makes every row equal: clicking the sort column keeps the order.
    w().warriorTable()->clickColumn(2);
    // With direction 0 every comparison is equal, so sorting keeps the order it finds, even after
    // another click on the column.
    w().warriorTable()->setSortState(2, 0);
    w().warriorTable()->sortNow();
    const QStringList sorted = Ids(w().warriorTable());
    w().warriorTable()->clickColumn(2);
    QCOMPARE(Ids(w().warriorTable()), sorted);
}

// A chat export dropped or a CSV file chosen opens like a log, whatever its name; a damaged one
// shows one message naming the file and the fault, and keeps the tables.
void TestMainWindow::importsOpenByContentAndBadOnesSayWhy() {
    loadThroughButton(logOne_);
    // A chat export with a .log name opens by its content: two authors, two rows, and only the
    // unsaved prompt is shown.
    const QString chat = path("export.log");
    QVERIFY(vdtest::WriteFile(
        chat, QByteArray(R"({"messages":[{"id":"1","content":"hello","author":{"id":"7",)"
                         R"("name":"Kei"}},{"id":"2","content":"yes","author":{"id":"8",)"
                         R"("name":"Ann"},"reference":{"messageId":"1"}}]})")));
    dialogs_->shown.clear();
    drop({QUrl::fromLocalFile(chat)}, w().warriorTable()->viewport());
    QCOMPARE(dialogs_->shown, QStringList{kPrompt});
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 2);
    QVERIFY(w().parametersUnsaved());

    // Damage before the first row fails the import (a damaged row after others is skipped).
    const QString bad = path("damaged.csv");
    QVERIFY(vdtest::WriteFile(bad, QByteArray("id,author,body\n1,a,\"x\n2,b,y\n")));
    dialogs_->shown.clear();
    loadThroughButton(bad);
    // The three entries are the prompt, the open dialog and the error; the error names the file
    // and the line, and the rows of the chat export stay.
    QCOMPARE(dialogs_->shown.size(), 3);
    const QString message = dialogs_->shown.at(2);
    QVERIFY2(message.startsWith(QStringLiteral("error:damaged.csv ")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("line 2: a quoted field is not closed")),
             qPrintable(message));
    QCOMPARE(w().warriorTable()->reportModel()->rowCount(), 2);
}

// Two channels of one chat export, chosen together in the open dialog or dropped as their folder:
// one discussion, the reply in the second channel resolving to its message in the first.
void TestMainWindow::severalFilesOrADroppedFolderAreOneDiscussion() {
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("channels")));
    const QString first = path("channels/1-general.json");
    const QString second = path("channels/2-random.json");
    QVERIFY(vdtest::WriteFile(first, QByteArray(R"({"messages":[{"id":"1","content":"hello",)"
                                                R"("author":{"id":"7","name":"Kei"}}]})")));
    QVERIFY(vdtest::WriteFile(
        second, QByteArray(R"({"messages":[{"id":"2","content":"yes","author":{"id":"8",)"
                           R"("name":"Ann"},"reference":{"messageId":"1"}}]})")));
    // A fresh window for each pass: first both files are given to loadInputs, then their folder is
    // dropped.
    for (const bool asFolder : {false, true}) {
        makeWindow();
        if (asFolder)
            drop({QUrl::fromLocalFile(path("channels"))}, w().warriorTable()->viewport());
        else
            QVERIFY(w().loadInputs({first, second}));
        // QTRY waits for the queued handling of the folder drop.
        QTRY_COMPARE(w().warriorTable()->reportModel()->rowCount(), 2);
        QVERIFY(w().parametersUnsaved());
        // Ann's one comment went to Kei, across the two files.
        int commented = 0;
        for (const auto& m : w().members())
            commented += m->CommentedCount;
        QCOMPARE(commented, 1);
    }
    // The title names the folder, and [*] is Qt's placeholder for the window's modified mark.
    QCOMPARE(w().windowTitle(), QStringLiteral("channels[*] - Veldramor"));
}

QTEST_MAIN(TestMainWindow)
#include "test_ui_main_window.moc"

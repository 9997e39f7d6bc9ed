// The reply graph window opened from the main window's 分析 menu: drawing off the window's
// thread, the hover card and the click that selects a warrior, the filters, saving and Abort.
#include "MainWindow.h"
#include "ReplyGraphWindow.h"
#include "UiText.h"
#include "graphviz/GraphRender.h"
#include "io/FileSave.h"

#include <QAction>
#include <QFile>
#include <QGraphicsView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <future>
#include <thread>

#include "UiTestSupport.h"

#include <memory>

using vdtest::Article;
using vdtest::ScriptedDialogs;
using veldramor::ui::MainWindow;
using veldramor::ui::ReplyGraphWindow;

namespace {

// A layout runs on a loaded machine: wait for it however long it takes within reason.
constexpr int kLayoutWait = 120000;

// Holds Graphviz (which takes one call at a time) from another thread until released, as a
// long layout given up before would.
class GraphvizHold {
public:
    // The constructor returns only after the render thread has entered the Stage callback, so
    // Graphviz is already taken when the first test step runs.
    GraphvizHold() {
        std::promise<void> holding;
        std::future<void> held = holding.get_future();
        // The promise is moved into the thread's lambda, which must be mutable because set_value
        // is not a const member; the Stage lambda below captures it by reference, and it stays
        // alive while RenderGraph runs inside this lambda.
        thread_ = std::thread([this, holding = std::move(holding)]() mutable {
            veldramor::GraphRenderRequest request{"digraph { a }", {}};
            request.Stage = [&](std::string_view) {
                // The first stage report marks the hold as taken and wakes the waiting
                // constructor.
                holding.set_value();
                // The render thread blocks here, inside RenderGraph, until release() fulfils
                // release_.
                release_.get_future().wait();
            };
            veldramor::RenderGraph(request);
        });
        held.wait();
    }
    void release() {
        // A thread that has been joined is no longer joinable, so a second call does nothing, as
        // when release() is called in a test and the destructor calls it again.
        if (thread_.joinable()) {
            release_.set_value();
            thread_.join();
        }
    }
    // A test that returns early through a failed check still releases and joins here; destroying a
    // joinable std::thread would call std::terminate.
    ~GraphvizHold() { release(); }

private:
    // The render thread waits on this promise, so it must outlive the thread; release() joins the
    // thread before the object goes.
    std::promise<void> release_;
    std::thread thread_;
};

QByteArray Contents(const QString& path) {
    QFile f(path);
    // A file that cannot be opened yields an empty array, so checks on a missing file fail as
    // mismatches.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestReplyGraph : public QObject {
    Q_OBJECT
private:
    // Created once with the test object, so it lasts the whole run and files written by one test
    // stay for the later ones.
    QTemporaryDir dir_;
    // The main window is built with a reference to this recorder, so the recorder has to outlive
    // it.
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<MainWindow> window_;

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Writes the three-member log into the temporary folder and loads it into the main window.
    void load() {
        QVERIFY(vdtest::WriteFile(path("forum.log"), vdtest::MakeLog(vdtest::ThreeMembersLog())));
        QVERIFY(window_->loadLog(path("forum.log")));
    }
    // Opens the window through the menu and waits for its drawing.
    ReplyGraphWindow* open() {
        auto* item = window_->findChild<QAction*>(QStringLiteral("replyGraphAction"));
        // A missing menu item and a window that never appears both yield null, so callers check
        // only for null.
        if (item == nullptr)
            return nullptr;
        item->trigger();
        // The layout may still be running on return; tests that need nodes call settle next.
        ReplyGraphWindow* graph = window_->replyGraphWindow();
        if (graph != nullptr && !QTest::qWaitForWindowExposed(graph))
            return nullptr;
        return graph;
    }
    static bool settle(ReplyGraphWindow* graph) {
        // Polls until the window is no longer busy; false after kLayoutWait milliseconds, which
        // callers turn into a failure.
        return QTest::qWaitFor([graph] { return !graph->busy(); }, kLayoutWait);
    }
    QStringList selectedIds() const {
        QStringList ids;
        auto* table = window_->warriorTable();
        // Reads column 0, the warrior ID, of each row selected in the main window's warrior table.
        for (const QModelIndex& i : table->selectionModel()->selectedRows())
            ids.append(table->reportModel()->cell(i.row(), 0));
        return ids;
    }
    // Keeps the recorded dialog texts that contain "error:", so tests can count error reports
    // apart from other messages.
    QStringList errors() const { return dialogs_->shown.filter(QStringLiteral("error:")); }

private Q_SLOTS:
    void init() {
        // Runs before each test function, so each one starts with a fresh recorder and main
        // window.
        dialogs_ = std::make_unique<ScriptedDialogs>();
        veldramor::ui::MainWindowOptions options;
        // The path comes from the VD_GUI_EXE compile definition.
        options.executablePath = QStringLiteral(VD_GUI_EXE);
        window_ = std::make_unique<MainWindow>(*dialogs_, options);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() {
        // The window goes first because it holds a reference to the recorder.
        window_.reset();
        dialogs_.reset();
    }

    void menuFollowsTheAboutItemAndAnEmptyListDrawsNothing() {
        QMenuBar* bar = window_->menuBar();
        const QList<QAction*> items = bar->actions();
        const auto about = std::find_if(items.begin(), items.end(), [](const QAction* a) {
            return a->objectName() == QStringLiteral("aboutAction");
        });
        // The second condition keeps the dereference of about + 1 off the end of the list.
        QVERIFY(about != items.end() && about + 1 != items.end());
        QMenu* analysis = (*(about + 1))->menu();
        QVERIFY(analysis != nullptr);
        QCOMPARE(analysis->objectName(), QStringLiteral("analysisMenu"));
        QCOMPARE(analysis->title(), QStringLiteral("分析(&A)"));
        QCOMPARE(window_->analysisMenu(), analysis);
        QCOMPARE(analysis->actions().first()->text(), QStringLiteral("返信グラフ(&G)..."));

        // No log has been loaded, so the list is empty.
        ReplyGraphWindow* graph = open();
        QVERIFY(graph != nullptr);
        // Checked without settle: an empty list leaves the window idle as soon as it opens.
        QVERIFY(!graph->busy());
        QCOMPARE(graph->nodeCount(), 0);
        QCOMPARE(graph->statusText(), QStringLiteral("表示するメンバーがいません。"));
        QVERIFY(!graph->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());
        QVERIFY(errors().isEmpty());
    }

    void hoverShowsAMemberAndAClickSelectsIt() {
        load();
        ReplyGraphWindow* graph = open();
        QVERIFY(graph != nullptr);
        QVERIFY(settle(graph));
        QCOMPARE(graph->nodeCount(), 3);
        QWidget* viewport = graph->view()->viewport();
        const QStringList handles = {QStringLiteral("たろう"), QStringLiteral("じろう"),
                                     QStringLiteral("さぶろう")};
        // nodeId(k) is paired with handles[k], so the checks rely on the nodes keeping the log's
        // member order.
        for (int k = 0; k < 3; ++k) {
            const QString id = graph->nodeId(k);
            QVERIFY(!graph->nodeRect(k).isEmpty());
            const QPoint at = graph->view()->mapFromScene(graph->nodeRect(k).center());
            const QString card = graph->hoverText(at);
            QVERIFY2(card.startsWith(id + QLatin1Char(' ') + handles[k]), qPrintable(card));
            // Each click selects only that node's warrior in the main window's table.
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            QCOMPARE(selectedIds(), QStringList{id});
        }
        // section(…, 1) drops the first line of node 0's card, the ID and handle, and keeps the
        // counts below it.
        QCOMPARE(graph->hoverText(graph->view()->mapFromScene(graph->nodeRect(0).center()))
                     .section(QLatin1Char('\n'), 1),
                 QStringLiteral("発言数 3　被コメント数 2　コメント先数 1"));
        // Beside every node: no card, and a click selects nobody new.
        const QPoint corner(1, 1);
        QVERIFY(graph->hoverText(corner).isEmpty());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, corner);
        // The last click in the loop selected node 2, and the click beside every node leaves that
        // selection as it was.
        QCOMPARE(selectedIds(), QStringList{graph->nodeId(2)});
    }

    // The card appears when the pointer reaches a node and stays while it rests there, also
    // when the platform's tooltip event comes; off the node it goes.
    void hoverCardStaysWhileThePointerRests() {
        load();
        ReplyGraphWindow* graph = open();
        QVERIFY(graph != nullptr);
        QVERIFY(settle(graph));
        QWidget* viewport = graph->view()->viewport();
        // The pointer moving without a button, as the platform reports it.
        const auto moveTo = [viewport](QPoint at) {
            // sendEvent delivers the move at once, so the card state can be checked straight
            // after.
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
        };
        const QPoint corner(1, 1);
        QVERIFY(graph->hoverText(corner).isEmpty());
        for (int k = 0; k < 3; ++k) {
            const QPoint at = graph->view()->mapFromScene(graph->nodeRect(k).center());
            moveTo(at);
            QVERIFY(graph->cardShown());
            QCOMPARE(graph->cardShownText(), graph->hoverText(at));
            // Stands for the tooltip event the platform sends once the pointer rests;
            // sendPostedEvents then runs anything it posted, so a hide queued by it would have
            // taken effect before the check.
            QHelpEvent rest(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QCoreApplication::sendEvent(viewport, &rest);
            QCoreApplication::sendPostedEvents();
            QVERIFY(graph->cardShown());
            QCOMPARE(graph->cardShownText(), graph->hoverText(at));
            moveTo(corner);
            QVERIFY(!graph->cardShown());
        }
        const QPoint at = graph->view()->mapFromScene(graph->nodeRect(0).center());
        moveTo(at);
        QVERIFY(graph->cardShown());
        // Hiding the window also takes the card away.
        graph->hide();
        QVERIFY(!graph->cardShown());
    }

    void filtersRedrawTheGraph() {
        load();
        ReplyGraphWindow* graph = open();
        QVERIFY(graph != nullptr);
        QVERIFY(settle(graph));
        // Keeps only the top member; the drawing changes only after drawButton is clicked.
        graph->topBox()->setValue(1);
        QTest::mouseClick(graph->findChild<QPushButton*>(QStringLiteral("drawButton")),
                          Qt::LeftButton);
        QVERIFY(settle(graph));
        QCOMPARE(graph->nodeCount(), 1);
        QCOMPARE(graph->nodeId(0), QStringLiteral("AAA00001"));
    }

    void graphBeyondTheBoundsIsRefusedAndTheDrawingStays() {
        // One member more than a layout may take, each with one article and no comment.
        const int members = static_cast<int>(veldramor::kGraphBounds.Nodes) + 1;
        std::vector<Article> articles;
        for (int k = 0; k < members; ++k)
            articles.push_back({k + 1,
                                QStringLiteral("MBR%1").arg(k, 5, 10, QLatin1Char('0')).toLatin1(),
                                QStringLiteral("m%1").arg(k)});
        QVERIFY(vdtest::WriteFile(path("many.log"), vdtest::MakeLog(articles)));
        QVERIFY(window_->loadLog(path("many.log")));
        ReplyGraphWindow* graph = open();
        QVERIFY(graph != nullptr);
        QVERIFY(settle(graph));
        const int drawn = graph->nodeCount();
        // The first drawing shows some of the members but not all of them.
        QVERIFY(drawn > 0 && drawn < members);

        graph->topBox()->setValue(0); // everyone
        QTest::mouseClick(graph->findChild<QPushButton*>(QStringLiteral("drawButton")),
                          Qt::LeftButton);
        // Checked without settle: a list over the bound is refused at once, and no layout starts.
        QVERIFY(!graph->busy());
        QVERIFY(graph->statusText().contains(QString::number(members)));
        QVERIFY(graph->statusText().contains(QStringLiteral("上位")));
        // The refused request keeps the earlier drawing and its Save button.
        QCOMPARE(graph->nodeCount(), drawn);
        QVERIFY(graph->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());
        QVERIFY(errors().isEmpty());
    }

    void savesAsSvgPngAndDot() {
        load();
        ReplyGraphWindow* graph = open();
        QVERIFY(graph != nullptr);
        QVERIFY(settle(graph));
        // The Save button takes its file name from the scripted dialog; the later saves call
        // saveAs directly.
        dialogs_->saveNames.push_back(path("graph.svg"));
        QTest::mouseClick(graph->findChild<QPushButton*>(QStringLiteral("saveButton")),
                          Qt::LeftButton);
        QVERIFY(settle(graph));
        QVERIFY(Contents(path("graph.svg")).contains("<svg"));
        QVERIFY(Contents(path("graph.svg")).contains("さぶろう"));
        graph->saveAs(path("graph.png"));
        QVERIFY(settle(graph));
        // The output format follows the file's extension; "\x89PNG" is the start of the PNG
        // signature.
        QVERIFY(Contents(path("graph.png")).startsWith("\x89PNG"));
        graph->saveAs(path("graph.dot"));
        QVERIFY(settle(graph));
        const QByteArray dot = Contents(path("graph.dot"));
        // The saved DOT carries node positions from the layout.
        QVERIFY(dot.contains("pos="));
        QVERIFY(dot.contains("じろう"));
        QVERIFY(errors().isEmpty());
        QVERIFY(graph->statusText().contains(path("graph.dot")));
    }

    void failedSaveSaysSoOnceAndKeepsThePreviousFile() {
        load();
        ReplyGraphWindow* graph = open();
        QVERIFY(graph != nullptr);
        QVERIFY(settle(graph));
        for (const char* name : {"kept.svg", "kept.png"}) {
            // Cleared for each file so that each save is counted alone.
            dialogs_->shown.clear();
            QVERIFY(vdtest::WriteFile(path(name), "previous"));
            const auto previous =
                veldramor::SetWriteAccessCheck([](const std::string&) { return false; });
            graph->saveAs(path(name));
            const bool settled = settle(graph);
            // Restored before the QVERIFY, because a failed check returns at once and would leave
            // the refusing check in place for later tests.
            veldramor::SetWriteAccessCheck(previous);
            QVERIFY(settled);
            // A failed save is reported exactly once, and the file keeps its earlier content.
            QCOMPARE(errors().size(), 1);
            QVERIFY(errors().first().startsWith(
                QStringLiteral("error:返信グラフの保存が失敗しました。\n") + path(name)));
            QCOMPARE(Contents(path(name)), QByteArray("previous"));
        }
    }

    void abortLeavesTheWindowUsable() {
        load();
        ReplyGraphWindow* graph = open();
        QVERIFY(graph != nullptr);
        QVERIFY(settle(graph));
        const QRectF before = graph->nodeRect(2);
        auto* save = graph->findChild<QPushButton*>(QStringLiteral("saveButton"));
        graph->draw(); // the layout starts at once; its end is reported through the event loop
        // Busy straight after draw(), with Save disabled while the layout runs.
        QVERIFY(graph->busy());
        QVERIFY(!save->isEnabled());
        auto* abort = graph->findChild<QPushButton*>(QStringLiteral("abortButton"));
        QVERIFY(abort->isEnabled());
        QTest::mouseClick(abort, Qt::LeftButton);
        // Clicking Abort ends the busy state at once, without waiting for the layout to finish.
        QVERIFY(!graph->busy());
        QCOMPARE(graph->statusText(), QStringLiteral("中止しました。"));
        QVERIFY(!abort->isEnabled());
        // The drawing from before stays, with its nodes, its card and its Save.
        QCOMPARE(graph->nodeCount(), 3);
        // The rectangle of node 2 is the same as before the given-up layout.
        QCOMPARE(graph->nodeRect(2), before);
        QVERIFY(!graph->view()->scene()->items().isEmpty());
        QVERIFY(!graph->hoverText(graph->view()->mapFromScene(before.center())).isEmpty());
        QVERIFY(save->isEnabled());
        // This save may have to wait for the given-up layout; settle covers that wait.
        graph->saveAs(path("kept.dot"));
        QVERIFY(settle(graph));
        QVERIFY(Contents(path("kept.dot")).contains("digraph"));
        QVERIFY(errors().isEmpty());
        // The given-up layout ends on its own; a new one draws as usual.
        graph->draw();
        QVERIFY(settle(graph));
        QCOMPARE(graph->nodeCount(), 3);
        QVERIFY(!graph->nodeRect(2).isEmpty());
    }

    // While Graphviz is held by a job given up before, a new layout says it waits for that job
    // and draws once it has ended; a save given up while it waits writes nothing.
    void aNewJobWaitsForTheOneGivenUp() {
        load();
        ReplyGraphWindow* graph = open();
        QVERIFY(graph != nullptr);
        QVERIFY(settle(graph));
        QVERIFY(vdtest::WriteFile(path("held.svg"), QByteArray("previous")));
        // Counts jobEnded signals from here on, including those from jobs that were given up.
        QSignalSpy ended(graph, &ReplyGraphWindow::jobEnded);
        {
            // The block scope destroys the hold, and with it releases and joins its thread, before
            // the checks after it.
            GraphvizHold hold;
            // Graphviz is held, so the save cannot run and the window stays busy.
            graph->saveAs(path("held.svg"));
            QVERIFY(graph->busy());
            graph->abort();
            // The new layout has to wait for the given-up save, and its status says so.
            graph->draw();
            QVERIFY(graph->busy());
            QVERIFY2(
                graph->statusText().startsWith(QStringLiteral("中止した処理の終了を待っています")),
                qPrintable(graph->statusText()));
            // Letting the held render finish lets the waiting jobs go on, and the layout then
            // draws.
            hold.release();
            QVERIFY(settle(graph));
        }
        QCOMPARE(graph->nodeCount(), 3);
        QVERIFY(graph->statusText().startsWith(QStringLiteral("3 人を表示中")));
        // Ended: the save as given up, the save's thread, the layout.
        QVERIFY(QTest::qWaitFor([&] { return ended.size() == 3; }, kLayoutWait));
        // The save given up while it waited has written nothing to the file.
        QCOMPARE(Contents(path("held.svg")), QByteArray("previous"));
        QVERIFY(errors().isEmpty());
    }
};

QTEST_MAIN(TestReplyGraph)
#include "test_ui_reply_graph.moc"

// Window events during long runs, paced by a clock the tests drive: the log run of the main
// window lets events run at the pacer's pace, shows its progress only then, and Abort ends it at
// the next due step.
#include "MainWindow.h"
#include "PacedEvents.h"

#include <QAbstractButton>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include "UiTestSupport.h"

#include <memory>

using veldramor::EventPacer;
using veldramor::ui::MainWindow;
using namespace std::chrono_literals;

class TestEventPacing : public QObject {
    Q_OBJECT
private:
    EventPacer::Clock::time_point now_{};

private Q_SLOTS:
    void init() {
        now_ = {};
        veldramor::ui::SetPacedEventClock([this] { return now_; });
    }
    void cleanup() { veldramor::ui::SetPacedEventClock({}); }

    // Each hook has a pacer of its own: events run at its first step, then only once the
    // interval has passed on the clock.
    void yieldHookRunsEventsWhenDue() {
        int ran = 0;
        auto post = [&] {
            QMetaObject::invokeMethod(
                this, [&] { ++ran; }, Qt::QueuedConnection);
        };
        const std::function<void()> yield = veldramor::ui::PacedEventYield();
        post();
        yield();
        QCOMPARE(ran, 1);
        post();
        for (int i = 0; i < 1000; ++i)
            yield();
        QCOMPARE(ran, 1); // the clock stands still
        now_ += std::chrono::milliseconds(EventPacer::kDefaultIntervalMs);
        for (unsigned i = 0; i < EventPacer::kClockStride && ran == 1; ++i)
            yield();
        QCOMPARE(ran, 2);
        post();
        veldramor::ui::PacedEventYield()(); // a new run starts with events
        QCOMPARE(ran, 3);
    }

    // The progress of a run reaches its bar only when events run, the latest value told since,
    // and no more often than every kProgressIntervalMs; a due step with nothing new leaves the
    // bar alone.
    void progressIsShownWhenEventsRun() {
        QList<int> shown;
        int ran = 0;
        const veldramor::ui::PacedProgressHooks hooks =
            veldramor::ui::PacedEventProgress([&](int value) { shown.append(value); });
        // Moves the clock on, then steps until events run (at most a clock stride).
        auto stepsAfter = [&](int milliseconds) {
            now_ += std::chrono::milliseconds(milliseconds);
            QMetaObject::invokeMethod(
                this, [&] { ++ran; }, Qt::QueuedConnection);
            const int before = ran;
            for (unsigned i = 0; i < EventPacer::kClockStride && ran == before; ++i)
                hooks.yield();
            return ran > before;
        };
        hooks.progress(5);
        QVERIFY(stepsAfter(0)); // the first step
        QCOMPARE(shown, QList<int>({5}));
        for (int value = 6; value <= 400; ++value) {
            hooks.progress(value);
            hooks.yield();
        }
        QCOMPARE(shown, QList<int>({5})); // the clock stands still
        const int interval = EventPacer::kDefaultIntervalMs;
        static_assert(veldramor::ui::kProgressIntervalMs > EventPacer::kDefaultIntervalMs);
        QVERIFY(stepsAfter(interval));
        QCOMPARE(shown, QList<int>({5})); // events, too soon for the bar
        QVERIFY(stepsAfter(veldramor::ui::kProgressIntervalMs - interval));
        QCOMPARE(shown, QList<int>({5, 400}));
        QVERIFY(stepsAfter(veldramor::ui::kProgressIntervalMs));
        QCOMPARE(shown, QList<int>({5, 400})); // nothing new
        hooks.progress(0);
        QVERIFY(stepsAfter(veldramor::ui::kProgressIntervalMs));
        QCOMPARE(shown, QList<int>({5, 400, 0}));
    }

    // Abort posted while the run reads its articles: not seen while the clock stands still,
    // seen at the step that reads the clock once the interval has passed; the run then ends
    // aborted. The progress bar changes only when events run: once, at that step.
    void logRunInTheWindowSeesAbortAtTheNextDueStep() {
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("small.log"));
        const QString large = dir.filePath(QStringLiteral("large.log"));
        QVERIFY(
            vdtest::WriteFile(small, vdtest::MakeLog({{1, "AAA00001", QStringLiteral("たろう")},
                                                      {2, "BBB00002", QStringLiteral("じろう")}})));
        std::vector<vdtest::Article> articles;
        for (int i = 1; i <= 300; ++i)
            articles.push_back({i, i % 2 ? "CCC00003" : "DDD00004", QStringLiteral("さぶろう"),
                                i > 1 ? i - 1 : 0, 1});
        QVERIFY(vdtest::WriteFile(large, vdtest::MakeLog(articles)));

        vdtest::ScriptedDialogs dialogs;
        veldramor::ui::MainWindowOptions options;
        options.executablePath = QStringLiteral(VD_GUI_EXE);
        MainWindow window(dialogs, options);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* logSel = window.findChild<QAbstractButton*>(QStringLiteral("selectLogButton"));
        auto* abort = window.findChild<QAbstractButton*>(QStringLiteral("abortButton"));
        auto* progress = window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        QVERIFY(logSel && abort && progress);
        dialogs.openNames.push_back(small);
        QTest::mouseClick(logSel, Qt::LeftButton);
        QCOMPARE(window.warriorTable()->reportModel()->rowCount(), 2);

        // The run's pacer reads the clock when it starts, after events ran and at every
        // kClockStride-th step (and the bar when a new value waits at a due step). Abort is
        // posted at the third read, a step of the first pass, and the clock moves two reads
        // later.
        const int postAt = 3;
        const int moveAt = postAt + 2;
        int reads = 0;
        int readsAtAbort = -1;
        QList<int> barValues;
        veldramor::ui::SetPacedEventClock([&] {
            ++reads;
            if (reads == postAt)
                QMetaObject::invokeMethod(abort, &QAbstractButton::click, Qt::QueuedConnection);
            if (reads == moveAt)
                now_ += std::chrono::milliseconds(EventPacer::kDefaultIntervalMs);
            return now_;
        });
        connect(progress, &QProgressBar::valueChanged, this, [&](int value) {
            if (value > 0)
                barValues.append(value);
        });
        connect(abort, &QAbstractButton::clicked, this, [&] { readsAtAbort = reads; });
        dialogs.answers.push_back(vdtest::ScriptedDialogs::Answer::No);
        dialogs.openNames.push_back(large);
        QTest::mouseClick(logSel, Qt::LeftButton);

        // Seen at the step that read the moved clock (the bar reads it there too), not a
        // stride later.
        QVERIFY2(readsAtAbort == moveAt || readsAtAbort == moveAt + 1,
                 qPrintable(QString::number(readsAtAbort)));
        QCOMPARE(barValues.size(), 1);
        QVERIFY(barValues[0] < 1000);
        QCOMPARE(window.warriorTable()->reportModel()->rowCount(), 2);
        QCOMPARE(window.members().size(), size_t{2});
        QVERIFY(!progress->isVisible());
    }
};

QTEST_MAIN(TestEventPacing)
#include "test_ui_event_pacing.moc"

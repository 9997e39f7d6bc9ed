// Window events during long runs, paced by a clock the tests drive: the log run of the main
// window lets events run at the pacer's pace, and Abort ends it at the next due step.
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

    // Abort posted while the run reads its articles: not seen while the clock stands still,
    // seen within one clock stride once the interval has passed; the run then ends aborted.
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

        // Progress moves with every article of the first pass.
        const int clockMovesAt = 40;
        int articlesRead = 0;
        int readAtAbort = -1;
        connect(progress, &QProgressBar::valueChanged, this, [&](int value) {
            if (value <= 0)
                return;
            ++articlesRead;
            if (articlesRead == 1)
                QMetaObject::invokeMethod(abort, &QAbstractButton::click, Qt::QueuedConnection);
            if (articlesRead == clockMovesAt)
                now_ += std::chrono::milliseconds(EventPacer::kDefaultIntervalMs);
        });
        connect(abort, &QAbstractButton::clicked, this, [&] { readAtAbort = articlesRead; });
        dialogs.answers.push_back(vdtest::ScriptedDialogs::Answer::No);
        dialogs.openNames.push_back(large);
        QTest::mouseClick(logSel, Qt::LeftButton);

        QVERIFY2(readAtAbort >= clockMovesAt &&
                     readAtAbort <= clockMovesAt + static_cast<int>(EventPacer::kClockStride),
                 qPrintable(QString::number(readAtAbort)));
        QVERIFY(articlesRead <= readAtAbort + 1);
        QCOMPARE(window.warriorTable()->reportModel()->rowCount(), 2);
        QCOMPARE(window.members().size(), size_t{2});
        QVERIFY(!progress->isVisible());
    }
};

QTEST_MAIN(TestEventPacing)
#include "test_ui_event_pacing.moc"

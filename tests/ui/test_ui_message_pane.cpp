// The message pane on its own: lines stored and written in batches in their kinds' styles, the
// hit test of a right click, and the restyling walk with its stop.
#include "MessagePane.h"
#include "UiText.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include "UiTestSupport.h"

#include <memory>

using vdtest::LineFormat;
using vdtest::Lines;
using veldramor::MessageFontStyle;
using veldramor::ui::MessagePane;
using veldramor::ui::PacedEvents;
using veldramor::ui::ToSjis;

namespace {

int PointSizeOfLine(const MessagePane& pane, int line) {
    return LineFormat(pane.document()->findBlockByNumber(line)).font().pointSize();
}

void Add(MessagePane& pane, const QString& text, int kind) {
    pane.addLine(ToSjis(text), kind);
}

const QString kAttack = QStringLiteral("【A】 から 【B】 への攻撃 [1.000]");
const QString kFall = QStringLiteral("【B】 被弾  Energy Level 低下:0.500");
const QString kEnd = QStringLiteral("戦闘終了");

} // namespace

class TestMessagePane : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<MessagePane> pane_;

    MessagePane& pane() { return *pane_; }
    // Attack, fall, attack, fall, ..., end: `pairs` pairs.
    void fill(int pairs) {
        for (int i = 0; i < pairs; ++i) {
            Add(pane(), kAttack, 1);
            Add(pane(), kFall, 6);
        }
        Add(pane(), kEnd, 10);
        pane().flush();
    }

private Q_SLOTS:
    void init() {
        pane_ = std::make_unique<MessagePane>();
        pane_->resize(600, 400);
        pane_->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
    }
    void cleanup() { pane_.reset(); }

    // Lines wait in the store until a flush writes all of them in one edit block.
    void linesAreWrittenInBatches() {
        Add(pane(), kAttack, 1);
        Add(pane(), kFall, 6);
        QCOMPARE(pane().lineCount(), size_t{2});
        QCOMPARE(Lines(&pane()), QStringList());
        pane().flush();
        QCOMPARE(Lines(&pane()), (QStringList{kAttack, kFall}));
        Add(pane(), kEnd, 10);
        pane().flush();
        pane().flush(); // nothing new: no edit block
        QCOMPARE(Lines(&pane()), (QStringList{kAttack, kFall, kEnd}));
        QCOMPARE(pane().timings().flushes, uint64_t{2});
        QCOMPARE(pane().timings().lines, uint64_t{3});
        // The caret sits after the newest line.
        QCOMPARE(pane().textCursor().position(), pane().document()->characterCount() - 1);
        QCOMPARE(pane().lineBytes(2), ToSjis(kEnd));

        pane().clearLines();
        QCOMPARE(pane().lineCount(), size_t{0});
        QCOMPARE(Lines(&pane()), QStringList());
    }

    void eachLineInItsKindsStyle_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("points");
        QTest::addColumn<QColor>("color");
        QTest::newRow("attack") << 1 << 12 << QColor(255, 255, 255);
        QTest::newRow("self-destruct") << 3 << 16 << QColor(255, 0, 0);
        QTest::newRow("energy falls") << 6 << 12 << QColor(255, 255, 0);
        QTest::newRow("stop") << 8 << 20 << QColor(255, 0, 0);
        QTest::newRow("end") << 10 << 24 << QColor(0, 128, 128);
    }
    void eachLineInItsKindsStyle() {
        QFETCH(int, kind);
        QFETCH(int, points);
        QFETCH(QColor, color);
        Add(pane(), QStringLiteral("first"), 0);
        Add(pane(), QStringLiteral("line"), kind);
        pane().flush();
        const QTextCharFormat f = LineFormat(pane().document()->findBlockByNumber(1));
        QCOMPARE(f.font().family(), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(f.font().pointSize(), points);
        QCOMPARE(f.foreground().color(), color);
        QCOMPARE(pane().kindFormat(kind).font().pointSize(), points);
    }

    // New styles apply to lines written afterwards; sizes are kept within 1000 points.
    void stylesApplyToLaterLines() {
        auto styles = veldramor::DefaultMessageFonts();
        styles[0].FontSize = 2000000000;
        styles[0].FontStyle = 1; // bold
        Add(pane(), kAttack, 1);
        pane().flush();
        pane().setStyles(styles);
        Add(pane(), kAttack, 1);
        pane().flush();
        QCOMPARE(PointSizeOfLine(pane(), 0), 12);
        QCOMPARE(PointSizeOfLine(pane(), 1), 1000);
        QVERIFY(LineFormat(pane().document()->findBlockByNumber(1)).font().bold());
        pane().setBackground(0x00FF0000);
        QCOMPARE(pane().palette().color(QPalette::Base), QColor(0, 0, 255));
    }

    // Asked with new lines or without: the flush brings the newest line into view.
    void scrollsToTheNewestLineWhenAsked() {
        fill(10);
        QScrollBar* bar = pane().verticalScrollBar();
        auto newestInView = [&] {
            const QTextCursor last(pane().document()->lastBlock());
            return pane().viewport()->rect().contains(pane().cursorRect(last));
        };
        for (bool newLine : {true, false}) {
            bar->setValue(0);
            QVERIFY(!newestInView());
            if (newLine)
                Add(pane(), kEnd, 10);
            pane().requestScroll();
            pane().flush();
            QVERIFY(newestInView());
        }
    }

    // Where the pointer is: on a line's text, beside it, below the last line, or on an empty
    // pane. The line under the pointer is selected whole in every case but the empty pane.
    void hitTest_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("selected");
        QTest::newRow("on the text") << "text" << 1 << kFall;
        QTest::newRow("beyond the end of the line") << "beyond" << -1 << kFall;
        QTest::newRow("below the last line") << "below" << -1 << QString();
        QTest::newRow("empty pane") << "empty" << -1 << QString();
    }
    void hitTest() {
        QFETCH(QString, where);
        QFETCH(int, line);
        QFETCH(QString, selected);
        if (where != QStringLiteral("empty"))
            fill(1);
        const QRect r = pane().cursorRect(QTextCursor(pane().document()->findBlockByNumber(1)));
        QPoint at(r.left() + 4, r.center().y());
        if (where == QStringLiteral("beyond"))
            at.setX(pane().viewport()->width() - 5);
        if (where == QStringLiteral("below"))
            at = QPoint(10, pane().viewport()->height() - 3);
        QCOMPARE(pane().selectLineAt(at), line);
        QCOMPARE(pane().textCursor().selectedText(), selected);
    }

    void rightReleaseIsReported() {
        QSignalSpy spy(&pane(), &MessagePane::rightReleased);
        QTest::mouseClick(pane().viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(spy.count(), 0);
        QTest::mouseClick(pane().viewport(), Qt::RightButton, {}, QPoint(12, 15));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toPoint(), QPoint(12, 15));
    }

    // The walk restyles the lines of the kind and no others.
    void walkRestylesTheLinesOfTheKind() {
        fill(5);
        QTextCharFormat format = pane().kindFormat(6);
        QFont font = format.font();
        font.setPointSize(30);
        format.setFont(font);
        PacedEvents events;
        QVERIFY(pane().restyleLines(6, format, events));
        QVERIFY(!pane().walking());
        for (int i = 0; i < 11; ++i)
            QCOMPARE(PointSizeOfLine(pane(), i), i == 10 ? 24 : (i % 2 == 1 ? 30 : 12));
    }

    // The lines a kind's restyling reaches: in Japanese every line holding the kind's keyword,
    // in English the lines written as that kind, whatever their handles hold.
    void walkReachesTheLinesOfTheLanguage_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Japanese") << false;
        QTest::newRow("English") << true;
    }
    void walkReachesTheLinesOfTheLanguage() {
        QFETCH(bool, english);
        pane().setLineLanguage(english ? veldramor::MessageLanguage::English
                                       : veldramor::MessageLanguage::Japanese);
        // An attack by a warrior whose handle holds the keyword of the energy losses, then a
        // loss.
        Add(pane(), QStringLiteral("【Energy Level 低下】 attacks 【B】 [1.000]"), 1);
        Add(pane(), QStringLiteral("【B】 is hit, energy level falls to 0.500"), 6);
        Add(pane(), kFall, 6);
        pane().flush();
        QCOMPARE(pane().lineKind(0), 1);
        QTextCharFormat format = pane().kindFormat(6);
        QFont font = format.font();
        font.setPointSize(30);
        format.setFont(font);
        PacedEvents events;
        QVERIFY(pane().restyleLines(6, format, events));
        // Japanese: the lines holding "Energy Level 低下" (the first and the third); English: the
        // lines written as losses (the second and the third).
        QCOMPARE(PointSizeOfLine(pane(), 0), english ? 12 : 30);
        QCOMPARE(PointSizeOfLine(pane(), 1), english ? 30 : 12);
        QCOMPARE(PointSizeOfLine(pane(), 2), 30);
    }

    // Events run during the walk at the pacer's pace; a stop requested from them ends the walk
    // with the lines walked restyled and the rest as they were. A pane cleared by them ends it
    // too, without a stop.
    void walkEndsWhenStoppedOrCleared_data() {
        QTest::addColumn<bool>("clear");
        QTest::newRow("stopped") << false;
        QTest::newRow("cleared") << true;
    }
    void walkEndsWhenStoppedOrCleared() {
        QFETCH(bool, clear);
        fill(5);
        QTextCharFormat format = pane().kindFormat(1);
        QFont font = format.font();
        font.setPointSize(30);
        format.setFont(font);
        int runs = 0;
        bool walkingSeen = false;
        // Events after every line: the first run happens after line 0, the second after line 1.
        PacedEvents events(0);
        std::function<void()> next;
        next = [&] {
            ++runs;
            walkingSeen = pane().walking();
            if (runs < 3) {
                QMetaObject::invokeMethod(this, next, Qt::QueuedConnection);
                return;
            }
            if (clear)
                pane().clearLines();
            else
                pane().stopWalk();
        };
        QMetaObject::invokeMethod(this, next, Qt::QueuedConnection);
        const bool completed = pane().restyleLines(1, format, events);
        QCOMPARE(runs, 3);
        QVERIFY(walkingSeen);
        QCOMPARE(completed, clear);
        if (!clear) {
            // Lines 0 to 2 were walked: the attacks among them (0 and 2) restyled, 4 not.
            QCOMPARE(PointSizeOfLine(pane(), 0), 30);
            QCOMPARE(PointSizeOfLine(pane(), 2), 30);
            QCOMPARE(PointSizeOfLine(pane(), 4), 12);
        } else {
            QCOMPARE(pane().lineCount(), size_t{0});
        }
    }
};

QTEST_MAIN(TestMessagePane)
#include "test_ui_message_pane.moc"

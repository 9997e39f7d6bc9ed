// The windows that choose how a discussion is read and looked at over time: the channels read,
// the rule that finds replies, a period, and the activity chart that chooses one by a drag.
#include "ActivityChartWindow.h"
#include "ChannelFilterDialog.h"
#include "PeriodDialog.h"
#include "ReplyRuleDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "UiTestSupport.h"

using veldramor::ui::ActivityChartWindow;
using veldramor::ui::ActivityEntry;
using veldramor::ui::ActivityPeriodEnd;
using veldramor::ui::ActivityPeriodStart;
using veldramor::ui::ActivityStep;
using veldramor::ui::ChannelFilterDialog;
using veldramor::ui::PeriodDialog;
using veldramor::ui::ReplyRuleDialog;

class TestImportChoices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each period name of the activity table maps to its first day and the day after its last;
    // ISO weeks start on Monday, the first one holding 4 January.
    void periodNamesMapToDays() {
        struct Case {
            const char* period;
            ActivityStep step;
            QDate start;
            QDate end;
        };
        const Case cases[] = {
            {"2024-02-29", ActivityStep::Day, {2024, 2, 29}, {2024, 3, 1}},
            {"2024-02", ActivityStep::Month, {2024, 2, 1}, {2024, 3, 1}},
            {"2024-12", ActivityStep::Month, {2024, 12, 1}, {2025, 1, 1}},
            {"2024-W01", ActivityStep::Week, {2024, 1, 1}, {2024, 1, 8}},
            {"2021-W01", ActivityStep::Week, {2021, 1, 4}, {2021, 1, 11}},
            {"2020-W53", ActivityStep::Week, {2020, 12, 28}, {2021, 1, 4}},
            {"2025-W01", ActivityStep::Week, {2024, 12, 30}, {2025, 1, 6}},
            {"2024-W54", ActivityStep::Week, {}, {}},
            {"2024-13", ActivityStep::Month, {}, {}},
            {"garbage", ActivityStep::Day, {}, {}},
        };
        for (const Case& c : cases) {
            const QString period = QString::fromLatin1(c.period);
            QCOMPARE(ActivityPeriodStart(period, c.step), c.start);
            QCOMPARE(ActivityPeriodEnd(period, c.step), c.end);
        }
    }

    // The chart draws one line per member, the one who wrote most first and the rest last, with
    // zero where a member wrote nothing in a period; a drag over days snaps to whole periods.
    void chartLinesHoverAndDrag() {
        vdtest::ScriptedDialogs dialogs;
        int asked = 0;
        ActivityChartWindow window(dialogs, [&](ActivityStep step, int top) {
            ++asked;
            Q_UNUSED(top);
            Q_ASSERT(step == ActivityStep::Month);
            return std::vector<ActivityEntry>{
                {QStringLiteral("2024-01"), QStringLiteral("AAA00001"), QStringLiteral("ann"), 2,
                 20},
                {QStringLiteral("2024-01"), QStringLiteral("BBB00002"), QStringLiteral("bob"), 1,
                 5},
                {QStringLiteral("2024-01"), QString(), QString(), 4, 40},
                {QStringLiteral("2024-03"), QStringLiteral("BBB00002"), QStringLiteral("bob"), 7,
                 70},
            };
        });
        window.refresh();
        QCOMPARE(asked, 1);
        QCOMPARE(window.lines().size(), size_t{3});
        QCOMPARE(window.lines()[0]->name(), QStringLiteral("bob"));
        QCOMPARE(window.lines()[2]->name(), QStringLiteral("その他"));
        QCOMPARE(window.lines()[1]->count(), 2); // ann: January and March
        QCOMPARE(window.lines()[1]->at(1).y(), 0.0);
        QCOMPARE(window.pointText(0, 1), QStringLiteral("2024-03\nbob (BBB00002): 7 件"));

        QSignalSpy chosen(&window, &ActivityChartWindow::periodChosen);
        window.choosePeriods(QDate(2024, 1, 20), QDate(2024, 3, 2));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toDate(), QDate(2024, 1, 1));
        QCOMPARE(chosen.at(0).at(1).toDate(), QDate(2024, 4, 1));
        // Before the first period and after the last nothing is held.
        window.choosePeriods(QDate(2023, 1, 1), QDate(2023, 12, 31));
        QCOMPARE(chosen.count(), 1);

        const QByteArray csv = window.csvText();
        QVERIFY2(csv.startsWith("期間,ID,ハンドル,発言数,バイト数\r\n"), csv.constData());
        QVERIFY2(csv.contains("2024-03,BBB00002,bob,7,70\r\n"), csv.constData());
    }

    // The period chosen reads back with its last day included, and an open end stays open.
    void periodDialogEnds() {
        PeriodDialog dialog;
        dialog.setDiscussion(QDate(2024, 1, 3), QDate(2024, 6, 30));
        QVERIFY(!dialog.from() && !dialog.until());
        dialog.setPeriod(QDate(2024, 2, 1), QDate(2024, 3, 1));
        QCOMPARE(dialog.toEdit()->date(), QDate(2024, 2, 29));
        QCOMPARE(*dialog.from(), QDate(2024, 2, 1));
        QCOMPARE(*dialog.until(), QDate(2024, 3, 1));
        dialog.toCheck()->setChecked(false);
        QVERIFY(!dialog.until());
        // A period that ends before it begins cannot be chosen.
        dialog.toCheck()->setChecked(true);
        dialog.toEdit()->setDate(QDate(2024, 1, 10));
        QVERIFY(!dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    }

    // The rule reads back in the command line's words.
    void replyRuleRoundTrip() {
        ReplyRuleDialog dialog;
        for (const char* rule : {"", "links", "none", "adjacent:5", "adjacent:0", "adjacent:90"}) {
            dialog.setRule(QString::fromLatin1(rule));
            QCOMPARE(dialog.rule(), QString::fromLatin1(rule));
        }
        dialog.setRule(QStringLiteral("something else"));
        QVERIFY(dialog.formatButton()->isChecked());
        QVERIFY(!dialog.minutesBox()->isEnabled());
        dialog.adjacentButton()->setChecked(true);
        dialog.minutesBox()->setValue(12);
        QCOMPARE(dialog.rule(), QStringLiteral("adjacent:12"));
    }

    // All channels checked reads as no choice; one at least must stay checked.
    void channelChoice() {
        ChannelFilterDialog dialog;
        dialog.setChannels({{"general", 10}, {"random", 3}, {"", 1}}, {"random"});
        QCOMPARE(dialog.list()->count(), 3);
        QCOMPARE(dialog.list()->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(dialog.chosen(), std::vector<std::string>{"random"});
        for (int i = 0; i < 3; ++i)
            dialog.list()->item(i)->setCheckState(Qt::Checked);
        QVERIFY(dialog.chosen().empty());
        for (int i = 0; i < 3; ++i)
            dialog.list()->item(i)->setCheckState(Qt::Unchecked);
        QVERIFY(!dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    }
};

QTEST_MAIN(TestImportChoices)
#include "test_ui_import_choices.moc"

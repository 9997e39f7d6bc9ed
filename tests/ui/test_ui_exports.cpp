// What leaves the windows: report tables copied as TAB-separated rows and saved as CSV, the
// battle log saved as HTML or text, and the energy chart, live during a battle, saved as an
// image and as CSV. Every save goes through the atomic file save and fails with one message.
#include "BattleWindow.h"
#include "EnergyChartWindow.h"
#include "Language.h"
#include "ReportTable.h"
#include "UiText.h"
#include "io/FileSave.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include "UiTestSupport.h"

#include <cmath>
#include <memory>

using namespace veldramor;
using veldramor::ui::BattleWindow;
using veldramor::ui::EnergyChartWindow;
using veldramor::ui::ReportColumn;
using veldramor::ui::ReportTable;
using veldramor::ui::ToSjis;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every save is refused while one of these lives.
struct DenyWrites {
    WriteAccessCheck previous = SetWriteAccessCheck([](const std::string&) { return false; });
    ~DenyWrites() { SetWriteAccessCheck(previous); }
};

// The actions of the next popup menu; the menu is closed unopened.
QStringList NextMenuActions(QStringList& into) {
    QTimer::singleShot(0, [&into] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                into.append(a->objectName() + (a->isEnabled() ? QString() : QStringLiteral("-")));
            menu->close();
        }
    });
    return into;
}

// Warriors that a seeded battle can fight: group A only (free-for-all).
struct Roster {
    MemberList members;
    BattleGroups groups;
    explicit Roster(int count) {
        for (int i = 0; i < count; ++i) {
            auto m = std::make_unique<Member>();
            m->ID = "AAA0000" + std::to_string(i + 1);
            m->Handle = ToSjis(QStringLiteral("戦士%1").arg(i + 1));
            m->LifeForce = 100 + 10 * i;
            members.push_back(std::move(m));
        }
        std::vector<WarriorRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({members[static_cast<size_t>(i)]->ID,
                            {std::to_string(100 + 10 * i), "100", "120", "50", "20"}});
        GroupAdd(groups, 1, members, rows);
        BattlePrepare(groups);
    }
};

// A battle window over a roster, shown, with scripted dialogs.
struct ShownBattle {
    Roster roster;
    vdtest::ScriptedDialogs dialogs;
    SeededRandom random;
    BattleWindow window;
    ShownBattle(int warriors, uint64_t seed)
        : roster(warriors), random(seed), window(dialogs, roster.groups, random, {}) {
        window.show();
    }
};

} // namespace

class TestExports : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

private Q_SLOTS:
    void reportTableCopiesRowsAndSavesCsv();
    void reportTableContextMenu();
    void battleLogSavesAsHtmlAndText();
    void energyChartFollowsTheBattle();
    void energyChartEndsAsIfDrawnAtOnce();
    void energyChartAxesAreRound();
    void energyChartSaves();
};

void TestExports::reportTableCopiesRowsAndSavesCsv() {
    ReportTable table;
    vdtest::ScriptedDialogs dialogs;
    table.setDialogs(&dialogs);
    table.setColumns(
        {ReportColumn{QStringLiteral("ID")}, ReportColumn{QStringLiteral("ハンドル")},
         ReportColumn{QStringLiteral("発言数"), 64, Qt::AlignRight, SortKind::WholeNumber}});
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    // Empty: nothing to copy, the CSV holds the captions only.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(table.csvText(), QByteArray("ID,ハンドル,発言数\r\n"));

    table.reportModel()->appendRow(
        {QStringLiteral("AAA00001"), QStringLiteral("a,\"b\""), QStringLiteral("30")}, {0, 0, 30});
    table.reportModel()->appendRow(
        {QStringLiteral("BBB00002"), QStringLiteral("tab\there"), QStringLiteral("10")},
        {0, 0, 10});
    table.reportModel()->appendRow(
        {QStringLiteral("CCC00003"), QStringLiteral("ちゃーりー"), QStringLiteral("20")},
        {0, 0, 20});
    table.setSortState(2, 1);
    table.sortNow(); // BBB, CCC, AAA
    table.selectionModel()->select(table.reportModel()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table.selectionModel()->select(table.reportModel()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("BBB00002\ttab here\t10\nAAA00001\ta,\"b\"\t30\n"));
    const QByteArray csv = "ID,ハンドル,発言数\r\n"
                           "BBB00002,tab\there,10\r\n"
                           "CCC00003,ちゃーりー,20\r\n"
                           "AAA00001,\"a,\"\"b\"\"\",30\r\n";
    QCOMPARE(table.csvText(), csv);

    // Saved under the chosen name, ".csv" added when it has no such suffix.
    dialogs.saveNames = {path("table"), std::nullopt};
    QVERIFY(table.saveCsv());
    QCOMPARE(ReadAll(path("table.csv")), csv);
    QVERIFY(!table.saveCsv()); // cancelled
    QVERIFY(dialogs.shown.filter(QStringLiteral("error:")).isEmpty());

    // A refused write: one message, the file as it was.
    table.reportModel()->clear();
    dialogs.saveNames = {path("table.csv")};
    {
        DenyWrites deny;
        QVERIFY(!table.saveCsv());
    }
    QCOMPARE(ReadAll(path("table.csv")), csv);
    const QStringList errors = dialogs.shown.filter(QStringLiteral("error:"));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QStringLiteral("ファイルの保存が失敗しました。")));
    QVERIFY(errors.first().contains(path("table.csv")));
}

// The menu offers copying (with a selection) and saving; a right press on one row of a table
// that opens the coefficients on it shows no menu after the dialog.
void TestExports::reportTableContextMenu() {
    ReportTable table;
    table.setColumns({ReportColumn{QStringLiteral("ID")}});
    table.reportModel()->appendRow({QStringLiteral("AAA00001")});
    table.reportModel()->appendRow({QStringLiteral("BBB00002")});
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    auto menuOn = [&](int row) {
        QStringList actions;
        NextMenuActions(actions);
        const QPoint pos = table.visualRect(table.reportModel()->index(row, 0)).center();
        QTest::mousePress(table.viewport(), Qt::RightButton, {}, pos);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(table.viewport(), &event);
        QTest::mouseRelease(table.viewport(), Qt::RightButton, {}, pos);
        QApplication::processEvents();
        return actions;
    };
    QCOMPARE(menuOn(0),
             (QStringList{QStringLiteral("copyRowsAction"), QStringLiteral("saveCsvAction")}));
    table.clearSelection();
    QStringList empty;
    NextMenuActions(empty);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                          table.viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(table.viewport(), &key);
    QCOMPARE(empty,
             (QStringList{QStringLiteral("copyRowsAction-"), QStringLiteral("saveCsvAction")}));

    int coefficients = 0;
    connect(&table, &ReportTable::rightPressedOnOne, this, [&] { ++coefficients; });
    QCOMPARE(menuOn(1), QStringList());
    QCOMPARE(coefficients, 1);
}

void TestExports::battleLogSavesAsHtmlAndText() {
    ShownBattle battle(2, 7);
    vdtest::ScriptedDialogs& dialogs = battle.dialogs;
    BattleWindow& window = battle.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // An empty pane: a page without lines, an empty text.
    dialogs.saveNames = {path("empty"), path("empty.txt")};
    QVERIFY(window.saveMessages());
    QVERIFY(window.saveMessages());
    const QByteArray emptyPage = ReadAll(path("empty.html"));
    QVERIFY(emptyPage.startsWith("<!DOCTYPE html>"));
    QVERIFY(!emptyPage.contains("<p"));
    QCOMPARE(ReadAll(path("empty.txt")), QByteArray());

    // One line, in its kind's style on the pane's background.
    window.messagePane()->addLine(ToSjis(QStringLiteral("戦闘終了")), 10);
    dialogs.saveNames = {path("one.html"), path("one.txt")};
    QVERIFY(window.saveMessages());
    QVERIFY(window.saveMessages());
    const QByteArray one = ReadAll(path("one.html"));
    QVERIFY(one.contains("<p class=\"s0\">戦闘終了</p>\n</body>"));
    QVERIFY(one.contains(".s0 { font-family: 'ＭＳ ゴシック', monospace; font-size: 24pt; color: "
                         "#008080;"));
    QVERIFY(one.contains("background-color: #000000"));
    QCOMPARE(ReadAll(path("one.txt")), QByteArray("戦闘終了\n"));

    // A whole battle: every line of the pane, in order.
    window.startBattle();
    const QStringList lines = vdtest::Lines(window.messagePane());
    QVERIFY(lines.size() > 3);
    dialogs.saveNames = {path("battle.TXT"), path("battle.htm")};
    QVERIFY(window.saveMessages());
    QVERIFY(window.saveMessages());
    QCOMPARE(QString::fromUtf8(ReadAll(path("battle.TXT"))),
             lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    const QByteArray page = ReadAll(path("battle.htm"));
    QCOMPARE(page.count("<p class="), lines.size());
    QVERIFY(page.contains("color: #ffff00")); // energy losses in yellow

    // A refused write keeps the file and says so once.
    dialogs.saveNames = {path("one.html")};
    {
        DenyWrites deny;
        QVERIFY(!window.saveMessages());
    }
    QCOMPARE(ReadAll(path("one.html")), one);
    QCOMPARE(dialogs.shown.filter(QStringLiteral("error:")).size(), 1);
}

// Opened before the battle, the chart takes in the levels while the battle runs; at the end
// every warrior's line ends at the level its EnergyLevel cell shows.
void TestExports::energyChartFollowsTheBattle() {
    ShownBattle battle(3, 11);
    Roster& roster = battle.roster;
    BattleWindow& window = battle.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.graphButton(), Qt::LeftButton);
    EnergyChartWindow* chart = window.energyChart();
    QVERIFY(chart && chart->isVisible());
    chart->setUpdateInterval(1);
    QCOMPARE(chart->lines().size(), size_t{3});
    QCOMPARE(chart->lines()[0]->name(), QStringLiteral("戦士1"));

    // During the battle (the speed bar makes it wait before each message) the chart grows.
    window.speedBar()->setValue(5);
    bool grewDuringBattle = false;
    connect(&window, &BattleWindow::speedPauseBegun, this, [&] {
        if (grewDuringBattle || window.engine().Turns() < 3)
            return;
        QTRY_VERIFY(chart->lines()[0]->count() + chart->lines()[1]->count() +
                        chart->lines()[2]->count() >
                    3);
        grewDuringBattle = true;
        window.speedBar()->setValue(0);
    });
    window.startBattle();
    QVERIFY(grewDuringBattle);

    // Once the battle has ended the chart catches up: every line, the survivor's too, reaches
    // the battle's last turn, where the turn axis ends.
    const auto lastTurn = static_cast<double>(window.timeline().Points().back().Turn);
    for (size_t i = 0; i < 3; ++i) {
        const QLineSeries* line = chart->lines()[i];
        const QString cell = QString::fromStdString(roster.groups.A()[i]->EnergyCell);
        QTRY_COMPARE(QString::number(line->at(line->count() - 1).y(), 'f', 3), cell);
        QCOMPARE(line->at(line->count() - 1).x(), lastTurn);
        QCOMPARE(line->at(0).x(), 0.0);
    }
    QTRY_COMPARE(qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Horizontal)[0])->max(),
                 lastTurn);
    // A new battle starts the lines over.
    const qsizetype before = chart->lines()[0]->count();
    window.startBattle();
    QVERIFY(chart->lines()[0]->count() > 0);
    QVERIFY(chart->lines()[0]->count() != before || chart->lines()[0]->at(0).x() == 0.0);
    QCOMPARE(window.timeline().Points().front().Turn, uint64_t{0});
}

// However the updates fell during the battle (one at every message, or as the chart's share of
// the time allowed, often none before the end), the chart afterwards holds the points of a chart
// drawn from the whole record at once. A new battle of the same warriors keeps the lines and
// starts them over.
void TestExports::energyChartEndsAsIfDrawnAtOnce() {
    for (const bool budgeted : {false, true}) {
        ShownBattle battle(4, 5);
        BattleWindow& window = battle.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showEnergyChart();
        EnergyChartWindow* chart = window.energyChart();
        chart->setUpdateInterval(0, budgeted);
        window.speedBar()->setValue(1);
        auto drawnAtOnce = [&] {
            EnergyChartWindow whole(battle.dialogs, battle.roster.groups, window.timeline());
            QList<QList<QPointF>> points;
            for (const QLineSeries* line : whole.lines())
                points.append(line->points());
            return points;
        };
        auto shown = [&] {
            QList<QList<QPointF>> points;
            for (const QLineSeries* line : chart->lines())
                points.append(line->points());
            return points;
        };
        const std::vector<QLineSeries*> lines = chart->lines();
        for (int round = 0; round < 2; ++round) {
            window.startBattle();
            const QList<QList<QPointF>> expected = drawnAtOnce();
            QCOMPARE(expected.size(), 4);
            QVERIFY(expected[0].size() > 1);
            QTRY_COMPARE(shown(), expected);
            QVERIFY(chart->lines() == lines);
        }
    }
}

// Before a battle the axes span the first ten turns and the roster's full levels; after it the
// turns of the battle. Either way the ticks fall on round numbers from 0 (1, 2 or 5 times a power
// of ten) and the labels drawn are those numbers.
void TestExports::energyChartAxesAreRound() {
    ShownBattle battle(3, 11);
    BattleWindow& window = battle.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.showEnergyChart();
    EnergyChartWindow* chart = window.energyChart();
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    auto* turns = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Horizontal).value(0));
    auto* levels = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Vertical).value(0));
    QVERIFY(turns && levels);
    auto* view = chart->findChild<QChartView*>(QStringLiteral("chartView"));
    QVERIFY(view);

    const auto round = [](double step) {
        const double power = std::pow(10.0, std::floor(std::log10(step)));
        const double m = step / power;
        return std::abs(m - 1) < 1e-9 || std::abs(m - 2) < 1e-9 || std::abs(m - 5) < 1e-9;
    };
    // The numbers drawn beside the axes: each a multiple of its axis's step within its range.
    const auto checkLabels = [&](const char* when) {
        view->grab();
        QList<double> numbers;
        for (const QGraphicsItem* item : view->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            bool number = false;
            const double value = text ? text->toPlainText().toDouble(&number) : 0;
            if (number && text->isVisible())
                numbers.append(value);
        }
        QVERIFY2(numbers.size() >= 6, when);
        for (const double n : numbers) {
            const bool onTurns =
                n <= turns->max() && std::abs(std::remainder(n, turns->tickInterval())) < 1e-6;
            const bool onLevels =
                n <= levels->max() && std::abs(std::remainder(n, levels->tickInterval())) < 1e-6;
            QVERIFY2(onTurns || onLevels,
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(when)).arg(n)));
        }
    };
    for (QValueAxis* axis : {turns, levels}) {
        QCOMPARE(axis->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(axis->tickAnchor(), 0.0);
        QCOMPARE(axis->min(), 0.0);
    }

    float fullLevel = 0;
    for (const auto& w : battle.roster.groups.A())
        fullLevel = std::max(fullLevel, w->LifeForceRate);
    QCOMPARE(turns->max(), 10.0);
    QCOMPARE(turns->tickInterval(), 2.0);
    QVERIFY(levels->max() >= fullLevel * 1000.0);
    QVERIFY(levels->max() < fullLevel * 1000.0 * 1.05 + levels->tickInterval());
    QVERIFY(round(levels->tickInterval()));
    QVERIFY(std::abs(std::remainder(levels->max(), levels->tickInterval())) < 1e-6);
    checkLabels("before the battle");

    window.startBattle();
    const auto lastTurn = static_cast<double>(window.timeline().Points().back().Turn);
    QTRY_COMPARE(turns->max(), lastTurn);
    QVERIFY(round(turns->tickInterval()));
    QVERIFY(turns->tickInterval() >= 1);
    QVERIFY(lastTurn / turns->tickInterval() <= 6.0 + 1e-9);
    QVERIFY(round(levels->tickInterval()));
    checkLabels("after the battle");
}

void TestExports::energyChartSaves() {
    ShownBattle battle(2, 3);
    vdtest::ScriptedDialogs& dialogs = battle.dialogs;
    BattleWindow& window = battle.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.startBattle();
    window.showEnergyChart();
    EnergyChartWindow* chart = window.energyChart();
    QVERIFY(QTest::qWaitForWindowExposed(chart));

    dialogs.saveNames = {path("chart"), path("chart.svg"), path("energy")};
    QVERIFY(chart->saveImage());
    QVERIFY(chart->saveImage());
    QVERIFY(chart->saveCsv());
    QVERIFY(ReadAll(path("chart.png")).startsWith("\x89PNG\r\n"));
    const QByteArray svg = ReadAll(path("chart.svg"));
    QVERIFY(svg.contains("<svg"));
    QVERIFY(svg.contains("</svg>"));
    const QList<QByteArray> rows = ReadAll(path("energy.csv")).split('\n');
    QCOMPARE(rows.first(), QByteArray("ターン,ID,EnergyLevel\r"));
    QCOMPARE(rows.size() - 2, static_cast<qsizetype>(window.timeline().Points().size()));
    QVERIFY(rows[1].startsWith("0,AAA00001,"));
    // Under the English windows the file speaks English too.
    veldramor::ui::InstallInterfaceTranslation(*qApp, veldramor::UiLanguage::English);
    QVERIFY(chart->csvText().startsWith("Turn,ID,EnergyLevel\r\n"));
    veldramor::ui::InstallInterfaceTranslation(*qApp, veldramor::UiLanguage::Japanese);

    dialogs.saveNames = {path("chart.png")};
    const QByteArray png = ReadAll(path("chart.png"));
    {
        DenyWrites deny;
        QVERIFY(!chart->saveImage());
    }
    QCOMPARE(ReadAll(path("chart.png")), png);
    QCOMPARE(dialogs.shown.filter(QStringLiteral("error:")).size(), 1);

    // Closing the battle window takes the chart along.
    window.closeWindow();
    QVERIFY(!chart->isVisible());
}

QTEST_MAIN(TestExports)
#include "test_ui_exports.moc"

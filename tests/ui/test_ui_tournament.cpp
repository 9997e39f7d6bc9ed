// The tournament dialog: a run on the worker threads gives the core's table and its chart; bad
// seeds; Abort and closing during a run stop and join the workers; saving the table and the chart;
// its settings; the 分析 menu after the main window's own.
#include "MainWindow.h"
#include "TournamentDialog.h"
#include "UiTestSupport.h"
#include "app/TournamentTable.h"
#include "settings/Profile.h"

#include <QFile>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

#include <memory>

using namespace veldramor;
using veldramor::ui::TournamentDialog;

namespace {

// Members AAA00001.. with the given parameters (life force, armament, destructive power).
struct Roster {
    MemberList members;
    BattleGroups groups;
    // The last groupB warriors go to group 2 and the rest to group 1; with three warriors and
    // groupB 1, warriors 1 and 2 are in group 1 and warrior 3 is in group 2.
    Roster(const std::vector<std::array<int, 3>>& params, int groupB) {
        for (size_t i = 0; i < params.size(); ++i) {
            auto m = std::make_unique<Member>();
            m->ID = "AAA0000" + std::to_string(i + 1);
            m->Handle = "W" + std::to_string(i + 1);
            members.push_back(std::move(m));
        }
        // Group mode is on only when group 2 receives at least one warrior.
        groups.GroupMode = groupB > 0;
        for (size_t i = 0; i < params.size(); ++i) {
            const auto& p = params[i];
            WarriorRow row{
                members[i]->ID,
                {std::to_string(p[0]), std::to_string(p[1]), std::to_string(p[2]), "100", "20"}};
            GroupAdd(groups, static_cast<int>(i) < static_cast<int>(params.size()) - groupB ? 1 : 2,
                     members, {row});
        }
        // Prepares the groups once, after every warrior has been added.
        BattlePrepare(groups);
    }
};

// Warriors whose battles end quickly, with the given handles (ASCII), all in group A.
struct NamedRoster {
    MemberList members;
    BattleGroups groups;
    explicit NamedRoster(const QStringList& handles) {
        std::vector<WarriorRow> rows;
        for (qsizetype i = 0; i < handles.size(); ++i) {
            auto m = std::make_unique<Member>();
            // IDs are "BBB" followed by the index from 1, padded to five digits, so the first is
            // BBB00001.
            m->ID = QStringLiteral("BBB%1").arg(i + 1, 5, 10, QLatin1Char('0')).toStdString();
            m->Handle = handles[i].toStdString();
            // The parameters vary with the index and stay within fixed ranges: i = 1 gives 137, 51
            // and 329.
            rows.push_back({m->ID,
                            {std::to_string(100 + (i * 37) % 200), std::to_string(50 + i % 7),
                             std::to_string(300 + (i * 29) % 150), "100", "20"}});
            members.push_back(std::move(m));
        }
        GroupAdd(groups, 1, members, rows);
        BattlePrepare(groups);
    }
};

// Counts the events of one type that reach an object.
struct EventCount : QObject {
    QEvent::Type type;
    int count = 0;
    // The filter is installed on the watched object as soon as the counter is built.
    EventCount(QObject* watched, QEvent::Type t) : type(t) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == type ? 1 : 0;
        // Returning false lets every event go on to the watched object, so counting changes
        // nothing.
        return false;
    }
};

// The texts a chart shows once laid out (titles, axis labels, legend), as drawn.
QStringList DrawnTexts(QChartView& view) {
    // Grabbing forces a layout, so the text items hold what would be drawn and not what was set
    // before layout.
    view.grab(); // lays the chart out at the view's size
    QStringList texts;
    // Only visible text items count, so a hidden title or label is not reported as shown.
    for (const QGraphicsItem* item : view.scene()->items()) {
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            text && text->isVisible())
            texts.append(text->toPlainText());
    }
    return texts;
}

template <typename T> T* Child(QWidget& w, const char* name) {
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    // A missing child stops the whole run at once instead of leading to a null dereference later.
    if (!child)
        qFatal("no child %s", name);
    return child;
}

} // namespace

class TestTournamentDialog : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    vdtest::ScriptedDialogs dialogs_;

    // The settings file lies in the shared temporary folder, and init deletes it, so stored values
    // carry over only within one test.
    std::filesystem::path settings() const {
        return dir_.filePath(QStringLiteral("veldramor.ini")).toStdString();
    }
    void set(TournamentDialog& d, int battles, const QString& seed, int threads) {
        Child<QSpinBox>(d, "battlesEdit")->setValue(battles);
        Child<QLineEdit>(d, "seedEdit")->setText(seed);
        Child<QSpinBox>(d, "threadsEdit")->setValue(threads);
    }

private Q_SLOTS:
    void init() {
        QFile::remove(dir_.filePath(QStringLiteral("veldramor.ini")));
        // Clears the recorded messages and any queued save names left by the previous test.
        dialogs_ = vdtest::ScriptedDialogs();
    }

    void runShowsTheCoresTableAndChart() {
        // Runs once without group 2 and once with a single warrior in it.
        for (int groupB : {0, 1}) {
            Roster r({{120, 80, 90}, {300, 150, 60}, {80, 40, 200}}, groupB);
            TournamentDialog d(dialogs_, r.groups, {});
            set(d, 300, QStringLiteral("5"), 2);
            QVERIFY(!Child<QPushButton>(d, "saveTableButton")->isEnabled());
            d.start();
            QTRY_VERIFY_WITH_TIMEOUT(!d.running(), 60000);
            QCOMPARE(d.battlesShown(), 300u);

            // The dialog's wins must equal those of a tournament run directly on the same groups
            // with 300 battles and seed 5, so the table is compared with that tally row by row.
            Tournament core(r.groups, {300, 5, 1});
            core.Start();
            core.Wait();
            const auto rows = TournamentRows(r.groups, core.Tally());
            auto* table = Child<ui::ReportTable>(d, "resultTable");
            QCOMPARE(table->reportModel()->rowCount(), static_cast<int>(rows.size()));
            for (const OutcomeRow& row : rows) {
                // Rows without a warrior carry no ID and are not looked up in the table.
                if (!row.Warrior)
                    continue;
                const QString id = QString::fromStdString(row.Warrior->Member->ID);
                bool found = false;
                for (int i = 0; i < table->reportModel()->rowCount(); ++i) {
                    const QStringList cells = table->reportModel()->rowCells(i);
                    if (cells[TourCol::ID] == id) {
                        found = true;
                        QCOMPARE(cells[TourCol::Wins], QString::number(row.Count));
                    }
                }
                QVERIFY(found);
            }
            // A series of bars (a set per group) and an interval line over each bar.
            auto* chart = Child<QChartView>(d, "chartView")->chart();
            // With groupB 0 the chart holds four series and with groupB 1 it holds six; the bar
            // series is always first.
            QCOMPARE(chart->series().size(), 1 + 3 + 2 * groupB);
            auto* bars = qobject_cast<QHorizontalStackedBarSeries*>(chart->series()[0]);
            QVERIFY(bars);
            // One bar set per group, and the legend appears only when there are two of them.
            QCOMPARE(bars->count(), 1 + groupB);
            QCOMPARE(chart->legend()->isVisible(), groupB > 0);
            QVERIFY(Child<QPushButton>(d, "saveTableButton")->isEnabled());
            // A successful run shows no message box.
            QVERIFY(dialogs_.shown.isEmpty());
        }
    }

    // The chart of a few, some and many warriors: bars by win rate, best at the top, labelled
    // with handle and ID, the interval over each bar, a value axis of round tenths from 0 to
    // 100 %, a card per bar; the saved picture holds every label unshortened and is at least
    // kExportWidth wide, growing with the warriors.
    void chartShowsEveryWarriorReadably() {
        const QString longHandle = QStringLiteral("a handle far longer than any label should be");
        // Five, 33 and 200 warriors test a few, some and many bars; the second warrior always
        // carries the over-long handle.
        for (const int warriors : {5, 33, 200}) {
            QStringList handles;
            for (int i = 0; i < warriors; ++i)
                handles.append(i == 1 ? longHandle : QStringLiteral("Warrior %1").arg(i + 1));
            NamedRoster r(handles);
            TournamentDialog d(dialogs_, r.groups, {});
            d.resize(700, 600);
            d.show();
            set(d, warriors > 100 ? 4 : 40, QStringLiteral("9"), 2);
            d.start();
            QTRY_VERIFY_WITH_TIMEOUT(!d.running(), 120000);

            // The table's rows by rate, as the chart should list them.
            auto* model = Child<ui::ReportTable>(d, "resultTable")->reportModel();
            struct Row {
                QString id, handle, wins;
                double rate, low, high;
            };
            std::vector<Row> rows;
            for (int i = 0; i < model->rowCount(); ++i) {
                const QStringList c = model->rowCells(i);
                // Rows with an empty ID are not warriors, so they are left out of the list
                // compared with the labels.
                if (c[TourCol::ID].isEmpty())
                    continue;
                rows.push_back({c[TourCol::ID], c[TourCol::Handle], c[TourCol::Wins],
                                c[TourCol::Rate].toDouble(), c[TourCol::Low].toDouble(),
                                c[TourCol::High].toDouble()});
            }
            QCOMPARE(static_cast<int>(rows.size()), warriors);
            const QStringList labels = d.chartLabels();
            QCOMPARE(labels.size(), warriors);
            // Starts above the highest possible rate of 100, so the first label always passes the
            // ordering check.
            double previous = 101;
            for (int k = 0; k < warriors; ++k) {
                // The ID is the text after the last '(' minus the closing ')': "Warrior 1
                // (BBB00001)" gives BBB00001, even when a handle holds a '(' of its own.
                const QString id = labels[k].section(QLatin1Char('('), -1).chopped(1);
                const auto row = std::find_if(rows.begin(), rows.end(),
                                              [&](const Row& x) { return x.id == id; });
                QVERIFY2(row != rows.end(), qPrintable(labels[k]));
                // Labels run from the top of the chart, so the rates must never rise from one
                // label to the next.
                QVERIFY(row->rate <= previous);
                previous = row->rate;
                if (row->handle == longHandle) {
                    // Only the long handle is cut with an ellipsis (U+2026) in the on-screen
                    // label; every other label is "handle (ID)" in full.
                    QVERIFY(labels[k].contains(QChar(0x2026)));
                    QVERIFY(labels[k].size() < longHandle.size());
                } else {
                    QCOMPARE(labels[k], QStringLiteral("%1 (%2)").arg(row->handle, row->id));
                }
                // The card: handle, ID, wins of battles, the interval.
                const QString tip = d.barToolTip(k);
                QVERIFY2(tip.contains(row->handle) && tip.contains(row->id), qPrintable(tip));
                // The card gives the wins against the number of battles run, and the interval with
                // two decimals.
                QVERIFY2(tip.contains(
                             QStringLiteral("%1 勝 / %2 戦").arg(row->wins).arg(d.battlesShown())),
                         qPrintable(tip));
                QVERIFY2(tip.contains(QStringLiteral("%1 % ～ %2 %")
                                          .arg(row->low, 0, 'f', 2)
                                          .arg(row->high, 0, 'f', 2)),
                         qPrintable(tip));
            }

            auto* view = Child<QChartView>(d, "chartView");
            QChart* chart = view->chart();
            auto* bars = qobject_cast<QHorizontalStackedBarSeries*>(chart->series()[0]);
            // The category axis counts from the bottom: the best bar is its last category.
            auto* names = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
            QVERIFY(names);
            // The categories are listed from the bottom up, so reversing them must give the labels
            // in their top-down order.
            QStringList fromTop = names->categories();
            std::reverse(fromTop.begin(), fromTop.end());
            QCOMPARE(fromTop, labels);
            auto* rates = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
            QVERIFY(rates);
            QCOMPARE(rates->min(), 0.0);
            QCOMPARE(rates->max(), 100.0);
            // The interval of the top bar: from its lower to its upper bound.
            auto* top = qobject_cast<QLineSeries*>(chart->series().constLast());
            QVERIFY(top);
            const Row& best = *std::find_if(rows.begin(), rows.end(), [&](const Row& x) {
                return labels[0].endsWith(QStringLiteral("(%1)").arg(x.id));
            });
            // Points 0 and 3 of the line lie at the lower and upper bound, and point 3 sits at the
            // top category's index: with 5 warriors, y is 4.
            QCOMPARE(QString::number(top->at(0).x(), 'f', 2), QString::number(best.low, 'f', 2));
            QCOMPARE(QString::number(top->at(3).x(), 'f', 2), QString::number(best.high, 'f', 2));
            QCOMPARE(top->at(3).y(), static_cast<double>(warriors - 1));

            // Hovering over a bar shows its card, which stays while the pointer rests there.
            Q_EMIT bars->hovered(true, warriors - 1, bars->barSets()[0]);
            QTRY_COMPARE(QToolTip::text(), d.barToolTip(0));
            // (The scene has no tooltips of its own: its help event would hide the card.)
            EventCount sceneHelp(view->scene(), QEvent::GraphicsSceneHelp);
            const QPoint at = view->viewport()->rect().center();
            QHelpEvent rest(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(view->viewport(), &rest);
            QCOMPARE(sceneHelp.count, 0);
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), d.barToolTip(0));
            Q_EMIT bars->hovered(false, warriors - 1, bars->barSets()[0]);
            // Leaving the bar hides the card.
            QTRY_VERIFY(!QToolTip::isVisible());

            // On the screen and in the picture: the tenths as labels, every bar's label whole.
            QStringList tenths;
            // The eleven axis labels 0%, 10%, up to 100%.
            for (int p = 0; p <= 100; p += 10)
                tenths.append(QStringLiteral("%1%").arg(p));
            const QStringList shown = DrawnTexts(*view);
            for (const QString& label : labels + tenths)
                QVERIFY2(shown.contains(label), qPrintable(label));
            const std::unique_ptr<QChartView> exported = d.exportChart();
            QVERIFY(exported->width() >= TournamentDialog::kExportWidth);
            // The export is at least one font line high for each warrior, so 200 bars need at
            // least 200 line heights.
            QVERIFY(exported->height() >= warriors * exported->fontMetrics().height());
            const QStringList drawn = DrawnTexts(*exported);
            for (const QString& label : labels + tenths)
                QVERIFY2(drawn.contains(label), qPrintable(label));
            // Nothing in the exported chart may be drawn shortened, whether with "..." or with an
            // ellipsis.
            for (const QString& text : drawn)
                QVERIFY2(!text.endsWith(QStringLiteral("...")) && !text.endsWith(QChar(0x2026)),
                         qPrintable(text));

            // The saved picture is that chart.
            const QString png = dir_.filePath(QStringLiteral("chart%1.png").arg(warriors));
            // Each save dialog takes the next queued name, so this name is the one the next save
            // uses.
            dialogs_.saveNames = {png};
            QVERIFY(d.saveChart());
            const QImage image(png);
            // The PNG has exactly the size of the exported chart view.
            QCOMPARE(image.size(), exported->grab().size());
            const QString svg = dir_.filePath(QStringLiteral("chart%1.svg").arg(warriors));
            dialogs_.saveNames = {svg};
            QVERIFY(d.saveChart());
            QFile svgFile(svg);
            QVERIFY(svgFile.open(QIODevice::ReadOnly));
            const QByteArray drawing = svgFile.readAll();
            // The SVG's viewBox uses the exported chart's width and height.
            QVERIFY(drawing.contains(QStringLiteral("viewBox=\"0 0 %1 %2\"")
                                         .arg(exported->width())
                                         .arg(exported->height())
                                         .toUtf8()));
            for (const QString& label : labels) {
                // Only labels without an ellipsis are looked for as text in the SVG.
                if (!label.contains(QChar(0x2026)))
                    QVERIFY2(drawing.contains(label.toUtf8()), qPrintable(label));
            }
        }
    }

    void badSeedsAreRefused() {
        Roster r({{100, 100, 100}, {100, 100, 100}}, 0);
        // Each entry must be refused: letters, a minus sign, an explicit plus sign, 2^64 (one past
        // the largest 64-bit unsigned value) and two numbers.
        for (const char* seed : {"abc", "-1", "+1", "18446744073709551616", "1 2"}) {
            TournamentDialog d(dialogs_, r.groups, {});
            set(d, 10, QString::fromLatin1(seed), 1);
            dialogs_.shown.clear();
            d.start();
            QVERIFY2(!d.running(), seed);
            // Exactly one error box per refused seed, and no run starts.
            QCOMPARE(dialogs_.shown.size(), 1);
            QVERIFY(dialogs_.shown[0].startsWith(QStringLiteral("error:シードは")));
        }
    }

    void abortAndCloseStopTheWorkers() {
        // Nobody can deal damage: the battles would run for a very long time.
        Roster r({{100, 100, 0}, {100, 100, 0}}, 0);
        {
            TournamentDialog d(dialogs_, r.groups, {});
            set(d, 1000000, QStringLiteral("1"), 2);
            d.start();
            QVERIFY(d.running());
            // Start stays disabled while the workers run and is enabled again once they stop.
            QVERIFY(!Child<QPushButton>(d, "startButton")->isEnabled());
            Child<QPushButton>(d, "abortButton")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!d.running(), 60000);
            // The status line reports the abort.
            QVERIFY(Child<QLabel>(d, "statusLabel")->text().contains(QStringLiteral("中止")));
            QVERIFY(Child<QPushButton>(d, "startButton")->isEnabled());
        }
        {
            TournamentDialog d(dialogs_, r.groups, {});
            set(d, 1000000, QStringLiteral("1"), 2);
            d.show();
            d.start();
            QVERIFY(d.running());
            // Closing returns with the workers joined.
            d.reject();
            // Checked without waiting: reject returns only after the workers have been joined.
            QVERIFY(!d.running());
            QVERIFY(!d.isVisible());
        }
    }

    void tableAndChartAreSaved() {
        Roster r({{120, 80, 90}, {300, 150, 60}}, 0);
        TournamentDialog d(dialogs_, r.groups, {});
        d.resize(700, 600);
        set(d, 50, QStringLiteral("3"), 1);
        d.start();
        QTRY_VERIFY_WITH_TIMEOUT(!d.running(), 60000);

        const QString csv = dir_.filePath(QStringLiteral("t.csv"));
        const QString png = dir_.filePath(QStringLiteral("t.png"));
        // The upper-case suffix must still choose SVG.
        const QString svg = dir_.filePath(QStringLiteral("t.SVG"));
        // The names are used in order: the table, the PNG and the SVG, then two paths inside a
        // folder that does not exist, so those writes fail.
        dialogs_.saveNames = {csv, png, svg, dir_.filePath(QStringLiteral("none/t.csv")),
                              dir_.filePath(QStringLiteral("none/t"))};
        QVERIFY(d.saveTable());
        QVERIFY(d.saveChart());
        QVERIFY(d.saveChart());
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(c.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 1 + 2 + 2 + 1); // captions, warriors, ties, unended, end
        // The first line holds the column captions.
        QVERIFY(lines[0].startsWith(QStringLiteral("区分,ID,ハンドル,WIN,勝率%")));
        QFile p(png);
        QVERIFY(p.open(QIODevice::ReadOnly));
        // A PNG file starts with its fixed signature bytes.
        QVERIFY(p.readAll().startsWith("\x89PNG"));
        QFile s(svg);
        QVERIFY(s.open(QIODevice::ReadOnly));
        QVERIFY(s.readAll().contains("<svg"));
        // A file that cannot be written: an error box, nothing else.
        dialogs_.shown.clear();
        QVERIFY(!d.saveTable());
        // The save prompt with its default file name comes first, then a single error.
        QCOMPARE(dialogs_.shown.size(), 2);
        QCOMPARE(dialogs_.shown[0], QStringLiteral("save:tournament.csv"));
        QVERIFY(dialogs_.shown[1].startsWith(QStringLiteral("error:")));
        // The same for the chart; a name without a suffix is saved as a PNG.
        dialogs_.shown.clear();
        QVERIFY(!d.saveChart());
        QCOMPARE(dialogs_.shown.size(), 2);
        QCOMPARE(dialogs_.shown[0], QStringLiteral("save:tournament.png"));
        QVERIFY(dialogs_.shown[1].startsWith(QStringLiteral("error:")));
        // The suffix-less name gets ".png" appended before the write is tried.
        QVERIFY(dialogs_.shown[1].contains(QStringLiteral("none/t.png")));
    }

    void lastValuesAndSizeAreKept() {
        Roster r({{100, 100, 100}, {100, 100, 100}}, 0);
        {
            // Closing the dialog writes its values and size to the settings file, and the next
            // dialog reads them back.
            TournamentDialog d(dialogs_, r.groups, settings());
            set(d, 777, QStringLiteral("42"), 3);
            d.resize(640, 500);
            d.reject();
        }
        TournamentDialog d(dialogs_, r.groups, settings());
        QCOMPARE(Child<QSpinBox>(d, "battlesEdit")->value(), 777);
        QCOMPARE(Child<QLineEdit>(d, "seedEdit")->text(), QStringLiteral("42"));
        QCOMPARE(Child<QSpinBox>(d, "threadsEdit")->value(), 3);
        QCOMPARE(d.size(), QSize(640, 500));
    }

    void analysisMenuComesLast() {
        ui::MainWindowOptions options;
        ui::MainWindow w(dialogs_, options);
        // After the described items (ファイル, 検索, バージョン情報), which keep their order.
        QStringList names;
        for (const QAction* item : w.menuBar()->actions())
            names.append(item->menu() ? item->menu()->objectName() : item->objectName());
        QCOMPARE(w.analysisMenu()->objectName(), QStringLiteral("analysisMenu"));
        // The first four entries are fixed, with the analysis menu last among them and appearing
        // only once.
        QCOMPARE(names.mid(0, 4),
                 QStringList({QStringLiteral("fileMenu"), QStringLiteral("findAction"),
                              QStringLiteral("aboutAction"), QStringLiteral("analysisMenu")}));
        QCOMPARE(names.count(QStringLiteral("analysisMenu")), 1);
        QAction* tournament =
            w.analysisMenu()->findChild<QAction*>(QStringLiteral("tournamentAction"));
        QVERIFY(tournament);
        QVERIFY(w.analysisMenu()->actions().contains(tournament));
        // Without warriors: the battle's message.
        tournament->trigger();
        QCOMPARE(dialogs_.shown, QStringList{QStringLiteral("error:戦士を選択して下さい。")});
    }
};

QTEST_MAIN(TestTournamentDialog)
#include "test_ui_tournament.moc"

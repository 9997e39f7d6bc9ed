// The tournament dialog: a run on the worker threads gives the core's table; bad seeds; Abort and
// closing during a run stop and join the workers; saving the table and the chart; its settings;
// the 分析 menu after the main window's own.
#include "MainWindow.h"
#include "TournamentDialog.h"
#include "UiTestSupport.h"
#include "app/TournamentTable.h"
#include "settings/Profile.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QChartView>

#include <memory>

using namespace veldramor;
using veldramor::ui::TournamentDialog;

namespace {

// Members AAA00001.. with the given parameters (life force, armament, destructive power).
struct Roster {
    MemberList members;
    BattleGroups groups;
    Roster(const std::vector<std::array<int, 3>>& params, int groupB) {
        for (size_t i = 0; i < params.size(); ++i) {
            auto m = std::make_unique<Member>();
            m->ID = "AAA0000" + std::to_string(i + 1);
            m->Handle = "W" + std::to_string(i + 1);
            members.push_back(std::move(m));
        }
        groups.GroupMode = groupB > 0;
        for (size_t i = 0; i < params.size(); ++i) {
            const auto& p = params[i];
            WarriorRow row{
                members[i]->ID,
                {std::to_string(p[0]), std::to_string(p[1]), std::to_string(p[2]), "100", "20"}};
            GroupAdd(groups, static_cast<int>(i) < static_cast<int>(params.size()) - groupB ? 1 : 2,
                     members, {row});
        }
        BattlePrepare(groups);
    }
};

template <typename T> T* Child(QWidget& w, const char* name) {
    T* child = w.findChild<T*>(QString::fromLatin1(name));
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
        dialogs_ = vdtest::ScriptedDialogs();
    }

    void runShowsTheCoresTableAndChart() {
        for (int groupB : {0, 1}) {
            Roster r({{120, 80, 90}, {300, 150, 60}, {80, 40, 200}}, groupB);
            TournamentDialog d(dialogs_, r.groups, {});
            set(d, 300, QStringLiteral("5"), 2);
            QVERIFY(!Child<QPushButton>(d, "saveTableButton")->isEnabled());
            d.start();
            QTRY_VERIFY_WITH_TIMEOUT(!d.running(), 60000);
            QCOMPARE(d.battlesShown(), 300u);

            Tournament core(r.groups, {300, 5, 1});
            core.Start();
            core.Wait();
            const auto rows = TournamentRows(r.groups, core.Tally());
            auto* table = Child<ui::ReportTable>(d, "resultTable");
            QCOMPARE(table->reportModel()->rowCount(), static_cast<int>(rows.size()));
            for (const OutcomeRow& row : rows) {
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
            // A bar set of the warriors (and groups), an interval line over each bar.
            auto* chart = Child<QChartView>(d, "chartView")->chart();
            QCOMPARE(chart->series().size(), 1 + 3 + 2 * groupB);
            QVERIFY(Child<QPushButton>(d, "saveTableButton")->isEnabled());
            QVERIFY(dialogs_.shown.isEmpty());
        }
    }

    void badSeedsAreRefused() {
        Roster r({{100, 100, 100}, {100, 100, 100}}, 0);
        for (const char* seed : {"abc", "-1", "+1", "18446744073709551616", "1 2"}) {
            TournamentDialog d(dialogs_, r.groups, {});
            set(d, 10, QString::fromLatin1(seed), 1);
            dialogs_.shown.clear();
            d.start();
            QVERIFY2(!d.running(), seed);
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
            QVERIFY(!Child<QPushButton>(d, "startButton")->isEnabled());
            Child<QPushButton>(d, "abortButton")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!d.running(), 60000);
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
        const QString svg = dir_.filePath(QStringLiteral("t.SVG"));
        dialogs_.saveNames = {csv, png, svg, dir_.filePath(QStringLiteral("none/t.csv")),
                              dir_.filePath(QStringLiteral("none/t"))};
        QVERIFY(d.saveTable());
        QVERIFY(d.saveChart());
        QVERIFY(d.saveChart());
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(c.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 1 + 2 + 2 + 1); // captions, warriors, ties, unended, end
        QVERIFY(lines[0].startsWith(QStringLiteral("区分,ID,ハンドル,WIN,勝率%")));
        QFile p(png);
        QVERIFY(p.open(QIODevice::ReadOnly));
        QVERIFY(p.readAll().startsWith("\x89PNG"));
        QFile s(svg);
        QVERIFY(s.open(QIODevice::ReadOnly));
        QVERIFY(s.readAll().contains("<svg"));
        // A file that cannot be written: an error box, nothing else.
        dialogs_.shown.clear();
        QVERIFY(!d.saveTable());
        QCOMPARE(dialogs_.shown.size(), 2);
        QCOMPARE(dialogs_.shown[0], QStringLiteral("save:tournament.csv"));
        QVERIFY(dialogs_.shown[1].startsWith(QStringLiteral("error:")));
        // The same for the chart; a name without a suffix is saved as a PNG.
        dialogs_.shown.clear();
        QVERIFY(!d.saveChart());
        QCOMPARE(dialogs_.shown.size(), 2);
        QCOMPARE(dialogs_.shown[0], QStringLiteral("save:tournament.png"));
        QVERIFY(dialogs_.shown[1].startsWith(QStringLiteral("error:")));
        QVERIFY(dialogs_.shown[1].contains(QStringLiteral("none/t.png")));
    }

    void lastValuesAndSizeAreKept() {
        Roster r({{100, 100, 100}, {100, 100, 100}}, 0);
        {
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

// Numbers the windows write and read back under a locale whose decimal separator is a comma
// and under "C": warrior-table cells, the group Add that reads them, the warrior-table order,
// the battle table's EnergyLevel order and the coefficients shown with the user's separator.
#include "BattleWindow.h"
#include "CoefficientsDialog.h"
#include "MainWindow.h"
#include "UiText.h"
#include "battle/CellValue.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "UiTestSupport.h"

#include <clocale>
#include <memory>
#include <random>

using vdtest::Article;
using veldramor::ui::BattleWindow;
using veldramor::ui::MainWindow;

namespace {

// Eight members with varied statistics; long articles give large parameters.
std::vector<Article> Log() {
    std::vector<Article> out;
    const char* ids[] = {"AAA00001", "BBB00002", "CCC00003", "DDD00004",
                         "EEE00005", "FFF00006", "GGG00007", "HHH00008"};
    int number = 1;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 8; ++i) {
            const int comment = number > 8 ? number - 1 - (number * 5) % 7 : 0;
            out.push_back({number, ids[i], QStringLiteral("戦士%1").arg(i + 1), comment,
                           1 + (i * 7 + round * 3) % 11});
            ++number;
        }
    }
    // AAA00001 comments twice on BBB00002 and once on CCC00003: unequal shares.
    for (int target : {2, 2, 3})
        out.push_back({number++, "AAA00001", QStringLiteral("戦士1"), target, 1 + target});
    return out;
}

class RandomSeeded final : public veldramor::IRandomSource {
public:
    std::mt19937_64 engine{7};
    double Random() override { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }
    int32_t RandomInt(int32_t n) override { return veldramor::UniformToInt(Random(), n); }
};

QList<long double> Values(veldramor::ui::ReportTable* t, int column) {
    QList<long double> out;
    for (int r = 0; r < t->reportModel()->rowCount(); ++r) {
        const QByteArray cell = t->reportModel()->cell(r, column).toLatin1();
        out.append(veldramor::CellValue(std::string_view(cell.constData(), cell.size())));
    }
    return out;
}

} // namespace

class TestLocale : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;

private Q_SLOTS:
    void numbersReadBack_data() {
        QTest::addColumn<QString>("cLocale");
        QTest::addColumn<QString>("qtLocale");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("C") << QStringLiteral("C.UTF-8") << QStringLiteral("C") << QChar(u'.');
        QTest::newRow("comma") << QStringLiteral("de_DE.UTF-8") << QStringLiteral("de_DE")
                               << QChar(u',');
    }

    void numbersReadBack() {
        QFETCH(QString, cLocale);
        QFETCH(QString, qtLocale);
        QFETCH(QChar, separator);
        // Both halves of a locale: the C library's formatting and Qt's default.
        QVERIFY2(std::setlocale(LC_ALL, cLocale.toLatin1().constData()),
                 "locale missing: run scripts/deps.sh");
        QLocale::setDefault(QLocale(qtLocale));
        QCOMPARE(QLocale().decimalPoint(), QString(separator));

        const QString log = dir_.filePath(QStringLiteral("forum.log"));
        QVERIFY(vdtest::WriteFile(log, vdtest::MakeLog(Log())));
        vdtest::ScriptedDialogs dialogs;
        veldramor::ui::MainWindowOptions options;
        options.settingsFile =
            veldramor::ui::ToLocalPath(dir_.filePath(QStringLiteral("veldramor.ini")));
        MainWindow main(dialogs, options);
        dialogs.openNames.push_back(log);
        main.selectLog();
        auto* table = main.warriorTable();
        const int rows = table->reportModel()->rowCount();
        QCOMPARE(rows, 8);

        // Parameter cells: plain whole numbers.
        const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
        for (int r = 0; r < rows; ++r)
            for (int c = 2; c <= 6; ++c)
                QVERIFY2(whole.match(table->reportModel()->cell(r, c)).hasMatch(),
                         qPrintable(table->reportModel()->cell(r, c)));

        // Warrior-table order: the number columns descend with direction 1.
        bool varied = false;
        for (int c = 2; c <= 6; ++c) {
            table->clickColumn(c);
            if (table->sortDirection() != 1)
                table->clickColumn(c);
            const QList<long double> v = Values(table, c);
            QVERIFY(std::is_sorted(v.rbegin(), v.rend()));
            varied = varied || v.first() > v.last();
        }
        QVERIFY(varied);

        // Add reads every selected row back.
        table->selectAll();
        main.addToGroup(1);
        QCOMPARE(main.groups().A().size(), size_t{8});
        veldramor::BattlePrepare(main.groups());

        // A battle, then the EnergyLevel column sorted both ways.
        RandomSeeded random;
        veldramor::ui::BattleFieldOptions battleOptions;
        BattleWindow battle(dialogs, main.groups(), random, battleOptions);
        battle.show();
        battle.setEventInterval(0);
        battle.startBattle();
        auto* upper = battle.upperTable();
        QVERIFY(upper->reportModel()->cell(0, 2).contains(QLatin1Char('.')));
        battle.sortByColumn(2);
        if (battle.sortDirection() != 1)
            battle.sortByColumn(2);
        QList<long double> energy = Values(upper, 2);
        QVERIFY(std::is_sorted(energy.begin(), energy.end()));
        QVERIFY(energy.first() < energy.last());
        battle.sortByColumn(2);
        energy = Values(upper, 2);
        QVERIFY(std::is_sorted(energy.rbegin(), energy.rend()));

        // The coefficients dialog shows the user's separator and sorts by what it shows.
        const veldramor::Member* commenter = main.members().front().get(); // AAA00001
        QVERIFY(commenter->SayList.size() >= 2);
        veldramor::ui::CoefficientsDialog coefficients(dialogs, main.members(), {});
        coefficients.setSubject(commenter, &commenter->SayList);
        coefficients.show();
        auto* coefTable = coefficients.table();
        QCOMPARE(coefTable->reportModel()->rowCount(), static_cast<int>(commenter->SayList.size()));
        QVERIFY(coefTable->reportModel()->cell(0, 2).contains(separator));
        for (int c : {2, 3}) {
            coefTable->clickColumn(c);
            if (coefTable->sortDirection() != 1)
                coefTable->clickColumn(c);
            QList<double> shown;
            for (int r = 0; r < coefTable->reportModel()->rowCount(); ++r) {
                bool ok = false;
                shown.append(QLocale().toDouble(coefTable->reportModel()->cell(r, c), &ok));
                QVERIFY(ok);
            }
            QVERIFY(std::is_sorted(shown.rbegin(), shown.rend()));
            QVERIFY(shown.first() > shown.last());
        }
    }

    void cleanupTestCase() {
        std::setlocale(LC_ALL, "C.UTF-8");
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(TestLocale)
#include "test_ui_locale.moc"

// The windows as the application wires them at start-up: a right press in the warrior table
// opens the coefficients dialog for that member, and 戦闘開始 opens the battle window over the
// prepared roster.
#include "ApplicationWindows.h"
#include "ReportTable.h"
#include "UiText.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "SjisText.h"

using veldramor::ui::ApplicationWindows;

namespace {

// No dialog is expected here; every question is answered No and every dialog cancelled.
class NoDialogs : public veldramor::ui::Dialogs {
public:
    Answer askYesNo(QWidget*, const QString&) override { return Answer::No; }
    void information(QWidget*, const QString&) override {}
    void error(QWidget*, const QString&) override {}
    std::optional<QString> openFileName(QWidget*,
                                        const veldramor::ui::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFileName(QWidget*,
                                        const veldramor::ui::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QString> inputText(QWidget*, const QString&, const QString&, const QString&,
                                     int) override {
        return std::nullopt;
    }
};

} // namespace

// QTest runs each private slot as a test; dir_ holds the log and settings files, and QTemporaryDir
// removes it when the object goes.
class TestApplicationWindows : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    NoDialogs dialogs_;

    // A linear search of column 0; -1 when no row holds the ID.
    static int RowOf(veldramor::ui::ReportTable* table, const QString& id) {
        for (int r = 0; r < table->reportModel()->rowCount(); ++r) {
            if (table->reportModel()->cell(r, 0) == id)
                return r;
        }
        return -1;
    }

private Q_SLOTS:
    void rightPressAndBattleStartOpenTheirWindows() {
        const QString log = dir_.filePath(QStringLiteral("forum.log"));
        // The log is WorkedExampleLog, written through ToLocalPath into the temporary directory.
        vdtest::WriteFile(veldramor::ui::ToLocalPath(log), vdtest::WorkedExampleLog());
        veldramor::ui::MainWindowOptions options;
        // The settings file also lies in the temporary directory.
        options.settingsFile = veldramor::ui::ToLocalPath(dir_.filePath(QStringLiteral("v.ini")));
        ApplicationWindows windows(dialogs_, options);
        auto& main = windows.mainWindow();
        main.show();
        QVERIFY(main.loadLog(log));

        // Right press on member B's row: the dialog shows B's shares over the whole log.
        auto* table = main.warriorTable();
        const int row = RowOf(table, QStringLiteral("BBB00002"));
        QVERIFY(row >= 0);
        table->selectOnly(row);
        QString caption;
        QStringList rows;
        // The right press opens the dialog modally, so the press does not return until it closes;
        // this timer fires inside the dialog's event loop, reads its title and rows and accepts
        // it. If another modal widget is active it does nothing, caption stays empty and the
        // comparison below fails.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = QApplication::activeModalWidget();
            if (dialog != &windows.coefficientsDialog())
                return;
            caption = dialog->windowTitle();
            auto* model = windows.coefficientsDialog().table()->reportModel();
            for (int r = 0; r < model->rowCount(); ++r)
                rows.append(model->rowCells(r).join(QLatin1Char('|')));
            windows.coefficientsDialog().accept();
        });
        // The press lands on the centre of the row's column 1 cell.
        const QPoint at = table->visualRect(table->model()->index(row, 1)).center();
        QTest::mousePress(table->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, at);
        QCOMPARE(caption, QString::fromUtf8("BBB00002 : ぶらぼー  個別戦闘能力補正係数"));
        // Each expected row is the ID, the handle and two numbers joined with '|'.
        QCOMPARE(rows, (QStringList{QString::fromUtf8("AAA00001|あるふぁ|5000.00|6000.00"),
                                    QString::fromUtf8("CCC00003|ちゃーりー|5000.00|4000.00")}));

        // Two warriors in group A, then 戦闘開始: the battle window shows them.
        table->clearSelection();
        // Select plus Rows adds each whole row without dropping the one selected before.
        for (const QString& id : {QStringLiteral("AAA00001"), QStringLiteral("CCC00003")})
            table->selectionModel()->select(table->model()->index(RowOf(table, id), 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
        main.addToGroup(1);
        int battleRows = -1;
        // Same pattern as above: the timer runs inside the battle window's modal loop, counts the
        // rows of upperTable and closes it.
        QTimer::singleShot(0, this, [&] {
            if (QApplication::activeModalWidget() != &windows.battleWindow())
                return;
            battleRows = windows.battleWindow()
                             .findChild<veldramor::ui::ReportTable*>(QStringLiteral("upperTable"))
                             ->reportModel()
                             ->rowCount();
            windows.battleWindow().close();
        });
        main.startBattle();
        // battleRows stays -1 if the timer never saw the battle window.
        QCOMPARE(battleRows, 2);
        QVERIFY(!windows.battleWindow().isVisible());
    }

    // Start-up reads the settings file once for all the windows, and not at all when it is
    // handed the file as loaded already; every window takes its values from that one read.
    void startUpReadsTheSettingsFileOnce() {
        // Three of these values are checked: the main window's Lv1ColWidth0 as statistics column 0
        // (77), its Lv2ColWidth1 as warrior column 1 (133), and the coefficients dialog's
        // Lv1ColWidth1 as its column 1 (144).
        const QString ini = dir_.filePath(QStringLiteral("once.ini"));
        vdtest::WriteFile(veldramor::ui::ToLocalPath(ini),
                          "[TVeldramorMainFm]\nLv1ColWidth0=77\nLv2ColWidth1=133\n"
                          "[RecentFiles]\nFile1=/tmp/a.log\n"
                          "[TBattleFieldFm]\nLv1ColWidth2=55\n"
                          "[TIndividualPrmDspDlg]\nLv1ColWidth1=144\n"
                          "[Import]\nStrict=1\n");
        veldramor::ui::MainWindowOptions options;
        options.settingsFile = veldramor::ui::ToLocalPath(ini);
        const auto check = [](ApplicationWindows& windows) {
            QCOMPARE(windows.mainWindow().statisticsTable()->columnWidth(0), 77);
            QCOMPARE(windows.mainWindow().warriorTable()->columnWidth(1), 133);
            QCOMPARE(windows.coefficientsDialog().table()->columnWidth(1), 144);
        };
        {
            // LoadCount is a running total, so the test compares the difference across
            // construction.
            const std::uint64_t before = veldramor::ProfileDocument::LoadCount();
            ApplicationWindows windows(dialogs_, options);
            QCOMPARE(veldramor::ProfileDocument::LoadCount() - before, std::uint64_t{1});
            check(windows);
        }
        // Loaded once here and handed to the three-argument constructor, which must not load again
        // yet give every window the same widths.
        const veldramor::ProfileDocument settings =
            veldramor::ProfileDocument::Load(options.settingsFile);
        const std::uint64_t before = veldramor::ProfileDocument::LoadCount();
        ApplicationWindows windows(dialogs_, options, settings);
        QCOMPARE(veldramor::ProfileDocument::LoadCount(), before);
        check(windows);
    }
};

// QTEST_MAIN creates the QApplication and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestApplicationWindows)
#include "test_ui_app_windows.moc"

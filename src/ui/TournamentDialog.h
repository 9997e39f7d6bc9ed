// The tournament dialog: many battles of the current groups on worker threads, with a progress
// bar and Abort, then the results table and a bar chart of the win rates with their intervals;
// both can be saved. The window only polls the workers' progress, so it stays responsive.
#pragma once

#include "Dialogs.h"
#include "ReportTable.h"
#include "settings/WindowSettings.h"
#include "tournament/Tournament.h"

#include <QDialog>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <vector>

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTimer;

namespace veldramor::ui {

class TournamentDialog : public QDialog {
    Q_OBJECT
public:
    // groups: prepared for a battle, unchanged while the dialog is open. An empty settings file
    // reads and writes nothing.
    TournamentDialog(Dialogs& dialogs, const BattleGroups& groups,
                     std::filesystem::path settingsFile, QWidget* parent = nullptr);
    ~TournamentDialog() override;

    // The buttons.
    void start();
    void abort();
    bool saveTable();
    bool saveChart();

    // Whether worker threads are running.
    bool running() const { return tournament_ != nullptr; }
    // Battles counted in the results shown.
    uint64_t battlesShown() const { return shown_; }

    // The chart of the win rates: one bar per warrior (and per group), the best at the top.
    // Its bars in that order: the label beside the bar and the card shown over it.
    QStringList chartLabels() const;
    QString barToolTip(int bar) const;
    // The chart as it is saved: a view of its own, sized to hold every bar and label readably
    // (at least kExportWidth pixels wide), never shown.
    std::unique_ptr<QChartView> exportChart() const;
    static constexpr int kExportWidth = 1200;

public Q_SLOTS:
    // Closing during a run stops and joins the workers first.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RateBar {
        QString label;
        QString tip;
        int side = 1;       // 1 = A, 2 = B
        bool group = false; // the group's own rate
        double rate = 0;    // per cent, 0 when no battle was counted
        double low = 0;     // the 95 % interval, per cent
        double high = 0;
    };
    // Fills chart with the bars.
    void fillChart(QChart* chart) const;
    // The height the chart needs for its bars and labels in font.
    int chartHeightFor(const QFont& font) const;

    void poll();
    void finishRun();
    void showResults(const TournamentTally& tally);
    void setRunning(bool running);
    void saveSettings();

    Dialogs& dialogs_;
    const BattleGroups& groups_;
    std::filesystem::path settingsFile_;
    TournamentDialogSettings state_;
    std::unique_ptr<Tournament> tournament_;
    uint64_t shown_ = 0;
    std::vector<RateBar> bars_;
    int hoveredBar_ = -1; // the bar under the pointer, in bars_
    bool written_ = false;

    QLabel* rosterLabel_ = nullptr;
    QSpinBox* battlesEdit_ = nullptr;
    QLineEdit* seedEdit_ = nullptr;
    QSpinBox* threadsEdit_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QPushButton* saveTableButton_ = nullptr;
    QPushButton* saveChartButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QSplitter* splitter_ = nullptr;
    ReportTable* resultTable_ = nullptr;
    QScrollArea* chartScroll_ = nullptr;
    QChartView* chartView_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace veldramor::ui

// The tournament dialog: many battles of the current groups on worker threads, with a progress
// bar and Abort, then the results table and a bar chart of the win rates with their intervals;
// both can be saved. The window only polls the workers' progress, so it stays responsive.
#pragma once

#include "Dialogs.h"
#include "ReportTable.h"
#include "settings/WindowSettings.h"
#include "tournament/Tournament.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QChartView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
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

    static int rowCompare(const ReportRow& a, const ReportRow& b, int column);

public Q_SLOTS:
    // Closing during a run stops and joins the workers first.
    void done(int result) override;

private:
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
    QChartView* chartView_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace veldramor::ui

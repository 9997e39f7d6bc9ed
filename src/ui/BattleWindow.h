// The battle window: the two battle tables, the message pane, the buttons and the speed bar. The
// battle engine runs the battles and owns their state; this window shows what it reports through
// the tables (BattleTables.h) and the pane (MessagePane.h), lets window events run between turns,
// and keeps its settings section.
//
// Pacing and responsiveness:
// - The engine asks for events once per turn. The window runs them at the pace of its event
//   pacer (at most every eventInterval() milliseconds, 10 by default; 0 runs them at every
//   turn), always at the first turn of a battle, and at every turn while the battle is paused
//   (waiting for the next event instead of spinning). Pause, Continue and Abort therefore act at
//   the first turn after the click has been seen, within a few milliseconds.
// - The pause before a message (the speed bar, 0 to 1000 ms, read at every pause) is spent in a
//   nested event loop that a timer ends, so the window repaints, and Abort and Close are seen,
//   while it lasts; Abort ends it at once.
// - Message lines are collected and written into the pane in one edit block whenever events run
//   (or a pause begins, or the battle ends), and the pane then follows the newest line. Cell
//   changes and re-sorts are applied at the same moments; a re-sort is skipped when the sort
//   column is not one that the battle changes (ID, handle, the five parameters).
// - Every energy level the engine sets is recorded; the energy chart (グラフ) draws from that
//   record, live while the battle runs. The message pane saves as HTML or text (Ctrl+S, or the
//   pane's context menu).
#pragma once

#include "BattleTables.h"
#include "Dialogs.h"
#include "MessagePane.h"
#include "PacedEvents.h"
#include "app/BattleExport.h"
#include "battle/BattleEngine.h"
#include "settings/WindowSettings.h"

#include <QDialog>
#include <QTextCharFormat>

#include <filesystem>
#include <memory>
#include <string>

class QAction;
class QEventLoop;
class QPushButton;
class QSlider;
class QSplitter;
class QWidget;

namespace veldramor::ui {

class EnergyChartWindow;

// Where the window's time goes during battles, summed since the last reset (for benchmarks).
struct BattleWindowTimings {
    double textSeconds = 0;  // writing collected lines into the pane, in edit blocks
    double cellSeconds = 0;  // applying changed cells to the tables
    double sortSeconds = 0;  // re-sorting the tables
    double eventSeconds = 0; // running window events, painting included
    uint64_t lines = 0;
    uint64_t flushes = 0;      // edit blocks written
    uint64_t sorts = 0;        // re-sorts done
    uint64_t sortsSkipped = 0; // re-sorts asked for while the sort column could not change
    uint64_t eventRuns = 0;
    uint64_t pauses = 0; // pauses before a message taken (the speed bar above 0)
};

struct BattleFieldOptions {
    // The settings file; empty for none (nothing is read or written, fixed defaults apply).
    std::filesystem::path settingsFile;
    // The tick count of the battles; nullptr for the system's.
    IBattleClock* clock = nullptr;
};

class BattleWindow : public QDialog, private IBattleDisplay, private IBattleHost {
    Q_OBJECT
public:
    BattleWindow(Dialogs& dialogs, BattleGroups& groups, IRandomSource& random,
                 BattleFieldOptions options, QWidget* parent = nullptr);
    ~BattleWindow() override;

    // The main window's list font and colour, given to both tables at every showing.
    void setListFont(const QFont& font, const QColor& color);

    // Handlers, as the buttons, the header clicks, the pane's right click and Ctrl+F run them.
    void startBattle();
    void pauseBattle();
    void continueBattle();
    void requestAbort();
    void closeWindow();
    void sortByColumn(int column);
    void findWarrior();
    // グラフ: shows the energy chart (made at the first click), brought up to date.
    void showEnergyChart();
    // Saves the message pane: as text when the chosen name ends in .txt, else as HTML.
    bool saveMessages();
    // A mouse button released over the message pane, at a point of its viewport.
    void messagePaneMouseReleased(Qt::MouseButton button, const QPoint& viewportPos);

    // The restyling walk of a confirmed right click: every line of the kind (1 to 10) gets the
    // chosen style while events keep running (a Japanese line holding the kind's keyword counts
    // as one); Abort stops the walk, and the kind keeps the style only when the walk was not
    // aborted.
    void restyleKind(int kind, const StyledFontChoice& choice);

    // Writes the collected message lines into the pane, applies changed cells and a pending
    // re-sort, and scrolls to the newest line when that was asked for.
    void flushDisplay();

    BattleWindowTimings timings() const;
    void resetTimings();

    int eventInterval() const { return events_.interval(); }
    void setEventInterval(int milliseconds) { events_.setInterval(milliseconds); }

    // State, for the main window, the start-up and tests.
    BattleEngine& engine() { return *engine_; }
    ReportTable* upperTable() const { return tables_->upper(); }
    ReportTable* lowerTable() const { return tables_->lower(); }
    MessagePane* messagePane() const { return pane_; }
    QSlider* speedBar() const { return speedBar_; }
    QPushButton* battleStartButton() const { return startBattleButton_; }
    QPushButton* pauseButton() const { return pauseButton_; }
    QPushButton* continueButton() const { return continueButton_; }
    QPushButton* abortButton() const { return abortButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QPushButton* graphButton() const { return graphButton_; }
    // The energy chart, once グラフ has been pressed.
    EnergyChartWindow* energyChart() const { return energyChart_; }
    // Every energy level set in the current (or last) battle.
    const EnergyTimeline& timeline() const { return timeline_; }
    QSplitter* splitter() const { return splitter_; }
    // Kind 1 to 10.
    const MessageFontStyle& messageFont(int kind) const { return state_.MsgFont[kind - 1]; }
    int32_t messageBackground() const { return state_.MsgBackCol; }
    int sortColumn() const { return tables_->sortColumn(); }
    int sortDirection() const { return tables_->sortDirection(); }
    bool restyling() const { return pane_->walking(); }
    // Inside the pause before a message (the speed bar's wait).
    bool speedPausing() const { return speedLoop_ != nullptr; }
    // The character format a kind's lines are written in.
    QTextCharFormat kindFormat(int kind) const { return pane_->kindFormat(kind); }
    // Search state (it outlives the showings).
    QString searchKey() const { return searchKey_; }
    bool searchUpperFirst() const { return tables_->searchUpperFirst(); }

Q_SIGNALS:
    // A right press left exactly one row of a battle table selected: the coefficients dialog
    // shows the warrior's comment-target list recomputed over the roster.
    void coefficientsRequested(veldramor::Member* member,
                               const veldramor::IndividualSayList* sayList);
    // A pause before a message begins, after the lines so far have been written (timings().pauses
    // counts it already).
    void speedPauseBegun();

public:
    void setVisible(bool visible) override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // IBattleDisplay
    void TablesFilled() override { tables_->fill(); }
    void MessagesCleared() override { pane_->clearLines(); }
    void MessageAdded(std::string_view line, int kind) override { pane_->addLine(line, kind); }
    void ScrollToEnd() override { pane_->requestScroll(); }
    void CellsChanged(int side, int index) override { tables_->cellsChanged(side, index); }
    void ResortRequested() override { tables_->requestResort(); }
    void ButtonsChanged(BattleButtons state) override;
    void EnergyChanged(int side, int index, uint64_t turn, float level) override {
        timeline_.Record(side, index, turn, level);
    }
    // IBattleHost
    void ProcessEvents() override;
    void SpeedPause() override;

    void buildWindow();
    void prepareShowing();
    void writeSettingsOnClose();
    void readSettings();
    void applyState();
    void collectState();
    void runEvents();

    Dialogs& dialogs_;
    BattleGroups& groups_;
    BattleFieldOptions options_;
    std::unique_ptr<IBattleClock> ownClock_;
    std::unique_ptr<BattleEngine> engine_;

    // Settings-backed state: bounds, table height, widths, sort state, speed, background and the
    // ten message styles (index 0 holds kind 1).
    BattleWindowSettings state_;
    QFont listFont_;
    QColor listColor_;
    bool haveListFont_ = false;

    // Event pacing of the battles, and what the window's own events cost.
    PacedEvents events_;
    QEventLoop* speedLoop_ = nullptr;
    double eventSeconds_ = 0;
    uint64_t eventRuns_ = 0;
    uint64_t pauses_ = 0;

    // Closing requested while a battle or a restyling walk runs.
    bool closePending_ = false;
    int closeResult_ = 0;

    QString searchKey_;

    BattleTables* tables_ = nullptr;
    QSplitter* splitter_ = nullptr;
    MessagePane* pane_ = nullptr;
    QWidget* buttonPanel_ = nullptr;
    QPushButton* startBattleButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QSlider* speedBar_ = nullptr;
    void fitToScreen();
    QPushButton* closeButton_ = nullptr;
    QPushButton* graphButton_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* saveMessagesAction_ = nullptr;

    EnergyTimeline timeline_;
    EnergyChartWindow* energyChart_ = nullptr;
};

} // namespace veldramor::ui

// The battle window: the two battle tables, the message pane, the buttons and the speed bar. The
// battle engine runs the battles and owns their state; this window shows what it reports, lets
// window events run between turns, restyles message kinds and keeps its settings section.
//
// Pacing and responsiveness:
// - The engine asks for events once per turn. The window runs them at most every
//   eventInterval() milliseconds (10 by default; 0 runs them at every turn), always at the first
//   turn of a battle, and at every turn while the battle is paused (waiting for the next event
//   instead of spinning). Pause, Continue and Abort therefore act at the first turn after the
//   click has been seen, within a few milliseconds.
// - The pause before a message (the speed bar, 0 to 1000 ms, read at every pause) is spent in a
//   nested event loop that a timer ends, so the window repaints, and Abort and Close are seen,
//   while it lasts; Abort ends it at once.
// - Message lines are collected and written into the pane in one edit block whenever events run
//   (or a pause begins, or the battle ends), and the pane then follows the newest line. Cell
//   changes and re-sorts are applied at the same moments; a re-sort is skipped when the sort
//   column is not one that the battle changes (ID, handle, the five parameters).
#pragma once

#include "Dialogs.h"
#include "ReportTable.h"
#include "battle/BattleEngine.h"
#include "battle/MessageKinds.h"
#include "settings/WindowSettings.h"

#include <QDialog>
#include <QStringDecoder>
#include <QTextCharFormat>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QEventLoop;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSplitter;
class QWidget;

namespace veldramor::ui {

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

class TBattleFieldFm : public QDialog, private IBattleDisplay, private IBattleHost {
    Q_OBJECT
public:
    TBattleFieldFm(Dialogs& dialogs, TGroups& groups, IRandomSource& random,
                   BattleFieldOptions options, QWidget* parent = nullptr);
    ~TBattleFieldFm() override;

    // The main window's list font and colour, given to both tables at every showing.
    void setListFont(const QFont& font, const QColor& color);

    // Handlers, as the buttons, the header clicks, the pane's right click and Ctrl+F run them.
    void BattleStartBtnClick();
    void PauseBtnClick();
    void ContinueBtnClick();
    void AbortBtnClick();
    void CloseBtnClick();
    void ColumnClick(int column);
    void Find1Click();
    // A mouse button released over the message pane, at a point of its viewport.
    void RichEdit1MouseUp(Qt::MouseButton button, const QPoint& viewportPos);

    // The restyling walk of a confirmed right click: every line holding the keyword of the kind
    // (1 to 10) gets the chosen style while events keep running; Abort stops the walk, and the
    // kind keeps the style only when the walk was not aborted.
    void RestyleKind(int kind, const StyledFontChoice& choice);

    // Writes the collected message lines into the pane, applies changed cells and a pending
    // re-sort, and scrolls to the newest line when that was asked for.
    void flushDisplay();

    const BattleWindowTimings& Timings() const { return timings_; }
    void resetTimings() { timings_ = BattleWindowTimings(); }

    int eventInterval() const { return eventIntervalMs_; }
    void setEventInterval(int milliseconds) { eventIntervalMs_ = milliseconds; }

    // State, for the main window, the start-up and tests.
    TBattleEngine& Engine() { return *engine_; }
    ReportTable* UpperTable() const { return listView1_; }
    ReportTable* LowerTable() const { return listView2_; }
    QPlainTextEdit* MessagePane() const { return richEdit1_; }
    QSlider* SpeedBar() const { return btlSpeedTb_; }
    QPushButton* BattleStartButton() const { return battleStartBtn_; }
    QPushButton* PauseButton() const { return pauseBtn_; }
    QPushButton* ContinueButton() const { return continueBtn_; }
    QPushButton* AbortButton() const { return abortBtn_; }
    QPushButton* CloseButton() const { return closeBtn_; }
    QSplitter* Splitter() const { return splitter1_; }
    // Kind 1 to 10.
    const MessageFontStyle& MsgFont(int kind) const { return state_.MsgFont[kind - 1]; }
    int32_t MsgBackCol() const { return state_.MsgBackCol; }
    int SortColumn() const { return state_.SortColumn1; }
    int SortDirection() const { return state_.SortDir1; }
    bool Restyling() const { return walking_; }
    // Inside the pause before a message (the speed bar's wait).
    bool SpeedPausing() const { return speedLoop_ != nullptr; }
    // The character format a kind's lines are written in.
    QTextCharFormat KindFormat(int kind) const;
    // Search state (it outlives the showings).
    QString SearchKey() const { return searchKey_; }
    bool SearchUpperFirst() const { return searchUpperFirst_; }

Q_SIGNALS:
    // A right press left exactly one row of a battle table selected: the coefficients dialog
    // shows the warrior's comment-target list recomputed over the roster.
    void coefficientsRequested(veldramor::TMember* member, const veldramor::TSayList* sayList);
    // A pause before a message begins, after the lines so far have been written (Timings().pauses
    // counts it already).
    void speedPauseBegun();

public:
    void setVisible(bool visible) override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // IBattleDisplay
    void TablesFilled() override;
    void MessagesCleared() override;
    void MessageAdded(std::string_view line, int kind) override;
    void ScrollToEnd() override { scrollPending_ = true; }
    void CellsChanged(int side, int index) override;
    void ResortRequested() override { resortPending_ = true; }
    void ButtonsChanged(TBattleButtons state) override;
    // IBattleHost
    void ProcessEvents() override;
    void SpeedPause() override;

    void buildWindow();
    void FormShow();
    void FormClose();
    void readSettings();
    void applyState();
    void collectState();
    void applyBackground();
    void rebuildFormats();
    void fillTable(int side);
    void applyCells();
    void sortTables();
    void rebuildRowMap(int side);
    void runEvents();
    void tableRightPressed(int side, int row);
    ReportTable* table(int side) const { return side == 1 ? listView1_ : listView2_; }

    Dialogs& dialogs_;
    TGroups& groups_;
    BattleFieldOptions options_;
    std::unique_ptr<IBattleClock> ownClock_;
    std::unique_ptr<TBattleEngine> engine_;

    // Settings-backed state: bounds, table height, widths, sort state, speed, background and the
    // ten message styles (index 0 holds kind 1).
    BattleWindowSettings state_;
    bool applying_ = false;
    QFont listFont_;
    QColor listColor_;
    bool haveListFont_ = false;

    // Message lines: the Shift-JIS bytes of every line of the pane (the restyling walk searches
    // them), with their kinds; lines from flushed_ on are not in the pane yet.
    std::vector<std::string> lineBytes_;
    std::vector<int> lineKinds_;
    size_t flushed_ = 0;
    uint64_t paneGeneration_ = 0;
    QStringDecoder decoder_;
    std::array<QTextCharFormat, kMsgKindCount + 1> formats_; // 0: lines of no kind
    bool scrollPending_ = false;

    // Changed cells and rows: warrior index -> table row, per side.
    std::vector<std::pair<int, int>> dirty_;
    std::vector<char> dirtyFlag_[3];
    std::vector<int> rowOf_[3];
    bool resortPending_ = false;
    bool forceSort_ = false;

    BattleWindowTimings timings_;

    // Event pacing.
    int eventIntervalMs_ = 10;
    unsigned eventCounter_ = 0;
    bool firstTurn_ = false;
    std::chrono::steady_clock::time_point lastEvents_;
    QEventLoop* speedLoop_ = nullptr;

    // Closing requested while a battle or a restyling walk runs.
    bool closePending_ = false;
    int closeResult_ = 0;

    // Restyling walk.
    bool walking_ = false;
    bool restyleAbort_ = false;

    // Search state.
    QString searchKey_;
    int searchPos1_ = 0;
    int searchPos2_ = 0;
    bool searchUpperFirst_ = true;

    ReportTable* listView1_ = nullptr;
    ReportTable* listView2_ = nullptr;
    QWidget* tablesBox_ = nullptr;
    QSplitter* splitter1_ = nullptr;
    QPlainTextEdit* richEdit1_ = nullptr;
    QWidget* panel1_ = nullptr;
    QPushButton* battleStartBtn_ = nullptr;
    QPushButton* pauseBtn_ = nullptr;
    QPushButton* continueBtn_ = nullptr;
    QPushButton* abortBtn_ = nullptr;
    QSlider* btlSpeedTb_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QAction* find1_ = nullptr;
    bool positioned_ = false;
};

// The battle tables' comparison of two rows by a column: IDs and handles by the user's locale,
// the number columns by CellValue (difference rounded to a float), any other column 0.
int BattleRowCompare(const QStringList& a, const QStringList& b, int column);

} // namespace veldramor::ui

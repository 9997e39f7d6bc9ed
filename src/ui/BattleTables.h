// The battle window's two tables: the upper one for group A (all warriors in a free-for-all
// battle), the lower one for group B, shown in group mode only. Rows come from the groups; the
// engine reports which warriors' cells changed and the tables copy those cells when they are
// flushed. One sort state serves both tables, whichever header was clicked; a re-sort after an
// energy change is skipped when the sort column is not one that the battle changes.
#pragma once

#include "ReportTable.h"
#include "battle/Roster.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace veldramor::ui {

// Where the tables' time goes, summed since the last reset (for benchmarks).
struct BattleTablesTimings {
    double cellSeconds = 0;    // applying changed cells
    double sortSeconds = 0;    // re-sorting
    uint64_t sorts = 0;        // re-sorts done
    uint64_t sortsSkipped = 0; // re-sorts asked for while the sort column could not change
};

class BattleTables : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = BattleCol::Count;

    explicit BattleTables(BattleGroups& groups, QWidget* parent = nullptr);

    ReportTable* upper() const { return tables_[0]; }
    ReportTable* lower() const { return tables_[1]; }
    // Side 1 upper, 2 lower.
    ReportTable* table(int side) const { return tables_[side == 1 ? 0 : 1]; }

    // Both tables get the widths (as stored: wider than 10000 pixels is shown at 10000); the
    // upper table's are the ones kept.
    void setColumnWidths(const std::array<int32_t, kColumns>& widths);
    QList<int> columnWidths() const { return upper()->columnWidths(); }
    void setListFont(const QFont& font, const QColor& color);

    // The shared sort state.
    void setSortState(int column, int direction);
    int sortColumn() const { return sortColumn_; }
    int sortDirection() const { return sortDirection_; }
    // A header click: the sort column negates its direction (0 becomes 1), another column
    // becomes the sort column with direction 1; then both tables are sorted.
    void columnClick(int column);

    // Rows from the groups; outside group mode the lower table is emptied and hidden. The next
    // flush sorts.
    void fill();
    // The cells of the warrior at (side, index) changed.
    void cellsChanged(int side, int index);
    // A re-sort is due (an energy changed).
    void requestResort() { resortPending_ = true; }
    // Copies the changed cells and re-sorts when that is due and can change the order.
    void flush();

    // Ctrl+F: the lower table first, then the upper, alternately; the positions and the order
    // carry over from one search to the next.
    void search(const QString& key);
    bool searchUpperFirst() const { return searchUpperFirst_; }

    const BattleTablesTimings& timings() const { return timings_; }
    void resetTimings() { timings_ = BattleTablesTimings(); }

Q_SIGNALS:
    // A right press left exactly one row selected: the coefficients dialog shows the warrior's
    // comment-target list recomputed over the roster.
    void coefficientsRequested(veldramor::Member* member,
                               const veldramor::IndividualSayList* sayList);

private:
    void fillTable(int side);
    void applyCells();
    void sort();
    void rebuildRowMap(int side);
    void rightPressed(int side, int row);

    BattleGroups& groups_;
    std::array<ReportTable*, 2> tables_{};
    int sortColumn_ = 0;
    int sortDirection_ = 1;

    // Changed cells: (side, warrior index), once each; warrior index -> table row, per side.
    std::vector<std::pair<int, int>> dirty_;
    std::vector<char> dirtyFlag_[3];
    std::vector<int> rowOf_[3];
    bool resortPending_ = false;
    bool forceSort_ = false;

    int searchPos1_ = 0;
    int searchPos2_ = 0;
    bool searchUpperFirst_ = true;

    BattleTablesTimings timings_;
};

} // namespace veldramor::ui

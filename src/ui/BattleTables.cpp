/*
 * Builds the two battle tables and keeps them in step with the battle groups. fill rebuilds every
 * row from the groups' battle lists. cellsChanged queues a warrior whose energy, judge and time
 * cells changed, and flush either copies the queued cells or sorts. rowOf_ maps each warrior index
 * to its current row per side and is rebuilt after every sort, because sorting moves rows. Each
 * row's tag holds its warrior index, which is how the map is rebuilt and how a right press finds
 * its warrior. cellsChanged has no effect before fill, since fill sizes the flag vectors.
 */
#include "BattleTables.h"

#include "Language.h"
#include "Stopwatch.h"
#include "UiText.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace veldramor::ui {

namespace {

// Widths in BattleCol order, one per column.
QList<ReportColumn> BattleReportColumns() {
    static constexpr std::array<int, BattleCol::Count> widths = {50, 120, 100, 44, 77,
                                                                 70, 80,  80,  80, 80};
    return ReportColumns(BattleColumns(), widths);
}

// The columns whose cells the battle changes.
bool BattleChangesColumn(int column) {
    // Only these three columns are rewritten by applyCells, so a sort on any other column keeps
    // its order until the next fill; flush uses this to skip re-sorts.
    return column == BattleCol::Energy || column == BattleCol::Judge || column == BattleCol::Time;
}

} // namespace

BattleTables::BattleTables(BattleGroups& groups, QWidget* parent)
    : QWidget(parent), groups_(groups) {
    // Both tables with equal stretch, so in group mode they stay equally high.
    setMinimumHeight(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // side runs 1 and 2, as in table() and the groups' lists; tables_ holds side - 1.
    for (int side = 1; side <= 2; ++side) {
        auto* t = new ReportTable(this);
        t->setObjectName(side == 1 ? QStringLiteral("upperTable") : QStringLiteral("lowerTable"));
        t->setColumns(BattleReportColumns());
        t->setFont(PixelFont(FaceMincho(), 16));
        t->setMinimumHeight(0);
        // One sort state serves both tables.
        disconnect(t->horizontalHeader(), &QHeaderView::sectionClicked, t,
                   &ReportTable::clickColumn);
        // Header clicks go to columnClick instead of the table's own handler, so only the shared
        // state decides the order of both tables.
        connect(t->horizontalHeader(), &QHeaderView::sectionClicked, this,
                &BattleTables::columnClick);
        // side is captured by value, so each table reports its own side along with the pressed
        // row.
        connect(t, &ReportTable::rightPressedOnOne, this,
                [this, side](int row) { rightPressed(side, row); });
        layout->addWidget(t, 1);
        tables_[static_cast<size_t>(side - 1)] = t;
    }
    // Hidden until fill finds group mode on.
    lower()->hide();
}

void BattleTables::setColumnWidths(const std::array<int32_t, kColumns>& widths) {
    for (int i = 0; i < kColumns; ++i) {
        const int width = ColumnWidthWithin(widths[static_cast<size_t>(i)]);
        for (ReportTable* t : tables_)
            t->setColumnWidth(i, width);
    }
}

void BattleTables::setListFont(const QFont& font, const QColor& color) {
    for (ReportTable* t : tables_) {
        t->setFont(font);
        QPalette p = t->palette();
        p.setColor(QPalette::Text, color);
        t->setPalette(p);
    }
}

// Stores the shared state and hands it to both tables; it does not call sort().
void BattleTables::setSortState(int column, int direction) {
    sortColumn_ = column;
    sortDirection_ = direction;
    for (ReportTable* t : tables_)
        t->setSortState(column, direction);
}

void BattleTables::columnClick(int column) {
    // Example: sorted on column 4 with 1, a click on 4 gives -1 and another gives 1; a click on 2
    // then gives column 2 with 1.
    if (column == sortColumn_) {
        sortDirection_ = sortDirection_ == 0 ? 1 : -sortDirection_;
    } else {
        sortColumn_ = column;
        sortDirection_ = 1;
    }
    sort();
}

void BattleTables::fill() {
    fillTable(1);
    if (groups_.GroupMode) {
        fillTable(2);
    } else {
        // Group B takes no part: its table is hidden and empty.
        lower()->reportModel()->clear();
        rowOf_[2].clear();
        dirtyFlag_[2].clear();
    }
    lower()->setVisible(groups_.GroupMode);
    // Queued pairs point into the old lists, so they are dropped; fillTable already zeroed the
    // flags.
    dirty_.clear();
    resortPending_ = true;
    // New rows arrive in list order, so the next flush must sort whatever the sort column is.
    forceSort_ = true;
}

void BattleTables::fillTable(int side) {
    ReportTableModel* model = table(side)->reportModel();
    model->clear();
    const WarriorList& list = groups_.BattleList[static_cast<size_t>(side)];
    // One zeroed entry per warrior; appendRow's return fills the row numbers.
    rowOf_[side].assign(list.size(), 0);
    dirtyFlag_[side].assign(list.size(), 0);
    for (size_t i = 0; i < list.size(); ++i)
        rowOf_[side][i] = model->appendRow(BattleTableRow(*list[i]), static_cast<int>(i));
}

void BattleTables::cellsChanged(int side, int index) {
    // Out-of-range sides or indexes are ignored, as is a warrior already queued: three changes to
    // (1, 5) before a flush give one entry.
    if (side < 1 || side > 2 || index < 0 ||
        static_cast<size_t>(index) >= dirtyFlag_[side].size() || dirtyFlag_[side][index])
        return;
    dirtyFlag_[side][index] = 1;
    dirty_.emplace_back(side, index);
}

void BattleTables::flush() {
    // Sorts when fill forced it, or when a re-sort was asked for and the sort column is Energy,
    // Judge or Time; otherwise it only copies cells and counts the skipped re-sort.
    if (forceSort_ || (resortPending_ && BattleChangesColumn(sortColumn_))) {
        sort();
    } else {
        applyCells();
        timings_.sortsSkipped += resortPending_ ? 1 : 0;
    }
    resortPending_ = false;
}

void BattleTables::applyCells() {
    if (dirty_.empty())
        return;
    const Stopwatch watch(timings_.cellSeconds);
    for (auto [side, index] : dirty_) {
        // Clearing the flag lets the warrior be queued again after this flush.
        dirtyFlag_[side][index] = 0;
        const Warrior& w =
            *groups_.BattleList[static_cast<size_t>(side)][static_cast<size_t>(index)];
        ReportTableModel* model = table(side)->reportModel();
        // The map must be current: a stale one would write these cells into another warrior's row.
        const int row = rowOf_[side][static_cast<size_t>(index)];
        auto set = [&](int column, const std::string& text) {
            const SortKind kind = BattleColumns()[static_cast<size_t>(column)].Sort;
            // The cell's sort value is computed from its text by the column's SortKind.
            model->setCell(row, column, QString::fromLatin1(text), CellSortValue(kind, text));
        };
        set(BattleCol::Energy, w.EnergyCell);
        set(BattleCol::Judge, w.JudgeCell);
        set(BattleCol::Time, w.TimeCell);
    }
    dirty_.clear();
}

void BattleTables::sort() {
    // Queued cells go in first, so the sort sees current values.
    applyCells();
    {
        const Stopwatch watch(timings_.sortSeconds);
        const int sides = groups_.GroupMode ? 2 : 1;
        for (int side = 1; side <= sides; ++side) {
            ReportTable* t = table(side);
            t->setSortState(sortColumn_, sortDirection_);
            t->sortNow();
            // Sorting moved the rows, so the index-to-row map is rebuilt from the row tags.
            rebuildRowMap(side);
        }
    }
    resortPending_ = false;
    forceSort_ = false;
    ++timings_.sorts;
}

void BattleTables::rebuildRowMap(int side) {
    ReportTableModel* model = table(side)->reportModel();
    std::vector<int>& rows = rowOf_[side];
    for (int r = 0; r < model->rowCount(); ++r) {
        const int index = model->rowTag(r).toInt();
        if (index >= 0 && static_cast<size_t>(index) < rows.size())
            rows[static_cast<size_t>(index)] = r;
    }
}

void BattleTables::rightPressed(int side, int row) {
    const WarriorList& list = groups_.BattleList[static_cast<size_t>(side)];
    const int index = table(side)->reportModel()->rowTag(row).toInt();
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    // The warrior is looked up again by its member's ID; a negative result emits nothing.
    const int found = WarriorFind(list, list[static_cast<size_t>(index)]->Member->ID);
    if (found < 0)
        return;
    Warrior& w = *list[static_cast<size_t>(found)];
    Q_EMIT coefficientsRequested(w.Member, &w.SayList);
}

void BattleTables::search(const QString& key) {
    // The order flips at every call; the flag starts true, so the first search tries the lower
    // table first. When ListViewSearch returns false, the other table is searched from its own
    // stored position.
    searchUpperFirst_ = !searchUpperFirst_;
    if (searchUpperFirst_) {
        if (!ListViewSearch(upper(), searchPos1_, key))
            ListViewSearch(lower(), searchPos2_, key);
    } else {
        if (!ListViewSearch(lower(), searchPos2_, key))
            ListViewSearch(upper(), searchPos1_, key);
    }
}

} // namespace veldramor::ui

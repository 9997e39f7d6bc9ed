/*
 * Provides a read-only table model whose rows hold display texts, numeric sort values and a tag,
 * the table view that owns it, and helpers for locale-aware comparison and for searching. Header
 * clicks choose a sort column and direction, and sortRows reorders the rows by a stable
 * permutation that carries persistent indexes along, so the selection follows its rows. Copying,
 * CSV saving and the context menu read rows back through the model. ListViewSearch moves the
 * selection with selectOnly.
 */
#include "ReportTable.h"

#include "Dialogs.h"
#include "ExportFile.h"
#include "UiText.h"
#include "battle/CellValue.h"
#include "text/Csv.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>

#include <algorithm>
#include <numeric>

namespace veldramor::ui {

// Decodes each of the count strings through FromSjis, in order.
QStringList ReportCells(const std::string* cells, size_t count) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i)
        out.append(FromSjis(cells[i]));
    return out;
}

ReportTableModel::ReportTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// A reset rather than column signals, because the column count may change. Rows already held are
// padded to the new count.
void ReportTableModel::setColumns(const QList<ReportColumn>& columns) {
    beginResetModel();
    columns_ = columns;
    for (Row& row : rows_)
        fitRow(row);
    endResetModel();
}

// Pads cells up to the column count but never drops extra cells. values always matches the cell
// count, with added entries set to 0. Example: two cells and four columns give four cells and four
// values.
void ReportTableModel::fitRow(Row& row) const {
    while (row.cells.size() < columns_.size())
        row.cells.append(QString());
    row.values.resize(static_cast<size_t>(row.cells.size()), 0.0L);
}

void ReportTableModel::clear() {
    if (rows_.isEmpty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// Returns the new row's index. Missing cells become empty, and missing values become 0.
int ReportTableModel::appendRow(const QStringList& cells, std::vector<long double> values,
                                const QVariant& tag) {
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    Row r{cells, std::move(values), tag};
    fitRow(r);
    rows_.append(std::move(r));
    endInsertRows();
    return row;
}

// Grows the row to reach column even past the column count. Emits nothing when both the text and
// the value are unchanged.
void ReportTableModel::setCell(int row, int column, const QString& text, long double value) {
    if (row < 0 || row >= rows_.size() || column < 0)
        return;
    Row& r = rows_[row];
    while (r.cells.size() <= column)
        r.cells.append(QString());
    fitRow(r);
    const auto at = static_cast<size_t>(column);
    if (r.cells[column] == text && r.values[at] == value)
        return;
    r.cells[column] = text;
    r.values[at] = value;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole, SortValueRole});
}

QString ReportTableModel::cell(int row, int column) const {
    if (row < 0 || row >= rows_.size())
        return QString();
    const QStringList& cells = rows_[row].cells;
    return column >= 0 && column < cells.size() ? cells[column] : QString();
}

// Returns a negative, zero or positive order. An out-of-range column gives 0, so a stable sort
// keeps the rows where they are. A row without a value at the column counts as 0. largestFirst
// reverses the column's natural order.
int ReportTableModel::compare(const Row& a, const Row& b, int column) const {
    if (column < 0 || column >= columns_.size())
        return 0;
    const ReportColumn& c = columns_[column];
    if (c.sort == SortKind::LocaleText)
        return LocaleCompare(a.cells.value(column), b.cells.value(column));
    const auto at = static_cast<size_t>(column);
    const long double x = at < a.values.size() ? a.values[at] : 0.0L;
    const long double y = at < b.values.size() ? b.values[at] : 0.0L;
    const int order =
        c.sort == SortKind::WholeNumber ? (x < y ? -1 : (x > y ? 1 : 0)) : CellValueCompare(x, y);
    return c.largestFirst ? -order : order;
}

// direction multiplies the order: 1 keeps each column's natural order, -1 reverses it, and 0 makes
// all rows equal, so none move.
void ReportTableModel::sortRows(int column, int direction) {
    if (rows_.size() < 2)
        return;
    // Sort a permutation, then move the rows and every persistent index along with it.
    QList<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Widened before multiplying, so that negating an int result cannot overflow.
        const long long r = static_cast<long long>(compare(rows_[a], rows_[b], column)) * direction;
        return r < 0;
    });
    // Skips the layout signals entirely when the sort leaves every row where it was.
    bool moved = false;
    for (int i = 0; i < order.size(); ++i)
        moved = moved || order[i] != i;
    if (!moved)
        return;

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // order[i] is the old row now at position i, and newPosition is its inverse. Example: order
    // {2,0,1} gives newPosition {1,2,0}.
    QList<int> newPosition(order.size());
    for (int i = 0; i < order.size(); ++i)
        newPosition[order[i]] = i;
    QList<Row> sorted;
    sorted.reserve(rows_.size());
    for (int i : order)
        sorted.append(std::move(rows_[i]));
    rows_ = std::move(sorted);

    // Persistent indexes, such as the selection and the current index, are remapped to their rows'
    // new positions.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(i.isValid() ? index(newPosition[i.row()], i.column()) : QModelIndex());
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ReportTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// checkIndex rejects indexes outside the table, so the columns_ and values lookups below stay in
// range. fitRow keeps values at least as long as the column count.
QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment(columns_[index.column()].alignment | Qt::AlignVCenter));
    case Qt::UserRole:
        return rows_[index.row()].tag;
    case SortValueRole:
        if (columns_[index.column()].sort == SortKind::LocaleText)
            return cell(index.row(), index.column());
        // Numeric sort values are handed out as double, so long double precision is not kept in
        // this role.
        return static_cast<double>(rows_[index.row()].values[static_cast<size_t>(index.column())]);
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_[section].caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(columns_[section].alignment | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags ReportTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Qt's own sorting is off, because header clicks go to clickColumn, which sorts through the model.
ReportTable::ReportTable(QWidget* parent) : QTableView(parent), model_(new ReportTableModel(this)) {
    setModel(model_);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(0);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ReportTable::clickColumn);
    updateRowHeight();
}

// Widths are applied after the model has the columns, because setColumnWidth ignores columns the
// model does not yet have.
void ReportTable::setColumns(const QList<ReportColumn>& columns) {
    model_->setColumns(columns);
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns[i].width);
}

QList<int> ReportTable::columnWidths() const {
    QList<int> widths;
    for (int i = 0; i < model_->columnCount(); ++i)
        widths.append(horizontalHeader()->sectionSize(i));
    return widths;
}

void ReportTable::setColumnWidth(int column, int width) {
    if (column < 0 || column >= model_->columnCount())
        return;
    horizontalHeader()->resizeSection(column, std::max(0, width));
}

// Only records the state; sortNow applies it.
void ReportTable::setSortState(int column, int direction) {
    sortColumn_ = column;
    sortDirection_ = direction;
}

void ReportTable::sortNow() {
    model_->sortRows(sortColumn_, sortDirection_);
}

// Clicking the sorted column again reverses the direction, and a new column starts at 1.
void ReportTable::clickColumn(int column) {
    if (column == sortColumn_) {
        sortDirection_ = -sortDirection_;
    } else {
        sortColumn_ = column;
        sortDirection_ = 1;
    }
    sortNow();
}

QList<int> ReportTable::selectedRowNumbers() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Makes the row visible, clears every other selection and selects the whole row as current.
// Out-of-range rows are ignored.
void ReportTable::selectOnly(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex i = model_->index(row, 0);
    scrollTo(i, QAbstractItemView::EnsureVisible);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                             QItemSelectionModel::Rows);
}

// The base handler runs first, so a right press can select the row under the pointer before the
// check. The flag is set only when exactly one row is selected and rightPressedOnOne has a
// receiver. contextMenuEvent then skips its menu.
void ReportTable::mousePressEvent(QMouseEvent* event) {
    rightPressHandled_ = false;
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    const QList<int> rows = selectedRowNumbers();
    if (rows.size() == 1) {
        rightPressHandled_ =
            isSignalConnected(QMetaMethod::fromSignal(&ReportTable::rightPressedOnOne));
        Q_EMIT rightPressedOnOne(rows.first());
    }
}

// Tabs and line breaks inside cells become spaces, so each selected row gives exactly one line of
// tab-separated cells. Rows come out in ascending row order.
QString ReportTable::selectedRowsText() const {
    QString text;
    for (const int row : selectedRowNumbers()) {
        QStringList cells = model_->rowCells(row);
        for (QString& cell : cells) {
            for (QChar& c : cell) {
                if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                    c = QLatin1Char(' ');
            }
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void ReportTable::copySelection() {
    const QString text = selectedRowsText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// The first line holds the captions, then one line per row in the current sorted order. Text is
// converted with toStdString, which gives UTF-8.
QByteArray ReportTable::csvText() const {
    std::string csv;
    std::vector<std::string> cells;
    for (const ReportColumn& c : model_->columns())
        cells.push_back(c.caption.toStdString());
    csv += CsvLine(cells);
    for (int row = 0; row < model_->rowCount(); ++row) {
        cells.clear();
        for (const QString& cell : model_->rowCells(row))
            cells.push_back(cell.toStdString());
        csv += CsvLine(cells);
    }
    return QByteArray::fromStdString(csv);
}

// Uses the Dialogs set on the table if there is one, otherwise a local QtDialogs. Returns false if
// no file is chosen or saving fails.
bool ReportTable::saveCsv() {
    QtDialogs real;
    Dialogs& dialogs = dialogs_ ? *dialogs_ : real;
    const std::optional<QString> path = AskCsvFile(dialogs, this);
    return path && SaveExportFile(dialogs, this, *path, csvText());
}

// The Copy shortcut is consumed here, so the base view never handles it.
void ReportTable::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ReportTable::contextMenuEvent(QContextMenuEvent* event) {
    // A right press on one row of a table that shows the coefficients has done its work.
    if (event->reason() == QContextMenuEvent::Mouse && rightPressHandled_) {
        // Cleared so that a later menu opened from the keyboard, or by another press, is not
        // suppressed.
        rightPressHandled_ = false;
        event->accept();
        return;
    }
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("コピー(&C)"), this, &ReportTable::copySelection);
    copy->setObjectName(QStringLiteral("copyRowsAction"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutVisibleInContextMenu(true);
    // Copy is offered only while something is selected.
    copy->setEnabled(selectionModel() && selectionModel()->hasSelection());
    QAction* save = menu.addAction(tr("CSV形式で保存(&S)..."), this, &ReportTable::saveCsv);
    save->setObjectName(QStringLiteral("saveCsvAction"));
    menu.exec(event->globalPos());
    event->accept();
}

void ReportTable::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
}

// Both the default and the minimum height follow the font, so rows never shrink below the text
// height plus four pixels.
void ReportTable::updateRowHeight() {
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
}

// thread_local gives each thread its own collator. An empty name means this is the first call on
// the thread. The comparison is case-sensitive and not numeric, so "a10" sorts before "a9".
int LocaleCompare(const QString& a, const QString& b) {
    // One collator per locale name, so that a test or the user can change the default locale.
    thread_local QString name;
    thread_local QCollator collator;
    const QLocale locale;
    if (name != locale.name() || name.isEmpty()) {
        name = locale.name();
        collator = QCollator(locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        collator.setNumericMode(false);
        collator.setIgnorePunctuation(false);
    }
    return collator.compare(a, b);
}

// The locale's decimal point is used only when it is one ASCII character. Example: a locale with
// ',' gives ','. A non-ASCII or multi-character mark gives '.'.
char UserDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80)
        return static_cast<char>(point[0].unicode());
    return '.';
}

// position is both input and output: out-of-range values restart at 0. The selection is cleared
// first, so a failed search leaves nothing selected. An empty key is still tried against the ID
// column but skips the handle step.
bool ListViewSearch(ReportTable* table, int& position, const QString& key) {
    ReportTableModel* model = table->reportModel();
    if (table->selectionModel()->hasSelection())
        table->clearSelection();
    const int n = model->rowCount();
    if (n == 0)
        return false;
    if (position >= n || position < 0)
        position = 0;

    int hit = -1;
    // ID step: an exact match regardless of case, from the second row on, without wrapping.
    for (int r = 1; r < n && hit < 0; ++r) {
        if (model->cell(r, 0).compare(key, Qt::CaseInsensitive) == 0)
            hit = r;
    }
    // Handle step: a case-sensitive substring of the handle, from the remembered position. The
    // handles are decoded text, so a match never starts inside a double-byte character.
    if (hit < 0 && !key.isEmpty()) {
        // The loop wraps around and visits each row once, starting at position. After a hit,
        // position moves past it so the next call finds the following match. Example: with n=5,
        // position=3 and a match at row 1, position becomes 2.
        int r = position;
        do {
            if (model->cell(r, 1).contains(key, Qt::CaseSensitive)) {
                hit = r;
                position = (r + 1) % n;
                break;
            }
            r = (r + 1) % n;
        } while (r != position);
    }
    if (hit < 0)
        return false;
    table->setFocus(Qt::OtherFocusReason);
    table->selectOnly(hit);
    return true;
}

} // namespace veldramor::ui

// The report table shared by every table of the windows: a read-only list of text rows with grid
// lines, whole-row and multiple selection, persistent column widths, and a sort order given by
// each column's kind over the values the core gave its cells. Every table copies its selected
// rows as TAB-separated text (Ctrl+C, or its context menu) and saves itself as a CSV file.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include "Language.h"
#include "app/Tables.h"

#include <array>
#include <string>
#include <vector>

namespace veldramor::ui {

struct ReportColumn {
    QString caption;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft;
    // How rows compare by this column (the core's kinds): text by the user's locale, numbers by
    // their values; largestFirst turns a number column's order round.
    SortKind sort = SortKind::LocaleText;
    bool largestFirst = false;
};

// The columns of a table defined in the core, with their widths: text columns left-aligned,
// number columns right-aligned.
template <size_t N, typename Width>
QList<ReportColumn> ReportColumns(const std::array<veldramor::TableColumn, N>& columns,
                                  const std::array<Width, N>& widths) {
    QList<ReportColumn> out;
    for (size_t i = 0; i < N; ++i)
        out.append(ReportColumn{TableCaption(columns[i].Caption), static_cast<int>(widths[i]),
                                columns[i].Number() ? Qt::AlignRight : Qt::AlignLeft,
                                columns[i].Sort, columns[i].LargestFirst});
    return out;
}

// Cells made in the core (Shift-JIS bytes, plain ASCII numbers) as the table shows them.
QStringList ReportCells(const std::string* cells, size_t count);
template <size_t N> QStringList ReportCells(const std::array<std::string, N>& cells) {
    return ReportCells(cells.data(), N);
}

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(QObject* parent = nullptr);

    void setColumns(const QList<ReportColumn>& columns);
    const QList<ReportColumn>& columns() const { return columns_; }

    // The value a cell sorts by (a double): the shown text in a text column, the core's value in
    // a number column.
    static constexpr int SortValueRole = Qt::UserRole + 1;

    // Rows: the cells in column order, the values they sort by (missing values are 0) and a tag
    // the owner may attach (for example the raw ID).
    void clear();
    int appendRow(const QStringList& cells, std::vector<long double> values,
                  const QVariant& tag = {});
    // A row of the core with its values; the cells are Shift-JIS bytes.
    template <size_t N> int appendRow(const TableRow<N>& row, const QVariant& tag = {}) {
        return appendRow(ReportCells(row.Cells), {row.Values.begin(), row.Values.end()}, tag);
    }
    // A row of text cells only (every value 0).
    int appendRow(const QStringList& cells, const QVariant& tag = {}) {
        return appendRow(cells, std::vector<long double>(), tag);
    }
    void setCell(int row, int column, const QString& text, long double value = 0);
    const QStringList& rowCells(int row) const { return rows_[row].cells; }
    QString cell(int row, int column) const;
    QVariant rowTag(int row) const { return rows_[row].tag; }

    // Stable sort of the rows by the column's kind, times the direction: text by the user's
    // locale, whole numbers exactly, decimals by CellValueCompare; a column out of range makes
    // every row equal. Selection and current index follow their rows.
    void sortRows(int column, int direction);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        QStringList cells;
        std::vector<long double> values; // as many as the columns
        QVariant tag;
    };
    // How two rows compare by the column, before the direction: negative puts a first.
    int compare(const Row& a, const Row& b, int column) const;
    void fitRow(Row& row) const;
    QList<ReportColumn> columns_;
    QList<Row> rows_;
};

class Dialogs;

class ReportTable : public QTableView {
    Q_OBJECT
public:
    explicit ReportTable(QWidget* parent = nullptr);

    // The dialogs of the CSV save (the real ones until an owner gives its own).
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    // The selected rows in display order as TAB-separated lines (TABs and line breaks inside a
    // cell become spaces); empty without a selection.
    QString selectedRowsText() const;
    // Puts selectedRowsText() on the clipboard; nothing happens without a selection.
    void copySelection();
    // The whole table, captions first, rows in display order: UTF-8 CSV with CR LF.
    QByteArray csvText() const;
    // Asks for a file and saves csvText() into it; false when cancelled or failed (after the
    // error box).
    bool saveCsv();

    ReportTableModel* reportModel() const { return model_; }
    void setColumns(const QList<ReportColumn>& columns);

    QList<int> columnWidths() const;
    void setColumnWidth(int column, int width);

    // Sort state: column and direction (1 or -1, as stored; any value multiplies).
    void setSortState(int column, int direction);
    int sortColumn() const { return sortColumn_; }
    int sortDirection() const { return sortDirection_; }
    // Sorts the rows by the current state.
    void sortNow();
    // What a click on a column header does: the sort column negates its direction, another
    // column becomes the sort column with direction 1; then the rows are sorted.
    void clickColumn(int column);

    // Selected rows in display order.
    QList<int> selectedRowNumbers() const;
    // Selects exactly this row, makes it current, scrolls it into view.
    void selectOnly(int row);

Q_SIGNALS:
    // A right button press left exactly one row selected (after the view's own handling).
    void rightPressedOnOne(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void updateRowHeight();

    Dialogs* dialogs_ = nullptr;
    // The right press that started this context menu opened the coefficients dialog instead.
    bool rightPressHandled_ = false;

    ReportTableModel* model_;
    int sortColumn_ = 0;
    int sortDirection_ = 1;
};

// Text comparison of the tables: the user's locale (from the environment), case-sensitive.
int LocaleCompare(const QString& a, const QString& b);
// The user's decimal separator, when it is one ASCII character; '.' otherwise.
char UserDecimalSeparator();

// Searches a table for the key: first a row after the first one whose ID (column 0) equals the key
// regardless of case, then, from position on and wrapping once, a row whose handle (column 1)
// contains the key. On a hit the row is selected, focused and scrolled into view.
bool ListViewSearch(ReportTable* table, int& position, const QString& key);

} // namespace veldramor::ui

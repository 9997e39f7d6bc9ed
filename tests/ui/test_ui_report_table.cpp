// The shared report table: sorting by each column's kind, selection that follows its rows, the
// model's consistency, and the list search.
#include "ReportTable.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLocale>
#include <QTest>

using veldramor::SortKind;
using veldramor::ui::ListViewSearch;
using veldramor::ui::ReportColumn;
using veldramor::ui::ReportTable;

namespace {

QStringList Column(ReportTable& t, int column) {
    // Reads one column's cells in the model's current row order, as the sort left them.
    QStringList out;
    for (int r = 0; r < t.reportModel()->rowCount(); ++r)
        out.append(t.reportModel()->cell(r, column));
    return out;
}

// Rows of text cells whose number cells (right-aligned columns) carry the values they show.
void Fill(ReportTable& t, const QList<QStringList>& rows) {
    // Clears the model before filling, so each call replaces all rows.
    t.reportModel()->clear();
    for (const QStringList& r : rows) {
        std::vector<long double> values;
        for (int c = 0; c < r.size(); ++c)
            values.push_back(c < t.reportModel()->columns().size() &&
                                     t.reportModel()->columns()[c].sort != SortKind::LocaleText
                                 ? static_cast<long double>(r[c].toDouble())
                                 : 0.0L);
        t.reportModel()->appendRow(r, values);
    }
}

// ID, handle and one whole-number column, the warrior table's (largest first) or the statistics
// table's.
QList<ReportColumn> NumberColumns(bool largestFirst, const QString& caption = QStringLiteral("n")) {
    // Only the third column sets a sort kind and direction; the ID and handle columns keep
    // ReportColumn's defaults.
    return {{QStringLiteral("ID"), 50, Qt::AlignLeft},
            {QStringLiteral("ハンドル"), 120, Qt::AlignLeft},
            {caption, 80, Qt::AlignRight, SortKind::WholeNumber, largestFirst}};
}

QStringList Split(const char* s) {
    // Empty parts are dropped, so Split("") gives no items at all; tests that need an empty string
    // build the list themselves.
    return QString::fromUtf8(s).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

// Lets SortKind serve as the type of a QTest data column.
Q_DECLARE_METATYPE(veldramor::SortKind)

class TestReportTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sets Japanese as the default locale for the whole run; sortKinds changes it for a row and
    // sets it back.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("ja_JP"))); }

    void sorting_data();
    void sorting();
    void sortKinds_data();
    void sortKinds();
    void columnClicksToggleDirection();
    void selectionFollowsRows();
    void modelStaysConsistent();
    void search_data();
    void search();
    void searchEmptyTableKeepsPosition();
};

// Each row: ID, handle, one number. The warrior table's numbers descend with direction 1, the
// statistics table's ascend; a direction of 0 leaves every row where it stood.
void TestReportTable::sorting_data() {
    QTest::addColumn<bool>("warriorRules");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("resultColumn");
    QTest::addColumn<QStringList>("expected");

    // Worked example: the rows added are 10, 9 and 100; numbers compare by value, so ascending
    // gives 9,10,100 and not the text order 10,100,9.
    QTest::newRow("statistics numbers ascend") << false << 2 << 1 << 2 << Split("9,10,100");
    QTest::newRow("statistics numbers descend") << false << 2 << -1 << 2 << Split("100,10,9");
    // The warrior column is largest first, so the same direction 1 gives the opposite order.
    QTest::newRow("warrior numbers descend") << true << 2 << 1 << 2 << Split("100,10,9");
    QTest::newRow("warrior numbers reversed") << true << 2 << -1 << 2 << Split("9,10,100");
    QTest::newRow("ids ascend") << true << 0 << 1 << 0 << Split("ABC00001,ABC00002,ABC00003");
    QTest::newRow("ids descend") << true << 0 << -1 << 0 << Split("ABC00003,ABC00002,ABC00001");
    // The expected IDs are the rows in the order they were added.
    QTest::newRow("direction 0 keeps order")
        << true << 2 << 0 << 0 << Split("ABC00002,ABC00003,ABC00001");
    // Column 7 does not exist, so the rows keep the order they were added in.
    QTest::newRow("column out of range keeps order")
        << true << 7 << 1 << 0 << Split("ABC00002,ABC00003,ABC00001");
}

void TestReportTable::sorting() {
    QFETCH(bool, warriorRules);
    QFETCH(int, column);
    QFETCH(int, direction);
    QFETCH(int, resultColumn);
    QFETCH(QStringList, expected);

    ReportTable t;
    t.setColumns(NumberColumns(warriorRules));
    Fill(t, {Split("ABC00002,b,10"), Split("ABC00003,c,9"), Split("ABC00001,a,100")});
    t.setSortState(column, direction);
    // sortNow applies the state set just before.
    t.sortNow();
    QCOMPARE(Column(t, resultColumn), expected);
}

// One column of each kind, its cells' values read by the core's rule as the tables read them.
// Direction 1 unless given; equal values keep the order they were added in, either way.
void TestReportTable::sortKinds_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<SortKind>("kind");
    QTest::addColumn<bool>("largestFirst");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("expected");

    const QString ja = QStringLiteral("ja_JP");
    // Each lower-case letter comes before its capital, and the kana comes after the Latin letters.
    QTest::newRow("text by the locale, lower case first")
        << ja << SortKind::LocaleText << false << 1
        << QStringList{QStringLiteral("b"), QStringLiteral("あ"), QStringLiteral("B"),
                       QStringLiteral("a"), QStringLiteral("A")}
        << QStringList{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"),
                       QStringLiteral("B"), QStringLiteral("あ")};
    // Covers the int64 limits; the two largest values differ only in their last digit, so their
    // order shows the values stay apart.
    QTest::newRow("whole numbers, negative and large")
        << ja << SortKind::WholeNumber << false << 1
        << Split("10,-5,9223372036854775807,0,-9223372036854775808,9,9223372036854775806")
        << Split("-9223372036854775808,-5,0,9,10,9223372036854775806,9223372036854775807");
    // Worked example: "x" has no number and "12.5" is not a whole number, so both read 0, as "0"
    // does; the three ties keep their added order x,0,12.5 between -1 and 3.
    QTest::newRow("whole numbers: no number reads 0, ties keep their order")
        << ja << SortKind::WholeNumber << false << 1 << Split("3,x,0,12.5,-1")
        << Split("-1,x,0,12.5,3");
    QTest::newRow("whole numbers largest first")
        << ja << SortKind::WholeNumber << true << 1 << Split("2,10,1") << Split("10,2,1");
    QTest::newRow("whole numbers largest first reversed")
        << ja << SortKind::WholeNumber << true << -1 << Split("2,10,1") << Split("1,2,10");
    // "WIN" and "-" read 0 and stay in their added order; 1e3 is read as 1000, so it comes last.
    QTest::newRow("decimals, state texts read 0")
        << ja << SortKind::Decimal << false << 1 << Split("1.5,-0.25,WIN,-,12.75,1e3")
        << Split("-0.25,WIN,-,1.5,12.75,1e3");
    // 5.0, 5 and 5.00 are equal; going down, 7 comes first and the three ties stay as added.
    QTest::newRow("decimal ties keep their order descending")
        << ja << SortKind::Decimal << false << -1 << Split("5.0,7,5,5.00") << Split("7,5.0,5,5.00");
    // Read with a comma as the decimal separator and largest first: 10000 > 2500 > 0.5 > "-" as 0
    // > -1.25.
    QTest::newRow("decimals with a comma separator")
        << QStringLiteral("de_DE") << SortKind::UserDecimal << true << 1
        << QStringList{QStringLiteral("2500,00"), QStringLiteral("10000,00"),
                       QStringLiteral("0,50"), QStringLiteral("-"), QStringLiteral("-1,25")}
        << QStringList{QStringLiteral("10000,00"), QStringLiteral("2500,00"),
                       QStringLiteral("0,50"), QStringLiteral("-"), QStringLiteral("-1,25")};
}

void TestReportTable::sortKinds() {
    QFETCH(QString, locale);
    QFETCH(SortKind, kind);
    QFETCH(bool, largestFirst);
    QFETCH(int, direction);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, expected);

    QLocale::setDefault(QLocale(locale));
    ReportTable t;
    t.setColumns(
        {{QStringLiteral("v"), 80, kind == SortKind::LocaleText ? Qt::AlignLeft : Qt::AlignRight,
          kind, largestFirst}});
    // Taken after the locale for the row has been set.
    const char separator = veldramor::ui::UserDecimalSeparator();
    for (const QString& cell : cells)
        t.reportModel()->appendRow({cell}, std::vector<long double>{veldramor::CellSortValue(
                                               kind, cell.toStdString(), separator)});
    t.setSortState(0, direction);
    t.sortNow();
    // Restored before the QCOMPARE, because a failed compare returns at once and would leave the
    // row's locale for later tests.
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    QCOMPARE(Column(t, 0), expected);
}

void TestReportTable::columnClicksToggleDirection() {
    ReportTable t;
    t.setColumns(NumberColumns(false, QStringLiteral("発言数")));
    Fill(t, {Split("ABC00002,b,10"), Split("ABC00003,c,9"), Split("ABC00001,a,100")});
    t.resize(400, 200);
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));

    // Clicks the middle of the column's header section, as a user would.
    auto clickHeader = [&](int column) {
        QHeaderView* h = t.horizontalHeader();
        const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                       h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    };
    clickHeader(2);
    // The first click on a column sorts it ascending, direction 1.
    QCOMPARE(Column(t, 2), Split("9,10,100"));
    QCOMPARE(t.sortDirection(), 1);
    clickHeader(2);
    QCOMPARE(Column(t, 2), Split("100,10,9"));
    QCOMPARE(t.sortDirection(), -1);
    // Another column starts ascending whatever the previous direction was.
    clickHeader(0);
    QCOMPARE(t.sortColumn(), 0);
    QCOMPARE(t.sortDirection(), 1);
    QCOMPARE(Column(t, 0), Split("ABC00001,ABC00002,ABC00003"));
}

void TestReportTable::selectionFollowsRows() {
    ReportTable t;
    t.setColumns(NumberColumns(true));
    Fill(t, {Split("ABC00001,a,1"), Split("ABC00002,b,2"), Split("ABC00003,c,3"),
             Split("ABC00004,d,4")});
    // Selects rows 0 and 2, which hold ABC00001 and ABC00003.
    t.selectRow(0);
    t.selectionModel()->select(t.model()->index(2, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    t.setSortState(2, 1); // largest first
    t.sortNow();
    QCOMPARE(Column(t, 0), Split("ABC00004,ABC00003,ABC00002,ABC00001"));
    QStringList selected;
    for (int r : t.selectedRowNumbers())
        selected.append(t.reportModel()->cell(r, 0));
    // After sorting largest first, ABC00003 is at row 1 and ABC00001 at row 3, and the selection
    // has moved with them.
    QCOMPARE(selected, Split("ABC00003,ABC00001"));
}

void TestReportTable::modelStaysConsistent() {
    ReportTable t;
    t.setColumns({{QStringLiteral("ID"), 50, Qt::AlignLeft},
                  {QStringLiteral("ハンドル"), 120, Qt::AlignLeft}});
    // The tester checks every change the model signals from here on and reports any inconsistency
    // as a QtTest failure.
    QAbstractItemModelTester tester(t.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    Fill(t, {Split("B,y"), Split("A,x"), Split("C,z")});
    t.selectRow(1);
    t.setSortState(0, -1);
    t.sortNow();
    t.reportModel()->setCell(0, 1, QStringLiteral("w"));
    t.reportModel()->clear();
    QCOMPARE(t.model()->rowCount(), 0);
}

void TestReportTable::search_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("handles");
    QTest::addColumn<QStringList>("keys");
    // Keys run in order within a row, and the search position carries over from one key to the
    // next.
    QTest::addColumn<QList<int>>("hits"); // the row selected after each search, -1 none

    const QStringList ids = Split("ABC00001,ABC00002,ABC00003");
    QTest::newRow("id step ignores case")
        << ids << Split("x,y,z") << Split("abc00002") << QList<int>{1};
    // The ID step starts beyond row 0, so row 0's ID alone is not found.
    QTest::newRow("id step skips the first row")
        << ids << Split("x,y,z") << Split("ABC00001") << QList<int>{-1};
    QTest::newRow("first row found through its handle")
        << ids << Split("ABC00001 fan,y,z") << Split("ABC00001") << QList<int>{0};
    // Worked example: "たろう" finds row 0, then row 2, whose handle "たろう２" contains it, then wraps
    // back to row 0.
    QTest::newRow("handle search walks on and wraps")
        << ids
        << QStringList{QStringLiteral("たろう"), QStringLiteral("じろう"),
                       QStringLiteral("たろう２")}
        << QStringList{QStringLiteral("たろう"), QStringLiteral("たろう"), QStringLiteral("たろう")}
        << QList<int>{0, 2, 0};
    QTest::newRow("part of a handle")
        << ids << QStringList{QStringLiteral("x"), QStringLiteral("たろう"), QStringLiteral("z")}
        << QStringList{QStringLiteral("ろう")} << QList<int>{1};
    // Rows 0 and 1 both have "ABC00002" in a handle or ID; the ID in row 1 wins over the handle in
    // row 0, and stays the hit on the second search.
    QTest::newRow("id hit wins over handles and stays")
        << ids << Split("ABC00002,ABC00002,y") << Split("ABC00002,ABC00002") << QList<int>{1, 1};
    QTest::newRow("case matters in handles")
        << ids << Split("Taro,y,z") << Split("taro") << QList<int>{-1};
    // Built by hand because Split would drop the empty key.
    QTest::newRow("empty key finds nothing")
        << ids << Split("x,y,z") << QStringList{QString()} << QList<int>{-1};
}

void TestReportTable::search() {
    QFETCH(QStringList, ids);
    QFETCH(QStringList, handles);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, hits);

    ReportTable t;
    t.setColumns({{QStringLiteral("ID"), 50, Qt::AlignLeft},
                  {QStringLiteral("ハンドル"), 120, Qt::AlignLeft}});
    for (int i = 0; i < ids.size(); ++i)
        t.reportModel()->appendRow({ids[i], handles[i]});
    // Passed by reference, so each search continues from where the last one left the position.
    int position = 0;
    for (int i = 0; i < keys.size(); ++i) {
        // Row 2 is selected before each search, so after a miss the check shows that the search
        // cleared it.
        t.selectRow(2); // a stale selection is always cleared
        const bool found = ListViewSearch(&t, position, keys[i]);
        QCOMPARE(found, hits[i] >= 0);
        const QList<int> selected = t.selectedRowNumbers();
        if (hits[i] >= 0) {
            QCOMPARE(selected, QList<int>{hits[i]});
            // The current index moves to the hit along with the selection.
            QCOMPARE(t.currentIndex().row(), hits[i]);
        } else {
            QVERIFY(selected.isEmpty());
        }
    }
}

void TestReportTable::searchEmptyTableKeepsPosition() {
    ReportTable t;
    t.setColumns({{QStringLiteral("ID"), 50, Qt::AlignLeft},
                  {QStringLiteral("ハンドル"), 120, Qt::AlignLeft}});
    int position = 5;
    // An empty table yields no hit and leaves the caller's position unchanged.
    QVERIFY(!ListViewSearch(&t, position, QStringLiteral("x")));
    QCOMPARE(position, 5);
}

QTEST_MAIN(TestReportTable)
#include "test_ui_report_table.moc"

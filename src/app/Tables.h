// The tables the windows and the command-line companion show: their columns (captions in UTF-8,
// how a column sorts) and the cells of a row with the values they sort by. The design widths are
// the defaults of the settings that keep them; the battle tables' cells are the roster's.
#pragma once

#include "battle/Roster.h"
#include "log/Member.h"

#include <array>
#include <string>
#include <string_view>

namespace veldramor {

// How a column's rows compare. Number columns are right-aligned and compare the values of their
// cells (CellSortValue); text columns compare the shown text by the user's locale.
enum class SortKind {
    LocaleText,
    WholeNumber, // compared exactly
    Decimal,     // '.' as separator; compared by CellValueCompare (difference rounded to a float)
    UserDecimal, // the same, shown and read with the user's decimal separator
};

struct TableColumn {
    std::string_view Caption; // UTF-8
    SortKind Sort = SortKind::LocaleText;
    bool LargestFirst = false; // a number column whose first (direction 1) order is descending
    bool Number() const { return Sort != SortKind::LocaleText; }
};

// The value a cell of that kind sorts by: a whole number read in decimal (an optional sign,
// spaces around it), or a decimal read by CellValue with '.' or the given separator; 0 for a
// text column and for a cell that holds no such number.
long double CellSortValue(SortKind kind, std::string_view cell, char userSeparator = '.');

// One row of a table: the cells as shown and the value each cell sorts by.
template <size_t N> struct TableRow {
    std::array<std::string, N> Cells;
    std::array<long double, N> Values{};
};

// The row of the cells under those columns, each cell's value read by its column's kind.
template <size_t N>
TableRow<N> RowOfCells(const std::array<TableColumn, N>& columns, std::array<std::string, N> cells,
                       char userSeparator = '.') {
    TableRow<N> row{std::move(cells), {}};
    for (size_t i = 0; i < N; ++i)
        row.Values[i] = CellSortValue(columns[i].Sort, row.Cells[i], userSeparator);
    return row;
}

// The statistics table (the debug mode's table of member statistics).
struct StatCol {
    enum : int {
        ID,
        Handle,
        SayCount,
        SayVolume,
        RootSayCount,
        RootSayVolume,
        CommentedCount,
        CommentedVolume,
        TargetCount,
        Count
    };
};
const std::array<TableColumn, StatCol::Count>& StatisticsColumns();
// ID and handle in their Shift-JIS bytes, the counts in plain decimal.
std::array<std::string, StatCol::Count> StatisticsRowCells(const Member& member);
TableRow<StatCol::Count> StatisticsRow(const Member& member);

// The warrior table: the five parameters of every member.
struct WarriorCol {
    enum : int { ID, Handle, LifeForce, Armament, Destructive, Retaliation, Defence, Count };
};
const std::array<TableColumn, WarriorCol::Count>& WarriorColumns();
// ID and handle in their Shift-JIS bytes, the parameters as whole numbers in plain decimal.
std::array<std::string, WarriorCol::Count> WarriorRowCells(const Member& member);
TableRow<WarriorCol::Count> WarriorTableRow(const Member& member);

// What a group's Add reads of a warrior-table row: the ID and the five parameter cells.
WarriorRow WarriorRowOf(const std::array<std::string, WarriorCol::Count>& cells);

// The coefficients table: one member's comment targets with its two shares.
struct CoefCol {
    enum : int { ID, Handle, Coef1, Coef2, Count };
};
const std::array<TableColumn, CoefCol::Count>& CoefColumns();
// A share × 10000 with two decimals (in extended precision) and the given decimal separator.
std::string FormatCoef(float coef, char decimalSeparator = '.');
// The target's ID and handle ("--" when the target is not a member), and the two shares.
std::array<std::string, CoefCol::Count>
CoefRowCells(const IndividualSay& entry, const MemberList& members, char decimalSeparator = '.');
TableRow<CoefCol::Count> CoefRow(const IndividualSay& entry, const MemberList& members,
                                 char decimalSeparator = '.');

// The battle tables: the roster's cells of a warrior (BattleRowCells), whose captions in either
// language are BattleTableCaptions().
struct BattleCol {
    enum : int {
        ID,
        Handle,
        Energy, // EnergyLevel
        Judge,  // 判定
        Time,   // 活動時間
        LifeForce,
        Armament,
        Destructive,
        Retaliation,
        Defence,
        Count
    };
};
const std::array<TableColumn, BattleCol::Count>& BattleColumns();
TableRow<BattleCol::Count> BattleTableRow(const Warrior& warrior);

} // namespace veldramor

/*
 * Builds the rows of the statistics, warrior, coefficient and battle tables. Each table's columns
 * are a function-local static array built on first use, in the order of its column enum. A
 * row-cells function turns a member, comment entry or warrior into shown strings, and RowOfCells
 * reads each string back into the value it sorts by, using its column's SortKind. Sort values
 * therefore come from the shown text, so a cell's format decides how it sorts, and the coefficient
 * rows pass one separator both to the formatter and to the reader.
 */
#include "app/Tables.h"

#include "battle/CellValue.h"
#include "log/PlainNumber.h"
#include "warrior/Params.h"

#include <charconv>
#include <cstdint>

namespace veldramor {

namespace {

// The six characters the C locale's isspace accepts, tested directly so the result never depends
// on the locale or on the sign of char.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a cell as a signed 64-bit decimal after trimming spaces and one '+', and the rest must be
// consumed whole. " +42 " gives 42 and "-7" gives -7. "4.2" stops at the '.', "" fails, and a
// value beyond the 64-bit range reports result_out_of_range, so each of these reads as 0.
long double WholeValue(std::string_view cell) {
    while (!cell.empty() && IsSpace(cell.front()))
        cell.remove_prefix(1);
    while (!cell.empty() && IsSpace(cell.back()))
        cell.remove_suffix(1);
    // std::from_chars accepts a '-' but not a '+', so one '+' is dropped here; "++5" still fails.
    if (!cell.empty() && cell.front() == '+')
        cell.remove_prefix(1);
    int64_t value = 0;
    const char* end = cell.data() + cell.size();
    const auto [ptr, ec] = std::from_chars(cell.data(), end, value);
    return ec == std::errc() && ptr == end && !cell.empty() ? static_cast<long double>(value) : 0;
}

} // namespace

// Decimal columns always read with '.', whatever the user's separator; only UserDecimal uses
// userSeparator. LocaleText leaves the switch and gets 0, since those columns sort by their text.
long double CellSortValue(SortKind kind, std::string_view cell, char userSeparator) {
    switch (kind) {
    case SortKind::WholeNumber:
        return WholeValue(cell);
    case SortKind::Decimal:
        return CellValue(cell, '.');
    case SortKind::UserDecimal:
        return CellValue(cell, userSeparator);
    case SortKind::LocaleText:
        break;
    }
    return 0;
}

const std::array<TableColumn, StatCol::Count>& StatisticsColumns() {
    constexpr SortKind text = SortKind::LocaleText;
    constexpr SortKind whole = SortKind::WholeNumber;
    // The entries follow StatCol's order, and every number column sorts ascending first because
    // none sets LargestFirst.
    static const std::array<TableColumn, StatCol::Count> columns{{{"ID", text},
                                                                  {"ハンドル", text},
                                                                  {"発言数", whole},
                                                                  {"発言量", whole},
                                                                  {"ルート発言数", whole},
                                                                  {"ルート発言量", whole},
                                                                  {"被コメント数", whole},
                                                                  {"被コメント量", whole},
                                                                  {"コメント先数", whole}}};
    return columns;
}

// The cells follow StatCol's order, and the last is the size of the SayList, under TargetCount.
// Integer counts written by std::to_string are plain decimal, which WholeValue reads back exactly.
std::array<std::string, StatCol::Count> StatisticsRowCells(const Member& m) {
    return {m.ID,
            m.Handle,
            std::to_string(m.SayCount),
            std::to_string(m.SayVolume),
            std::to_string(m.RootSayCount),
            std::to_string(m.RootSayVolume),
            std::to_string(m.CommentedCount),
            std::to_string(m.CommentedVolume),
            std::to_string(m.SayList.size())};
}

TableRow<StatCol::Count> StatisticsRow(const Member& member) {
    return RowOfCells(StatisticsColumns(), StatisticsRowCells(member));
}

const std::array<TableColumn, WarriorCol::Count>& WarriorColumns() {
    // The parameters show the strongest first.
    constexpr SortKind whole = SortKind::WholeNumber;
    // ID and handle give only a caption and so sort as LocaleText.
    static const std::array<TableColumn, WarriorCol::Count> columns{{{"ID"},
                                                                     {"ハンドル"},
                                                                     {"生命力", whole, true},
                                                                     {"武装", whole, true},
                                                                     {"破壊力", whole, true},
                                                                     {"報復攻撃力", whole, true},
                                                                     {"防御性能", whole, true}}};
    return columns;
}

// The parameter columns are WholeNumber, so a cell FormatParameter writes sorts by its value only
// if it is a bare whole decimal; a cell with a decimal point sorts as 0.
std::array<std::string, WarriorCol::Count> WarriorRowCells(const Member& m) {
    return {m.ID,
            m.Handle,
            std::to_string(m.LifeForce),
            FormatParameter(m.Armament),
            FormatParameter(m.DestructivePower),
            FormatParameter(m.RetaliationPower),
            FormatParameter(m.Defence)};
}

TableRow<WarriorCol::Count> WarriorTableRow(const Member& member) {
    return RowOfCells(WarriorColumns(), WarriorRowCells(member));
}

// Picks the cells by WarriorCol index, skipping the handle, and passes the five parameters in
// column order.
WarriorRow WarriorRowOf(const std::array<std::string, WarriorCol::Count>& cells) {
    return {cells[WarriorCol::ID],
            {cells[WarriorCol::LifeForce], cells[WarriorCol::Armament],
             cells[WarriorCol::Destructive], cells[WarriorCol::Retaliation],
             cells[WarriorCol::Defence]}};
}

const std::array<TableColumn, CoefCol::Count>& CoefColumns() {
    // The shares show the largest first, with the user's separator.
    static const std::array<TableColumn, CoefCol::Count> columns{
        {{"ID"},
         {"ハンドル"},
         {"係数１", SortKind::UserDecimal, true},
         {"係数２", SortKind::UserDecimal, true}}};
    return columns;
}

// Multiplies in long double so the float share is scaled without a further float rounding, then
// keeps two decimals. With ',' as separator, 0.25 becomes 2500 and is shown as "2500,00"; every
// '.' in the text is replaced.
std::string FormatCoef(float coef, char decimalSeparator) {
    std::string text = FixedDecimal(static_cast<long double>(coef) * 10000.0L, 2);
    if (decimalSeparator != '.') {
        for (char& c : text) {
            if (c == '.') {
                c = decimalSeparator;
            }
        }
    }
    return text;
}

std::array<std::string, CoefCol::Count>
CoefRowCells(const IndividualSay& entry, const MemberList& members, char decimalSeparator) {
    // FindMember sets index only when it finds the ID; a target outside the list shows "--".
    int index = 0;
    std::string handle = FindMember(members, entry.ID, index)
                             ? members[static_cast<size_t>(index)]->Handle
                             : std::string("--");
    return {entry.ID, std::move(handle), FormatCoef(entry.Coef1, decimalSeparator),
            FormatCoef(entry.Coef2, decimalSeparator)};
}

TableRow<CoefCol::Count> CoefRow(const IndividualSay& entry, const MemberList& members,
                                 char decimalSeparator) {
    // The separator goes to RowOfCells too, so the UserDecimal cells are read with the same
    // separator they were written with.
    return RowOfCells(CoefColumns(), CoefRowCells(entry, members, decimalSeparator),
                      decimalSeparator);
}

const std::array<TableColumn, BattleCol::Count>& BattleColumns() {
    constexpr SortKind decimal = SortKind::Decimal;
    // All eight number columns are Decimal, read with '.', and none sorts largest first.
    static const std::array<TableColumn, BattleCol::Count> columns{{{"ID"},
                                                                    {"ハンドル"},
                                                                    {"EnergyLevel", decimal},
                                                                    {"判定", decimal},
                                                                    {"活動時間", decimal},
                                                                    {"生命力", decimal},
                                                                    {"武装", decimal},
                                                                    {"破壊力", decimal},
                                                                    {"迎撃能力", decimal},
                                                                    {"防御性能", decimal}}};
    return columns;
}

TableRow<BattleCol::Count> BattleTableRow(const Warrior& warrior) {
    return RowOfCells(BattleColumns(), BattleRowCells(warrior));
}

} // namespace veldramor

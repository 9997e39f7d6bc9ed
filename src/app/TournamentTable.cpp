/*
 * Turns one tournament OutcomeRow into the results table's shown cells and sort values. Every
 * number column is UserDecimal and sorts largest first, and TournamentRow gives the same separator
 * to the formatter and to RowOfCells, so each cell is read with the separator it was written with.
 * A NaN statistic is shown as "-", a cell that holds no number.
 */
#include "app/TournamentTable.h"

#include "log/PlainNumber.h"

#include <cmath>

namespace veldramor {

namespace {

// Rounds to the given decimals, then swaps every '.' for the separator: 0.4567 × 100 with two
// decimals and ',' gives "45,67".
std::string Number(double value, int decimals, char separator) {
    if (std::isnan(value)) {
        return "-";
    }
    std::string text = FixedDecimal(static_cast<long double>(value), decimals);
    if (separator != '.') {
        for (char& c : text) {
            if (c == '.') {
                c = separator;
            }
        }
    }
    return text;
}

} // namespace

const std::array<TableColumn, TourCol::Count>& TournamentColumns() {
    // The numbers show the largest first, with the user's separator.
    constexpr SortKind number = SortKind::UserDecimal;
    static const std::array<TableColumn, TourCol::Count> columns{
        {{"区分"},
         {"ID"},
         {"ハンドル"},
         {"WIN", number, true},
         {"勝率%", number, true},
         {"下限%", number, true},
         {"上限%", number, true},
         {"平均順位", number, true},
         {"順位中央値", number, true},
         {"平均残Energy", number, true},
         {"平均生存ターン", number, true}}};
    return columns;
}

std::string_view TournamentKindText(const OutcomeRow& row) {
    switch (row.What) {
    case OutcomeRow::Kind::Warrior:
        // Any Side other than 2 is group A.
        return row.Side == 2 ? "B" : "A";
    case OutcomeRow::Kind::Group:
        return row.Side == 2 ? "団体B" : "団体A";
    case OutcomeRow::Kind::Tie:
        return "引き分け";
    case OutcomeRow::Kind::Unended:
        break;
    }
    // Unended, and any value outside the enum, reaches this text.
    return "未決着";
}

std::array<std::string, TourCol::Count> TournamentRowCells(const OutcomeRow& row,
                                                           char decimalSeparator) {
    std::array<std::string, TourCol::Count> cells;
    cells[TourCol::Kind] = std::string(TournamentKindText(row));
    // Rows without both a warrior and its member leave the ID and handle cells empty.
    if (row.Warrior != nullptr && row.Warrior->Member != nullptr) {
        cells[TourCol::ID] = row.Warrior->Member->ID;
        cells[TourCol::Handle] = row.Warrior->Member->Handle;
    }
    cells[TourCol::Wins] = std::to_string(row.Count);
    cells[TourCol::Rate] = Number(row.Rate * 100.0, 2, decimalSeparator);
    // Low and High follow Rate's NaN test, not their own, so an unrated row shows "-" in all
    // three.
    const bool rated = !std::isnan(row.Rate);
    cells[TourCol::Low] = rated ? Number(row.Interval.Low * 100.0, 2, decimalSeparator) : "-";
    cells[TourCol::High] = rated ? Number(row.Interval.High * 100.0, 2, decimalSeparator) : "-";
    cells[TourCol::MeanPlacing] = Number(row.MeanPlacing, 2, decimalSeparator);
    cells[TourCol::MedianPlacing] = Number(row.MedianPlacing, 1, decimalSeparator);
    // Scaled by 1000 with three decimals, so a mean of 0.25 shows as "250.000".
    cells[TourCol::MeanEnergy] = Number(row.MeanEnergy * 1000.0, 3, decimalSeparator);
    cells[TourCol::MeanTurns] = Number(row.MeanTurns, 1, decimalSeparator);
    return cells;
}

TableRow<TourCol::Count> TournamentRow(const OutcomeRow& row, char decimalSeparator) {
    return RowOfCells(TournamentColumns(), TournamentRowCells(row, decimalSeparator),
                      decimalSeparator);
}

} // namespace veldramor

// The results table of a tournament, as the window and the command-line companion show it.
#pragma once

#include "app/Tables.h"
#include "tournament/Tournament.h"

#include <array>
#include <string>
#include <string_view>

namespace veldramor {

struct TourCol {
    enum : int {
        Kind, // the warrior's group, or what the row counts
        ID,
        Handle,
        Wins, // battles won ("WIN"), groups' wins, ties or unended battles
        Rate, // per cent of all battles counted
        Low,  // the 95 % interval of the rate, per cent
        High,
        MeanPlacing,
        MedianPlacing,
        MeanEnergy, // energy level left x 1000, as the battle tables show it
        MeanTurns,  // turns survived
        Count
    };
};
const std::array<TableColumn, TourCol::Count>& TournamentColumns();

// The cells of a row: the kind text in UTF-8 (TournamentKindText), the warrior's ID and handle in
// their Shift-JIS bytes (empty for the other rows), numbers in plain decimal with the given
// separator, "-" where there is nothing to show.
std::array<std::string, TourCol::Count> TournamentRowCells(const OutcomeRow& row,
                                                           char decimalSeparator = '.');
TableRow<TourCol::Count> TournamentRow(const OutcomeRow& row, char decimalSeparator = '.');

// "A" or "B" for a warrior's group; 団体A, 団体B, 引き分け, 未決着 for the other rows (UTF-8).
std::string_view TournamentKindText(const OutcomeRow& row);

} // namespace veldramor

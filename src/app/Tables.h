// The tables the windows and the command-line companion show: their columns (captions in UTF-8,
// whether a column holds numbers) and the cells of a row. The design widths are the defaults of
// the settings that keep them; the battle tables' rows and captions are the roster's.
#pragma once

#include "battle/Roster.h"
#include "log/Member.h"

#include <array>
#include <string>
#include <string_view>

namespace veldramor {

struct TableColumn {
    std::string_view Caption; // UTF-8
    bool Number = false;      // right-aligned, sorted by value
};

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

// The warrior table: the five parameters of every member.
struct WarriorCol {
    enum : int { ID, Handle, LifeForce, Armament, Destructive, Retaliation, Defence, Count };
};
const std::array<TableColumn, WarriorCol::Count>& WarriorColumns();
// ID and handle in their Shift-JIS bytes, the parameters as whole numbers in plain decimal.
std::array<std::string, WarriorCol::Count> WarriorRowCells(const Member& member);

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

} // namespace veldramor

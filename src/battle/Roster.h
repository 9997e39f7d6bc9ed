// The battle roster: warriors made from warrior-table rows, kept in two groups in ascending
// member-ID order.
#pragma once

#include "battle/BattleTexts.h"
#include "log/Member.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

struct Warrior {
    veldramor::Member* Member = nullptr; // not owned
    IndividualSayList SayList; // the member's entries restricted to the roster, shares recomputed
    float LifeForce = 0;
    float LifeForceRate = 0;
    float Armament = 0;
    float DestructivePower = 0;
    float RetaliationPower = 0;
    float Defence = 0;
    float ArmamentRate = 0;
    float DestructivePowerRate = 0;
    float RetaliationPowerRate = 0;
    float DefenceRate = 0;
    float EnergyLevel = 0;
    // The three state cells of the warrior's battle-table row, as the table shows them.
    std::string JudgeCell = "-";  // 判定
    std::string TimeCell = "-";   // 活動時間
    std::string EnergyCell = "-"; // EnergyLevel
    // The number the 判定 cell holds: the placing of a stopped warrior, 0 for "-" and "WIN".
    int32_t Placing = 0;
};

using WarriorList = std::vector<std::unique_ptr<Warrior>>;

// Side 1 is group A, side 2 group B; index 0 is unused so that sides index directly.
struct BattleGroups {
    std::array<WarriorList, 3> BattleList;
    bool GroupMode = false;
    WarriorList& A() { return BattleList[1]; }
    WarriorList& B() { return BattleList[2]; }
};

int WarriorCompare(const Warrior& a, const Warrior& b);
// Index of the warrior with that member ID, or -1 (bisection).
int WarriorFind(const WarriorList& list, std::string_view id);

// One selected row of the warrior table: its ID cell and its five parameter cells as shown.
struct WarriorRow {
    std::string ID;
    std::array<std::string, 5> Cells; // 生命力, 武装, 破壊力, 報復攻撃力, 防御性能
};

// Adds the rows to the group of the side (1 or 2): rows whose ID is not a member, or that are in
// either group already, are skipped; each group stays in ascending ID order.
void GroupAdd(BattleGroups& groups, int side, const MemberList& members,
              const std::vector<WarriorRow>& selectedRows);
// Removes the warriors at the selected indexes (walking from the last to the first).
void GroupDel(WarriorList& list, const std::vector<bool>& selected);
void GroupClear(WarriorList& list);
void WarriorDelete(WarriorList& list, int index);

// Whether a battle may start: in group mode both groups hold a warrior, otherwise group A holds
// at least two. When not, the caller shows texts::kSelectWarriors.
bool RosterReady(const BattleGroups& groups);
// The main window's preparation of a battle: sorts both groups by member ID and rebuilds the
// SayList of every warrior of the participating groups (group A; in group mode also group B):
// the member's entries that name a participating warrior, in the member's order, with both shares
// recomputed over the kept entries.
void BattlePrepare(BattleGroups& groups);
void SayListRebuild(Warrior& warrior, const BattleGroups& groups);

// The battle window's showing: rates of the five parameters against the maxima over the
// participating warriors (a maximum of 0 gives the rate 0).
void RatesCalc(BattleGroups& groups);
// Puts the three state cells of every warrior of the list back to "-" (a freshly filled table).
void BattleTableFill(WarriorList& list);
// The ten cells of a warrior's battle-table row, in column order: ID, handle, EnergyLevel, 判定,
// 活動時間, then the five parameters rounded to whole numbers. Shift-JIS bytes.
std::array<std::string, 10> BattleRowCells(const Warrior& warrior);
// The ten column captions of the battle tables (Shift-JIS bytes), in Japanese or in English.
const std::array<std::string_view, 10>&
BattleTableCaptions(MessageLanguage language = MessageLanguage::Japanese);
// The start of every battle: energy back to the full level, the EnergyLevel cell showing it, the
// 判定 and 活動時間 cells "-".
void WarriorReset(WarriorList& list);

// "%.3f" of value x 1000 (an energy level as the tables and messages show it).
std::string FormatEnergy(float level);

} // namespace veldramor

/*
 * Builds the two battle groups and readies their warriors for a battle. GroupAdd inserts warriors
 * in member-ID order, and WarriorFind's bisection depends on that order. BattlePrepare re-sorts
 * the groups and rebuilds each participating warrior's SayList. RatesCalc sets the five rates, and
 * WarriorReset then starts each battle from LifeForceRate. The remaining functions give the
 * table's cells and captions.
 */
#include "battle/Roster.h"

#include "battle/BattleTexts.h"
#include "log/PlainNumber.h"
#include "warrior/Params.h"

#include <algorithm>
#include <cassert>

namespace veldramor {

int WarriorCompare(const Warrior& a, const Warrior& b) {
    return CompareId(a.Member->ID, b.Member->ID);
}

// Keeps list[low] below id and list[high] above it, with -1 and size as sentinels, so the list
// must be in ascending CompareId order. For IDs at indexes 0 to 3 and id at index 2: middle 1 is
// below, so low = 1; then middle 2 matches.
int WarriorFind(const WarriorList& list, std::string_view id) {
    int low = -1;
    int high = static_cast<int>(list.size());
    while (high > low + 1) {
        const int middle = (low + high) / 2;
        const int c = CompareId(list[middle]->Member->ID, id);
        if (c == 0) {
            return middle;
        }
        if (c < 0) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return -1;
}

void GroupAdd(BattleGroups& groups, int side, const MemberList& members,
              const std::vector<WarriorRow>& selectedRows) {
    WarriorList& own = groups.BattleList[side];
    // 3 - side picks the other group, so an ID already in either group is never added twice.
    const WarriorList& other = groups.BattleList[3 - side];
    for (const WarriorRow& row : selectedRows) {
        int memberIndex = 0;
        if (!FindMember(members, row.ID, memberIndex)) {
            continue;
        }
        if (WarriorFind(own, row.ID) >= 0 || WarriorFind(other, row.ID) >= 0) {
            continue;
        }
        std::array<int32_t, 5> values{};
        bool ok = true;
        // The loop stops at the first cell that does not read as a whole number.
        for (size_t i = 0; i < values.size() && ok; ++i) {
            ok = ParseLogInt(row.Cells[i], values[i]);
        }
        // The table holds whole numbers written without locale, so they always read back; a row
        // that does not would be a fault, never a silent skip.
        assert(ok && "a warrior-table cell did not read back as a whole number");
        if (!ok) {
            continue;
        }
        auto w = std::make_unique<Warrior>();
        w->Member = members[memberIndex].get();
        w->LifeForce = static_cast<float>(values[0]);
        w->Armament = static_cast<float>(values[1]);
        w->DestructivePower = static_cast<float>(values[2]);
        w->RetaliationPower = static_cast<float>(values[3]);
        w->Defence = static_cast<float>(values[4]);
        // upper_bound finds the first warrior with a greater ID, so the list stays ascending
        // without a re-sort.
        const auto at =
            std::upper_bound(own.begin(), own.end(), w, [](const auto& a, const auto& b) {
                return WarriorCompare(*a, *b) < 0;
            });
        own.insert(at, std::move(w));
    }
}

void GroupDel(WarriorList& list, const std::vector<bool>& selected) {
    // Walking back from the end means each erase shifts only warriors already visited. Only
    // indexes present in both the list and selected are looked at.
    for (int i = static_cast<int>(std::min(list.size(), selected.size())) - 1; i >= 0; --i) {
        if (selected[i]) {
            WarriorDelete(list, i);
        }
    }
}

void GroupClear(WarriorList& list) {
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        WarriorDelete(list, i);
    }
}

void WarriorDelete(WarriorList& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) {
        return;
    }
    list.erase(list.begin() + index);
}

bool RosterReady(const BattleGroups& groups) {
    if (groups.GroupMode) {
        return !groups.BattleList[1].empty() && !groups.BattleList[2].empty();
    }
    // Outside group mode group B plays no part, so group A must hold two warriors to fight each
    // other.
    return groups.BattleList[1].size() >= 2;
}

namespace {

// The shares of a list whose comment count or volume adds up to 0 (data that did not come from a
// log): a share over a total of 0 is 0.
void SharesWithZeroTotal(IndividualSayList& list) {
    int32_t count = 0;
    int32_t volume = 0;
    for (const auto& s : list) {
        count = WrapAdd(count, s.SayCount);
        volume = WrapAdd(volume, s.SayVolume);
    }
    // Each share is divided in long double and then rounded to float: a count of 3 over a total of
    // 4 gives 0.75.
    for (auto& s : list) {
        s.Coef1 = count == 0 ? 0.0f
                             : static_cast<float>(static_cast<long double>(s.SayCount) /
                                                  static_cast<long double>(count));
        s.Coef2 = volume == 0 ? 0.0f
                              : static_cast<float>(static_cast<long double>(s.SayVolume) /
                                                   static_cast<long double>(volume));
    }
}

int SideCount(const BattleGroups& groups) {
    return groups.GroupMode ? 2 : 1;
}

} // namespace

void SayListRebuild(Warrior& warrior, const BattleGroups& groups) {
    warrior.SayList.clear();
    // WarriorFind bisects, so both groups must already be in ID order, as BattlePrepare makes them
    // before calling this.
    for (const IndividualSay& entry : warrior.Member->SayList) {
        if (WarriorFind(groups.BattleList[1], entry.ID) >= 0 ||
            (groups.GroupMode && WarriorFind(groups.BattleList[2], entry.ID) >= 0)) {
            warrior.SayList.push_back(entry);
        }
    }
    // When SayRateCalc returns false, the shares are set here instead.
    if (!SayRateCalc(warrior.SayList)) {
        SharesWithZeroTotal(warrior.SayList);
    }
}

void BattlePrepare(BattleGroups& groups) {
    for (int side = 1; side <= 2; ++side) {
        // Sorting comes before the SayList rebuild because SayListRebuild looks warriors up by
        // bisection.
        std::stable_sort(groups.BattleList[side].begin(), groups.BattleList[side].end(),
                         [](const auto& a, const auto& b) { return WarriorCompare(*a, *b) < 0; });
    }
    for (int side = 1; side <= SideCount(groups); ++side) {
        for (auto& w : groups.BattleList[side]) {
            SayListRebuild(*w, groups);
        }
    }
}

void RatesCalc(BattleGroups& groups) {
    // The maxima start at 0, so if every value of a parameter is 0 or below, its maximum stays 0
    // and every rate is 0. A LifeForce of 50 against a maximum of 200 gives 0.25.
    float maxLife = 0, maxArm = 0, maxDestr = 0, maxRetal = 0, maxDef = 0;
    for (int side = 1; side <= SideCount(groups); ++side) {
        for (const auto& w : groups.BattleList[side]) {
            maxLife = w->LifeForce > maxLife ? w->LifeForce : maxLife;
            maxArm = w->Armament > maxArm ? w->Armament : maxArm;
            maxDestr = w->DestructivePower > maxDestr ? w->DestructivePower : maxDestr;
            maxRetal = w->RetaliationPower > maxRetal ? w->RetaliationPower : maxRetal;
            maxDef = w->Defence > maxDef ? w->Defence : maxDef;
        }
    }
    const auto rate = [](float value, float maximum) {
        return maximum > 0 ? static_cast<float>(static_cast<long double>(value) /
                                                static_cast<long double>(maximum))
                           : 0.0f;
    };
    for (int side = 1; side <= SideCount(groups); ++side) {
        for (auto& w : groups.BattleList[side]) {
            w->LifeForceRate = rate(w->LifeForce, maxLife);
            w->ArmamentRate = rate(w->Armament, maxArm);
            w->DestructivePowerRate = rate(w->DestructivePower, maxDestr);
            w->RetaliationPowerRate = rate(w->RetaliationPower, maxRetal);
            w->DefenceRate = rate(w->Defence, maxDef);
        }
    }
}

void BattleTableFill(WarriorList& list) {
    for (auto& w : list) {
        w->EnergyCell = texts::kDash;
        w->JudgeCell = texts::kDash;
        w->TimeCell = texts::kDash;
        w->Placing = 0;
    }
}

namespace {

std::string FormatWhole(float value) {
    const long double r = RoundHalfEven(value);
    // -0 == 0 holds, so a zero result, negative zero included, is written as "0".
    if (r == 0) {
        return "0";
    }
    return FixedDecimal(r, 0);
}

} // namespace

std::array<std::string, 10> BattleRowCells(const Warrior& w) {
    return {w.Member->ID,
            w.Member->Handle,
            w.EnergyCell,
            w.JudgeCell,
            w.TimeCell,
            FormatWhole(w.LifeForce),
            FormatWhole(w.Armament),
            FormatWhole(w.DestructivePower),
            FormatWhole(w.RetaliationPower),
            FormatWhole(w.Defence)};
}

const std::array<std::string_view, 10>& BattleTableCaptions(MessageLanguage language) {
    // The Japanese captions are built on the first call, and the reference returned stays valid
    // for the life of the program.
    static const std::array<std::string_view, 10> captions{
        texts::kCaptionID,       texts::kCaptionHandle,      texts::kCaptionEnergy,
        texts::kCaptionJudge,    texts::kCaptionTime,        texts::kCaptionLifeForce,
        texts::kCaptionArmament, texts::kCaptionDestructive, texts::kCaptionRetaliation,
        texts::kCaptionDefence};
    return language == MessageLanguage::English ? texts::kCaptionsEn : captions;
}

std::string FormatEnergy(float level) {
    // A level of 0.5 gives 500 with three decimals: "500.000".
    return FixedDecimal(static_cast<long double>(level) * 1000.0L, 3);
}

void WarriorReset(WarriorList& list) {
    for (auto& w : list) {
        // Energy starts at LifeForceRate, so RatesCalc must run first; otherwise every warrior
        // starts at 0. Placing 0 matches the "-" in the 判定 cell.
        w->EnergyLevel = w->LifeForceRate;
        w->EnergyCell = FormatEnergy(w->LifeForceRate);
        w->JudgeCell = texts::kDash;
        w->TimeCell = texts::kDash;
        w->Placing = 0;
    }
}

} // namespace veldramor

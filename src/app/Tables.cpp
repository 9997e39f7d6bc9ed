#include "app/Tables.h"

#include "log/PlainNumber.h"
#include "warrior/Params.h"

namespace veldramor {

const std::array<TableColumn, StatCol::Count>& StatisticsColumns() {
    static const std::array<TableColumn, StatCol::Count> columns{{{"ID", false},
                                                                  {"ハンドル", false},
                                                                  {"発言数", true},
                                                                  {"発言量", true},
                                                                  {"ルート発言数", true},
                                                                  {"ルート発言量", true},
                                                                  {"被コメント数", true},
                                                                  {"被コメント量", true},
                                                                  {"コメント先数", true}}};
    return columns;
}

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

const std::array<TableColumn, WarriorCol::Count>& WarriorColumns() {
    static const std::array<TableColumn, WarriorCol::Count> columns{{{"ID", false},
                                                                     {"ハンドル", false},
                                                                     {"生命力", true},
                                                                     {"武装", true},
                                                                     {"破壊力", true},
                                                                     {"報復攻撃力", true},
                                                                     {"防御性能", true}}};
    return columns;
}

std::array<std::string, WarriorCol::Count> WarriorRowCells(const Member& m) {
    return {m.ID,
            m.Handle,
            std::to_string(m.LifeForce),
            FormatParameter(m.Armament),
            FormatParameter(m.DestructivePower),
            FormatParameter(m.RetaliationPower),
            FormatParameter(m.Defence)};
}

WarriorRow WarriorRowOf(const std::array<std::string, WarriorCol::Count>& cells) {
    return {cells[WarriorCol::ID],
            {cells[WarriorCol::LifeForce], cells[WarriorCol::Armament],
             cells[WarriorCol::Destructive], cells[WarriorCol::Retaliation],
             cells[WarriorCol::Defence]}};
}

const std::array<TableColumn, CoefCol::Count>& CoefColumns() {
    static const std::array<TableColumn, CoefCol::Count> columns{
        {{"ID", false}, {"ハンドル", false}, {"係数１", true}, {"係数２", true}}};
    return columns;
}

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
    int index = 0;
    std::string handle = FindMember(members, entry.ID, index)
                             ? members[static_cast<size_t>(index)]->Handle
                             : std::string("--");
    return {entry.ID, std::move(handle), FormatCoef(entry.Coef1, decimalSeparator),
            FormatCoef(entry.Coef2, decimalSeparator)};
}

} // namespace veldramor

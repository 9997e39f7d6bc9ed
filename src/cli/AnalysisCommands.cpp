// The analysis subcommands: stats, warriors, targets and save.
#include "CliCommon.h"

#include "app/Tables.h"

#include <array>
#include <iostream>

namespace veldramor::cli {

namespace {

// Parses "FILE [--sjis]" and the given number of further positional arguments.
bool ParseArgs(const std::vector<std::string>& args, size_t positional,
               std::vector<std::string>& values, bool& sjis, std::ostream& err, const char* usage) {
    sjis = false;
    for (const auto& a : args) {
        if (a == "--sjis") {
            sjis = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            err << "veldramor-cli: unknown option " << a << "\nusage: " << usage << "\n";
            return false;
        } else {
            values.push_back(a);
        }
    }
    if (values.size() != positional) {
        err << "usage: " << usage << "\n";
        return false;
    }
    return true;
}

// A table of the core: the captions, then one row per item, the ID and handle columns converted
// from Shift-JIS as the output asks.
template <size_t N> void Captions(const TextOut& t, const std::array<TableColumn, N>& columns) {
    std::vector<std::string> cells;
    for (const TableColumn& c : columns) {
        cells.push_back(t.Sys(c.Caption));
    }
    t.Row(cells);
}

template <size_t N> void Cells(const TextOut& t, const std::array<std::string, N>& row) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < N; ++i) {
        cells.push_back(i < 2 ? t.Log(row[i]) : row[i]);
    }
    t.Row(cells);
}

} // namespace

int CmdStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> v;
    bool sjis = false;
    if (!ParseArgs(args, 1, v, sjis, err, "veldramor-cli stats FILE [--sjis]")) {
        return kExitUsage;
    }
    TSession session;
    if (!LoadInput(v[0], session, err)) {
        return kExitError;
    }
    const TMemberList& members = session.Members();
    const TextOut t(out, sjis);
    Captions(t, StatisticsColumns());
    for (const auto& m : members) {
        Cells(t, StatisticsRowCells(*m));
    }
    return out ? kExitOk : kExitError;
}

int CmdWarriors(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> v;
    bool sjis = false;
    if (!ParseArgs(args, 1, v, sjis, err, "veldramor-cli warriors FILE [--sjis]")) {
        return kExitUsage;
    }
    TSession session;
    if (!LoadInput(v[0], session, err)) {
        return kExitError;
    }
    const TMemberList& members = session.Members();
    const TextOut t(out, sjis);
    Captions(t, WarriorColumns());
    for (const auto& m : members) {
        Cells(t, WarriorRowCells(*m));
    }
    return out ? kExitOk : kExitError;
}

int CmdTargets(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> v;
    bool sjis = false;
    if (!ParseArgs(args, 2, v, sjis, err, "veldramor-cli targets FILE ID [--sjis]")) {
        return kExitUsage;
    }
    TSession session;
    if (!LoadInput(v[0], session, err)) {
        return kExitError;
    }
    const TMemberList& members = session.Members();
    int index = 0;
    if (!FindMember(members, v[1], index)) {
        err << "veldramor-cli: " << v[1] << " is not a member\n";
        return kExitError;
    }
    const TextOut t(out, sjis);
    Captions(t, CoefColumns());
    for (const auto& s : members[static_cast<size_t>(index)]->SayList) {
        Cells(t, CoefRowCells(s, members));
    }
    return out ? kExitOk : kExitError;
}

int CmdSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    (void)out;
    std::vector<std::string> v;
    bool sjis = false;
    if (!ParseArgs(args, 2, v, sjis, err, "veldramor-cli save LOG OUT") || sjis) {
        if (sjis) {
            err << "usage: veldramor-cli save LOG OUT\n";
        }
        return kExitUsage;
    }
    TSession session;
    if (!LoadLog(v[0], session, err)) {
        return kExitError;
    }
    std::string reason;
    if (!session.SaveParams(v[1], &reason)) {
        err << "戦闘パラメータの保存が失敗しました。 (" << v[1] << ": " << reason << ")\n";
        return kExitError;
    }
    return kExitOk;
}

} // namespace veldramor::cli

// The analysis subcommands: stats, warriors, targets and save.
#include "CliCommon.h"

#include "log/LogRun.h"
#include "warrior/ParamFile.h"
#include "warrior/Params.h"

#include <cmath>
#include <cstdio>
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

std::string Dec(int32_t v) {
    return std::to_string(v);
}

std::string Coef(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2Lf", static_cast<long double>(v) * 10000.0L);
    return buf;
}

} // namespace

int CmdStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> v;
    bool sjis = false;
    if (!ParseArgs(args, 1, v, sjis, err, "veldramor-cli stats FILE [--sjis]")) {
        return kExitUsage;
    }
    TMemberList members;
    if (!LoadInput(v[0], members, err)) {
        return kExitError;
    }
    const TextOut t(out, sjis);
    t.Row({t.Sys("ID"), t.Sys("ハンドル"), t.Sys("発言数"), t.Sys("発言量"), t.Sys("ルート発言数"),
           t.Sys("ルート発言量"), t.Sys("被コメント数"), t.Sys("被コメント量"),
           t.Sys("コメント先数")});
    for (const auto& m : members) {
        t.Row({t.Log(m->ID), t.Log(m->Handle), Dec(m->SayCount), Dec(m->SayVolume),
               Dec(m->RootSayCount), Dec(m->RootSayVolume), Dec(m->CommentedCount),
               Dec(m->CommentedVolume), std::to_string(m->SayList.size())});
    }
    return out ? kExitOk : kExitError;
}

int CmdWarriors(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> v;
    bool sjis = false;
    if (!ParseArgs(args, 1, v, sjis, err, "veldramor-cli warriors FILE [--sjis]")) {
        return kExitUsage;
    }
    TMemberList members;
    if (!LoadInput(v[0], members, err)) {
        return kExitError;
    }
    const TextOut t(out, sjis);
    t.Row({t.Sys("ID"), t.Sys("ハンドル"), t.Sys("生命力"), t.Sys("武装"), t.Sys("破壊力"),
           t.Sys("報復攻撃力"), t.Sys("防御性能")});
    for (const auto& m : members) {
        t.Row({t.Log(m->ID), t.Log(m->Handle), Dec(m->LifeForce), FormatParameter(m->Armament),
               FormatParameter(m->DestructivePower), FormatParameter(m->RetaliationPower),
               FormatParameter(m->Defence)});
    }
    return out ? kExitOk : kExitError;
}

int CmdTargets(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> v;
    bool sjis = false;
    if (!ParseArgs(args, 2, v, sjis, err, "veldramor-cli targets FILE ID [--sjis]")) {
        return kExitUsage;
    }
    TMemberList members;
    if (!LoadInput(v[0], members, err)) {
        return kExitError;
    }
    int index = 0;
    if (!FindMember(members, v[1], index)) {
        err << "veldramor-cli: " << v[1] << " is not a member\n";
        return kExitError;
    }
    const TextOut t(out, sjis);
    t.Row({t.Sys("ID"), t.Sys("ハンドル"), t.Sys("係数１"), t.Sys("係数２")});
    for (const auto& s : members[static_cast<size_t>(index)]->SayList) {
        int ti = 0;
        const std::string handle = FindMember(members, s.ID, ti)
                                       ? t.Log(members[static_cast<size_t>(ti)]->Handle)
                                       : std::string("--");
        t.Row({t.Log(s.ID), handle, Coef(s.Coef1), Coef(s.Coef2)});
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
    TMemberList members;
    if (!LoadLog(v[0], members, err)) {
        return kExitError;
    }
    std::string reason;
    if (!SaveParamFile(v[1], members, &reason)) {
        err << "戦闘パラメータの保存が失敗しました。 (" << v[1] << ": " << reason << ")\n";
        return kExitError;
    }
    return kExitOk;
}

} // namespace veldramor::cli

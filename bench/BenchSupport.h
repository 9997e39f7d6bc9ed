// Shared pieces of the benchmarks: generated rosters (members with parameters and comment-target
// lists like a busy forum's, and the warrior-table rows that add them to a group), a host without
// a window, and the yardstick of one random draw.
#pragma once

#include "battle/BattleEngine.h"
#include "battle/BattleRandom.h"
#include "battle/Roster.h"
#include "log/Member.h"
#include "warrior/Params.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace veldramor::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// No window: no events, no pauses.
struct NoHost final : IBattleHost {
    void ProcessEvents() override {}
    void SpeedPause() override {}
};

// Nanoseconds per Random() draw of the seeded generator.
inline double DrawNs() {
    SeededRandom r(7);
    double sink = 0;
    const int count = 20000000;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        sink += r.Random();
    }
    const double ns = Seconds(Clock::now() - start) * 1e9 / count;
    if (sink < 0) {
        std::puts("");
    }
    return ns;
}

// n members with parameters and comment-target lists of up to 12 entries each, like a busy
// forum's.
inline MemberList Members(int n, uint64_t seed) {
    std::mt19937_64 g(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    MemberList members;
    char id[16];
    for (int i = 0; i < n; ++i) {
        auto m = std::make_unique<Member>();
        std::snprintf(id, sizeof id, "AAA%05d", i);
        m->ID = id;
        m->Handle = "member" + std::to_string(i);
        m->LifeForce = uniform(50, 400);
        m->Armament = static_cast<float>(uniform(20, 300));
        m->DestructivePower = static_cast<float>(uniform(20, 400));
        m->RetaliationPower = static_cast<float>(uniform(50, 600));
        m->Defence = static_cast<float>(uniform(1, 250));
        members.push_back(std::move(m));
    }
    for (auto& m : members) {
        const int targets = uniform(0, 12);
        for (int k = 0; k < targets; ++k) {
            IndividualSay s;
            s.ID = members[uniform(0, n - 1)]->ID;
            int at = 0;
            if (FindIndividualSay(m->SayList, s.ID, at)) {
                continue;
            }
            s.SayCount = uniform(1, 20);
            s.SayVolume = s.SayCount * uniform(100, 2000);
            m->SayList.insert(m->SayList.begin() + at, s);
        }
        SayRateCalc(m->SayList);
    }
    return members;
}

inline std::vector<WarriorRow> Rows(const MemberList& members, int from, int to) {
    std::vector<WarriorRow> rows;
    for (int i = from; i < to; ++i) {
        const Member& m = *members[i];
        rows.push_back({m.ID,
                        {std::to_string(m.LifeForce), FormatParameter(m.Armament),
                         FormatParameter(m.DestructivePower), FormatParameter(m.RetaliationPower),
                         FormatParameter(m.Defence)}});
    }
    return rows;
}

// A roster of n generated members: group A alone, or the first half against the second.
inline BattleGroups GeneratedGroups(const MemberList& members, int n, bool group) {
    BattleGroups groups;
    groups.GroupMode = group;
    if (group) {
        GroupAdd(groups, 1, members, Rows(members, 0, n / 2));
        GroupAdd(groups, 2, members, Rows(members, n / 2, n));
    } else {
        GroupAdd(groups, 1, members, Rows(members, 0, n));
    }
    BattlePrepare(groups);
    return groups;
}

} // namespace veldramor::bench

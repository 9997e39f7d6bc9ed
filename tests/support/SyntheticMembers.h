// Members made up for tests and benchmarks that need many of them: member i is "AAA" + i with the
// handle handlePrefix + i (Shift-JIS bytes), its article count falls with i, and it comments on
// `targets` others drawn (seeded) mostly among the first ones.
#pragma once

#include "log/Member.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace vdtest {

inline veldramor::MemberList SyntheticMembers(int n, int targets, uint64_t seed,
                                              const std::string& handlePrefix = "m") {
    using namespace veldramor;
    std::mt19937_64 g(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    MemberList members;
    char id[16];
    for (int i = 0; i < n; ++i) {
        auto m = std::make_unique<Member>();
        std::snprintf(id, sizeof id, "AAA%05d", i);
        m->ID = id;
        m->Handle = handlePrefix + std::to_string(i);
        m->SayCount = static_cast<int32_t>(4000.0 / std::pow(i + 1.0, 0.8)) + 1;
        m->SayVolume = m->SayCount * 400;
        members.push_back(std::move(m));
    }
    for (auto& m : members) {
        for (int k = 0; k < targets && k < n - 1;) {
            const int t = static_cast<int>(n * std::pow(u(g), 3.0));
            int at = 0;
            if (members[static_cast<size_t>(t)].get() == m.get() ||
                FindIndividualSay(m->SayList, members[static_cast<size_t>(t)]->ID, at)) {
                continue;
            }
            IndividualSay s;
            s.ID = members[static_cast<size_t>(t)]->ID;
            s.SayCount = 1 + static_cast<int32_t>(20 * std::pow(u(g), 4.0));
            s.SayVolume = s.SayCount * 300;
            m->SayList.insert(m->SayList.begin() + at, s);
            ++k;
        }
    }
    return members;
}

} // namespace vdtest

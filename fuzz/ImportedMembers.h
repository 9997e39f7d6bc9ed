// What every completed import must give, whatever bytes it read: one identity per member in the
// same order, well-formed IDs in ascending order, handles of at most 16 bytes, and as many
// comments given as received. A breach ends the process, for the fuzzer to keep the input.
#pragma once

#include "import/Import.h"
#include "log/Member.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace veldramor::fuzz {

inline void CheckImportedMembers(const MemberList& members,
                                 const std::vector<ImportIdentity>& identities) {
    if (identities.size() != members.size()) {
        std::abort();
    }
    int64_t given = 0;
    int64_t received = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = *members[i];
        if (!IsMemberId(m.ID) || m.ID != identities[i].ID || m.Handle.size() > 16 ||
            (i > 0 && CompareId(members[i - 1]->ID, m.ID) >= 0)) {
            std::abort();
        }
        received += m.CommentedCount;
        for (const auto& s : m.SayList) {
            given += s.SayCount;
        }
    }
    if (given != received) {
        std::abort();
    }
}

} // namespace veldramor::fuzz

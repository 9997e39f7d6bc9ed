// A generated discussion in one of the import formats, as text, for the import tests.
#pragma once

#include "ImportGen.h"

#include <sstream>
#include <string>

namespace vdtest {

inline std::string GeneratedImport(veldramor::tools::ImportGenFormat format, int64_t messages,
                                   uint64_t seed, int members) {
    veldramor::tools::ImportGenOptions o;
    o.seed = seed;
    o.members = members;
    o.messages = messages;
    std::ostringstream out;
    veldramor::tools::GenerateImport(format, o, out);
    return out.str();
}

} // namespace vdtest

// The battle parameter file reader on arbitrary bytes: it fails or succeeds, never crashes, and
// its allocations stay within what the input can justify.
#include "warrior/ParamFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace veldramor;
    MemberList members;
    std::string why;
    ParseParamFile(std::string_view(reinterpret_cast<const char*>(data), size), members, &why);
    return 0;
}

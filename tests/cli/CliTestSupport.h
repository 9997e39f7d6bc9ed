// Calls of the command-line companion's commands with their output and error text caught.
#pragma once

#include "CliCommon.h"

#include <sstream>
#include <string>
#include <vector>

namespace vdtest {

struct Result {
    int rc;
    std::string out, err;
};

using Command = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

inline Result Call(Command command, std::vector<std::string> args) {
    std::ostringstream out, err;
    const int rc = command(args, out, err);
    return {rc, out.str(), err.str()};
}

} // namespace vdtest

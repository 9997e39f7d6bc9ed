// Calls of the command-line companion's commands with their output and error text caught.
#pragma once

#include "CliCommon.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vdtest {

struct Result {
    int rc;
    std::string out, err;
};

using Command = veldramor::cli::CommandHandler;

// The handler of a command of the program's table, by its name.
inline Command Handler(std::string_view name) {
    const veldramor::cli::CommandEntry* const entry = veldramor::cli::FindCommand(name);
    return entry != nullptr ? entry->Run : Command();
}

inline Result Call(Command command, std::vector<std::string> args) {
    std::ostringstream out, err;
    const int rc = command(args, out, err);
    return {rc, out.str(), err.str()};
}

} // namespace vdtest

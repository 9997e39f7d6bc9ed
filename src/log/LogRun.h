// The log run: reads a forum log into member statistics through the three counting passes, with
// progress, an abort flag and a hook that lets pending window events run.
#pragma once

#include "log/Member.h"

#include <functional>
#include <string>

namespace veldramor {

struct LogRunHooks {
    // Lets pending window events run (once per article in passes 1 and 2).
    std::function<void()> yield;
    // Progress on the 0 to 1000 scale, told when the value changes; pass 1 fills once, pass 2
    // starts again from 0.
    std::function<void(int)> progress;
    // The abort flag, tested where the run tests it. May be null.
    const bool* abortFlag = nullptr;
};

enum class LogRunResult { Completed, Aborted, Failed };

// Runs the analysis of one forum log into lists built aside. Only a completed run puts them into
// members and articles; an aborted or failed run leaves both as they were. The caller clears the
// abort flag before the run, and derives the parameters (WarriorPrmCalc) after a completed one.
// error receives a reason on failure.
LogRunResult RunLog(const std::string& path, MemberList& members, ArticleList& articles,
                    const LogRunHooks& hooks, std::string* error = nullptr);

} // namespace veldramor

// A seeded generator of forum logs for samples, tests and benchmarks: threads of root articles
// and comment chains, members of uneven activity, Japanese handles and bodies, in Shift-JIS.
#pragma once

#include <cstdint>
#include <ostream>

namespace veldramor::tools {

struct ForumGenOptions {
    uint64_t seed = 1;
    int members = 40;         // number of members
    int64_t articles = 400;   // number of articles (ignored when targetBytes > 0)
    int64_t targetBytes = 0;  // when > 0: write articles until the log reaches this size
    int averageBodyLines = 6; // body lines per article on average
    bool preamble = true;     // a few lines of capture noise before the first article
};

// Writes the log; returns the number of articles written (the closing header line not counted).
int64_t GenerateForumLog(const ForumGenOptions& options, std::ostream& out);

} // namespace veldramor::tools

// A run over several inputs read in shares: each process of a run spread over several reads a
// stretch of the inputs into a sink of its own, and the keys of all shares compare as in one run.
#pragma once

#include "import/Import.h"
#include "import/ImportSink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldramor::import {

// One file of a run: given as an input, or found in a folder.
struct InputEntry {
    std::string Path;
    bool Named = false;
    uint64_t Size = 0;
};

// The files a run over paths reads, in reading order (folders expanded as RunImports does); the
// entries of folders that are no regular file are passed over in summary. Throws ImportError.
std::vector<InputEntry> ListInputs(const std::vector<std::string>& paths, ImportSummary& summary);

// What the reading of the files before a share leaves that the reading of the share depends
// on: the sites of the site dumps met (their numbers name their users and keys), and the users
// of the Slack exports read (the handles of later day files).
struct ShareCarry {
    std::vector<std::string> Sites;                              // in order of first meeting
    std::vector<std::pair<std::string, std::string>> SlackUsers; // id and handle, as read
    // Whether the stretch read a file of a Slack export (whose handles the users before give).
    bool ReadSlack = false;
    // Appends what a later stretch of the inputs left (after this one's), as one reading of
    // both stretches would have it.
    void Add(const ShareCarry& later);
};

// Reads files into the sink as RunImports does, noting what was read and passed over in summary
// and what was skipped in report (whose Messages follows the sink's count). With a tag, every
// space of message IDs is marked in the keys, the first as well, and each thread file's space
// carries the tag: shares read with distinct tags then give keys that compare across shares as
// the keys of one run do. carry: what the files before these left; after (may be null)
// receives what these leave, carry included. Returns early when the sink is aborted. Throws
// ImportError naming the file at fault.
void ReadInputs(const std::vector<InputEntry>& files, std::optional<InputFormat> format,
                const ImportOptions& options, MessageSink& sink, std::string_view tag,
                ImportSummary& summary, ImportReport& report, const ShareCarry& carry = {},
                ShareCarry* after = nullptr);

} // namespace veldramor::import

// A run over several inputs read in shares: each process of a run spread over several reads a
// stretch of the inputs into a sink of its own, and the keys of all shares compare as in one run.
#pragma once

#include "import/Import.h"
#include "import/ImportSink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// Reads files into the sink as RunImports does, noting what was read and passed over in summary
// and what was skipped in report (whose Messages follows the sink's count). With a tag, every
// space of message IDs is marked in the keys, the first as well, and each thread file's space
// carries the tag: shares read with distinct tags then give keys that compare across shares as
// the keys of one run do. Returns early when the sink is aborted. Throws ImportError naming
// the file at fault.
void ReadInputs(const std::vector<InputEntry>& files, std::optional<InputFormat> format,
                const ImportOptions& options, MessageSink& sink, std::string_view tag,
                ImportSummary& summary, ImportReport& report);

} // namespace veldramor::import

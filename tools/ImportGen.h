// A seeded generator of discussions in the import formats (mail archive, chat export, thread
// file, CSV) for samples, tests and benchmarks: members with Japanese and Latin names, threads of
// replies, encoded mail headers.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace veldramor::tools {

enum class ImportGenFormat { Mbox, Chat, Dat, Csv };

struct ImportGenOptions {
    uint64_t seed = 1;
    int members = 12;
    int64_t messages = 60;   // number of messages (ignored when targetBytes > 0)
    int64_t targetBytes = 0; // when > 0: write messages until the file reaches this size
};

// "mbox", "chat", "dat", "csv"; false for anything else.
bool ParseImportGenFormat(std::string_view name, ImportGenFormat& format);

// Writes the file; returns the number of messages written.
int64_t GenerateImport(ImportGenFormat format, const ImportGenOptions& options, std::ostream& out);

} // namespace veldramor::tools

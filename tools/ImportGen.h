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

// When message n (from 1) of a generated file was written, in seconds since 1970 UTC: half an
// hour apart and a few minutes more, from 2024-01-01 00:00 UTC on. Every format writes it (mail
// in several Date: styles and some on the separator line only, chat as ISO 8601 with an offset,
// thread files in Japan time, CSV in a date column as ISO 8601 or Unix seconds).
int64_t ImportGenTime(int64_t n);

// Writes the file; returns the number of messages written.
int64_t GenerateImport(ImportGenFormat format, const ImportGenOptions& options, std::ostream& out);

} // namespace veldramor::tools

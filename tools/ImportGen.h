// A seeded generator of discussions in the import formats (mail archive, chat export, thread
// file, CSV, chat app texts) for samples, tests and benchmarks: members with Japanese and Latin
// names, threads of replies, encoded mail headers.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace veldramor::tools {

enum class ImportGenFormat { Mbox, Chat, Dat, Csv, WhatsApp, Line };

struct ImportGenOptions {
    uint64_t seed = 1;
    int members = 12;
    int64_t messages = 60;   // number of messages (ignored when targetBytes > 0)
    int64_t targetBytes = 0; // when > 0: write messages until the file reaches this size
    // The variant of a chat text: for whatsapp "android" (the default), "android-12h",
    // "android-dots", "ios", "ios-12h"; for line "ja" (the default) or "en".
    std::string style;
};

// Whether the style is one the format has (an empty style is its default).
bool ImportGenStyleKnown(ImportGenFormat format, std::string_view style);

// "mbox", "chat", "dat", "csv", "whatsapp", "line"; false for anything else.
bool ParseImportGenFormat(std::string_view name, ImportGenFormat& format);

// Writes the file; returns the number of messages written.
int64_t GenerateImport(ImportGenFormat format, const ImportGenOptions& options, std::ostream& out);

} // namespace veldramor::tools

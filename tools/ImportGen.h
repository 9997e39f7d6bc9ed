// A seeded generator of discussions in the import formats (mail archive, chat export, thread
// file, CSV, chat app texts) for samples, tests and benchmarks: members with Japanese and Latin
// names, threads of replies, encoded mail headers.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace veldramor::tools {

// Telegram: a Telegram Desktop export of one chat; TelegramAccount: of a whole account (three
// chats); Slack: a workspace export (users.json, channels.json, a folder of days per channel).
enum class ImportGenFormat {
    Mbox,
    Chat,
    Dat,
    Csv,
    WhatsApp,
    Line,
    Telegram,
    TelegramAccount,
    Slack
};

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

// "mbox", "chat", "dat", "csv", "whatsapp", "line", "telegram", "telegram-account", "slack";
// false for anything else.
bool ParseImportGenFormat(std::string_view name, ImportGenFormat& format);

// When message n (from 1) of a generated file was written, in seconds since 1970 UTC: half an
// hour apart and a few minutes more, from 2024-01-01 00:00 UTC on. Every format writes it (mail
// in several Date: styles and some on the separator line only, chat as ISO 8601 with an offset,
// thread files in Japan time, CSV in a date column as ISO 8601 or Unix seconds).
int64_t ImportGenTime(int64_t n);

// Writes the file (a Slack export as a zip archive whose members are stored); returns the number
// of messages written (notices of the system not counted).
int64_t GenerateImport(ImportGenFormat format, const ImportGenOptions& options, std::ostream& out);

// Writes a Slack export file by file (path within the export, content): the channels' days
// first, users.json last, as an export may hold them in any order.
int64_t
GenerateSlackExport(const ImportGenOptions& options,
                    const std::function<void(const std::string&, const std::string&)>& file);

} // namespace veldramor::tools

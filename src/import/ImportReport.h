// What an import passed over or read another way: the lenient reading of real archives skips a
// message it cannot read whole, takes a fallback where one exists (a sender from another field,
// a name's raw text), and stops at damage that makes the rest unreadable, keeping what it read.
// The report counts each by reason and keeps the first cases with where they were.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldramor {

// Why a message was skipped or read another way, or why the reading stopped.
enum class ImportIssue : uint8_t {
    // Skips: the message is passed over, the reading goes on.
    NoSender,      // no identity at all (mail: none of From:, Sender:, Reply-To:, the separator)
    NoId,          // no usable message id where the format needs one (chat, CSV)
    DuplicateId,   // an id used before where ids must be unique (CSV)
    BadSize,       // a size that is not a whole number from 0 to 2147483647 (CSV)
    FieldCount,    // a row with another number of fields than the header (CSV)
    NotUtf8,       // a row that is not UTF-8 text (CSV)
    NotAPost,      // a line that is not a post line (thread files)
    NotAnObject,   // an item that is not a JSON object or not valid JSON (chat)
    NotAMessage,   // a mail message GMime cannot read (mail)
    TooLarge,      // a message over the size bounds (32 MiB, a mail header over 1 MiB)
    SystemMessage, // a line of the service, not of a member: joins, leaves, notices (chat texts)
    // Fallbacks: the message is read, one of its fields another way.
    SenderField,    // the sender from Sender: (no usable From:)
    ReplyTo,        // the sender from Reply-To:
    Separator,      // the sender from the envelope of the "From " separator line
    RawEncodedWord, // a name with a malformed encoded word, kept as its raw text
    UnknownCharset, // a name in a charset not known, read as Latin-1
    NoDate, // a date field that cannot be read (a mail: no date at all); the message keeps none
    // The end of the reading: damage after which nothing more can be read.
    Damage,
};
constexpr size_t kImportIssueCount = static_cast<size_t>(ImportIssue::Damage) + 1;

enum class ImportIssueKind { Skip, Fallback, Damage };
ImportIssueKind KindOf(ImportIssue issue);
// A name for reports: "no-sender", "sender-from-separator", ...
std::string_view ImportIssueName(ImportIssue issue);
// Whether --strict (ImportOptions::Strict) fails the import on this issue: every skip but a
// system message (no member's message is lost), every fallback of the sender, and damage; a
// name's decoding (raw encoded word, Latin-1) was never a failure and is only counted, as is a
// message without a readable date.
bool FailsStrict(ImportIssue issue);

// One case of an issue: the file, the message (or line, for line-based formats) counted from 1
// in the file (0 for damage after the last message), the byte offset of its start in the file,
// and what was wrong.
struct ImportCase {
    ImportIssue Issue = ImportIssue::Damage;
    std::string File;
    uint64_t Message = 0;
    uint64_t Offset = 0;
    std::string Text;
};

struct ImportReport {
    static constexpr size_t kMaxCases = 100;

    // Messages read into the statistics (skipped ones not counted).
    uint64_t Messages = 0;
    std::array<uint64_t, kImportIssueCount> Counts{};
    // The first kMaxCases cases, in reading order.
    std::vector<ImportCase> Cases;
    // The damage that ended a reading, when one did (also among the cases when it fitted): the
    // first kMaxCases of a run over many inputs, Count(ImportIssue::Damage) telling them all.
    std::vector<ImportCase> Stops;
    // Messages left out as outside the period a run read (undated ones included).
    uint64_t OutsidePeriod = 0;
    // The identities an alias table named on its left that the inputs do not hold.
    std::vector<std::string> UnknownAliases;
    // The channels the inputs hold (ImportOptions::Channels), in order of first appearance, each
    // with its messages, those left out by a choice of channels included; empty for inputs
    // without channels.
    std::vector<std::pair<std::string, uint64_t>> Channels;
    // The reply rules the files were read with ("links", "adjacent:5", "none"), each once, in
    // the order of first use.
    std::vector<std::string> ReplyRules;

    void Add(ImportCase c);
    void AddReplyRule(const std::string& rule);
    // Whether a rule other than links was used, which the summary then names.
    bool NamesReplyRules() const;
    void Clear() { *this = ImportReport(); }
    uint64_t Count(ImportIssue issue) const { return Counts[static_cast<size_t>(issue)]; }
    uint64_t Skipped() const;
    uint64_t FallenBack() const;
    // Whether anything was skipped, fallen back on or stopped a reading, or an alias named no
    // identity.
    bool Eventful() const;
    // Adds another report's counts and cases (for several inputs read as one).
    void Merge(const ImportReport& other);
};

// The one-line summary: "read 12,345 messages; skipped 3 (2 without a sender, 1 without an id);
// 5 senders taken from the separator line; reading of FILE stopped at message 9: WHY"; past the
// first three stops, only their number; and "; replies: adjacent:5" when a rule other than links
// was used (all rules used, when several were).
std::string ImportReportSummary(const ImportReport& report);
// The report as a JSON object: summary, messages, skipped, fallbacks, counts by reason name,
// stops, the reply rules used (replies), and the cases (reason, kind, file, message, offset,
// text).
std::string ImportReportJson(const ImportReport& report);

} // namespace veldramor

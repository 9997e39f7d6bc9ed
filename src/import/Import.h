// Imports of discussions kept in other formats (mail archives, chat exports, thread files, CSV):
// each is read into the same member statistics a forum log run produces.
#pragma once

#include "import/Aliases.h"
#include "import/ImportReport.h"
#include "import/ReplyRule.h"
#include "log/LogRun.h"
#include "log/Member.h"
#include "text/Charset.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

enum class InputFormat {
    Log,
    Mbox,
    Chat,
    Dat,
    Csv,
    Pipermail,
    WhatsApp,
    Line,
    Telegram,
    Slack,
    Reddit,
    StackExchange
};

// "log", "mbox", "chat", "dat", "csv", "pipermail" (Mailman 2 monthly text archives),
// "whatsapp" and "line" (the text files of chat apps' exports), "telegram" (Telegram Desktop's
// result.json), "slack" (a workspace export's folder or zip), "reddit" (NDJSON dumps of comments
// and submissions), "stackexchange" (a site's Posts.xml, Comments.xml and Users.xml).
std::string_view InputFormatName(InputFormat format);
std::optional<InputFormat> InputFormatFromName(std::string_view name);

// A file that cannot be imported; the text says where and what was wrong.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the content of a file tells of its format.
struct InputDetection {
    InputFormat Format = InputFormat::Log;
    // Whether the content matched a format; when nothing matched, Format is the forum log, the
    // default.
    bool Recognised = false;
    // Why no reader takes the file, or empty: UTF-16 text, with or without a byte order mark.
    std::string Refusal;
    // What else the content shows when nothing matched (binary data), for the message that
    // nothing was found in it; or empty.
    std::string Note;
};

// The format of a file by its content. A file whose first 64 KiB hold an article the forum log
// reader accepts is a forum log; otherwise the first bytes (and the whole first line) decide, and
// the forum log is the default when nothing else matches. Throws ImportError when the file
// cannot be read.
InputDetection DetectInput(const std::string& path);
InputFormat DetectInputFormat(const std::string& path);
// The same on the first bytes of a file.
InputDetection DetectInputOf(std::string_view head);
InputFormat DetectInputFormatOf(std::string_view head);

// The refusal of a run that found not one message or article: "no messages found in PATH (read
// as FORMAT)", with what else was tried when the format was the default.
std::string NothingFoundMessage(const std::string& path, InputFormat format,
                                const InputDetection* detection);

// One source identity of an import and the member it became.
struct ImportIdentity {
    std::string Source; // the identity as the input names it (UTF-8)
    std::string ID;     // the synthetic member ID
    std::string Handle; // Shift-JIS (CP932), at most 16 bytes
    // The channels (chats, channels of a workspace) the identity wrote in, by the names the
    // input gives them, in byte order of the names; empty for inputs without channels.
    std::vector<std::string> Channels{};
};

// The member ID of the n-th identity (from 0) of an import: three capitals and five digits from
// a fixed hash of the identity; when an earlier identity holds that ID already, the hash of the
// identity with a counter appended is taken instead. taken holds the IDs given so far, as keys.
std::string SyntheticMemberId(std::string_view identity, std::vector<uint64_t>& taken);

// A handle in UTF-8 as Shift-JIS (CP932): characters it lacks and bytes that are not UTF-8
// become "？", control characters a space, and the text is cut to 16 bytes at a character
// boundary.
std::string HandleToSjis(std::string_view utf8);

// The CSV column roles, in the order the --csv-columns names use: "id", "author", "handle",
// "parent", "body", "size", "date".
constexpr int kCsvRoleCount = 7;
std::string_view CsvRoleName(int role);

// The columns of a CSV file as the importer reads them by their names, with its first rows.
struct CsvColumnGuess {
    std::vector<std::string> Header;
    // The role of each column (an index of CsvRoleName), -1 for a column that is ignored. Of
    // two columns claiming a role, the first gets it.
    std::vector<int> Roles;
    // The names give every needed role, each by one column only.
    bool Certain = false;
    // Up to the asked number of rows after the header, as far as the first 256 KiB hold them
    // whole.
    std::vector<std::vector<std::string>> Preview;
};
// Throws ImportError when the file cannot be read or its header row is not CSV text.
CsvColumnGuess GuessCsvColumns(const std::string& path, size_t previewRows);
// The column override of a mapping (roles as in CsvColumnGuess::Roles), "id=COL,author=COL,...".
std::string CsvColumnsOverride(const std::vector<std::string>& header,
                               const std::vector<int>& roles);

// A stretch of time, in seconds since 1970-01-01 00:00 UTC: from Since (inclusive) to Until
// (exclusive), either end open when not given.
struct Period {
    std::optional<int64_t> Since;
    std::optional<int64_t> Until;
    bool Bounded() const { return Since.has_value() || Until.has_value(); }
    // Whether a message's time (Message::kNoTime, INT64_MIN, when it has none) lies within: an
    // undated message lies within the unbounded period only.
    bool Holds(int64_t time) const {
        if (!Bounded()) {
            return true;
        }
        return time != INT64_MIN && (!Since || time >= *Since) && (!Until || time < *Until);
    }
    friend bool operator==(const Period&, const Period&) = default;
};

// What an import keeps of each message to build the statistics again for another period or
// alias table without reading its inputs again (ImportOptions::Records).
struct MessageRecord {
    static constexpr int32_t kNoParent = -1; // answers no message
    static constexpr int32_t kNoTarget = -2; // answers a message the inputs do not hold
    int64_t Time;    // Message::kNoTime (INT64_MIN) when the message has none
    int32_t Author;  // the identity's number in ImportRecords::Identities
    int32_t Parent;  // the first message that has the ID it answers, or kNoParent, kNoTarget
    uint32_t Size;   // bytes, UINT32_MAX for anything larger
    uint32_t Unused; // zero
};
static_assert(sizeof(MessageRecord) == 24);

struct ImportRecords {
    // Every message the import read (of the channels it read, whatever the period), in order.
    std::vector<MessageRecord> Messages;
    // The source identities in order of first appearance, and the display name (UTF-8) each
    // showed first (the identity itself when it showed none).
    std::vector<std::string> Identities;
    std::vector<std::string> Names;
    // The channels each identity wrote in, sorted (empty for inputs without channels).
    std::vector<std::vector<std::string>> Channels;
    // For a message whose ID later messages had again: those messages, in order (a reply goes
    // to the first of them within the period).
    std::map<int32_t, std::vector<int32_t>> Repeats;
    // The first and last time of a dated message, or nullopt when none had one.
    std::optional<int64_t> First, Last;
    void Clear() { *this = ImportRecords(); }
};

// The bound on the expanded size of compressed inputs of one run unless one is set: 16 GiB.
constexpr uint64_t kDefaultMaxExpanded = uint64_t{16} << 30;

struct ImportOptions {
    // Which CSV column has which role, "id=COL,author=COL,handle=COL,parent=COL,body=COL" (or
    // size=COL), for the roles the column names do not tell; empty to go by the names alone.
    std::string CsvColumns;
    // How many threads read a large mail archive or chat export, 0 for one per processor; and
    // how many bytes each takes at a time, 0 for the usual amount. Every choice gives the same
    // result.
    int Threads = 0;
    size_t PieceBytes = 0;
    // The most bytes the compressed files and archives of one run may grow by when expanded,
    // all together (beyond the bytes of the files themselves): a compression bomb stops there
    // with an error.
    uint64_t MaxExpanded = kDefaultMaxExpanded;
    // Today's strict reading: the first message that cannot be read whole, or a sender that is
    // not in From:, fails the whole import with its reason. Otherwise (the default) such a
    // message is skipped or read by a fallback, damage ends the reading keeping what was read
    // before it, and the report tells each.
    bool Strict = false;
    // The channels (chats, communities) whose messages are read, by the names the input gives
    // them; empty to read all. Messages of other channels are left out as if the input did not
    // hold them: a reply to one of them is a comment without a target.
    std::vector<std::string> Channels{};
    // How messages become comments; without one, each file's format decides (DefaultReplyRule).
    std::optional<veldramor::ReplyRule> ReplyRule{};
    // The messages read: those of this period only, as if the inputs held no others (a reply to
    // a message outside is a comment without a target; an undated message is outside any
    // bounded period).
    veldramor::Period Period{};
    // Identities counted as others (one member with their messages and sizes).
    AliasTable Aliases{};
    // Where the run keeps a record of every message for RefilterImport, or null (the default):
    // 24 bytes a message, filled when the run completes.
    ImportRecords* Records = nullptr;
};

// The reply rule of a format when none is given: adjacent:5 for the chat texts, which name no
// message a message answers (WhatsApp, LINE), links for the others.
ReplyRule DefaultReplyRule(InputFormat format);
// The rule a file in that format is read with.
ReplyRule ReplyRuleFor(const ImportOptions& options, InputFormat format);

// Builds members, articles and identities again from the records of an import for a period and
// an alias table: the same as a run over the same inputs with them in ImportOptions. Only a
// completed run replaces members, articles and identities; error receives a reason on failure
// (sizes or counts that overflow the statistics); report receives the counts of the run (the
// messages within the period, the alias entries that name no identity).
LogRunResult RefilterImport(const ImportRecords& records, const Period& period,
                            const AliasTable& aliases, MemberList& members, ArticleList& articles,
                            std::vector<ImportIdentity>& identities, const LogRunHooks& hooks,
                            std::string* error = nullptr, ImportReport* report = nullptr);

// Runs an import of one file in a format other than the forum log into lists built aside, with
// the hooks of the log run: pass 1 reads the file, pass 2 counts. Only a completed run replaces
// members, articles and identities (in member ID order). error receives a reason on failure.
// report, when given, receives what was skipped or read by a fallback (whatever the end of the
// run). Damage before the first message fails the import with its reason, as in strict mode.
LogRunResult RunImport(const std::string& path, InputFormat format, MemberList& members,
                       ArticleList& articles, std::vector<ImportIdentity>& identities,
                       const LogRunHooks& hooks, std::string* error = nullptr,
                       const ImportOptions& options = {}, ImportReport* report = nullptr);

// Whether a file (or the first bytes of one) is a compressed file or an archive that the import
// reads through: gzip, bzip2, xz or zstd compression, a zip, tar or 7z archive. False for a file
// that cannot be read.
bool IsContainerOf(std::string_view head);
bool IsContainer(const std::string& path);

// What a run over several inputs met besides the messages. The names are kept of the first
// kSummaryNames of each list only, so that an archive of millions of members takes no memory
// for them; the counts are whole.
struct ImportSummary {
    static constexpr size_t kSummaryNames = 1000;
    // The inputs read, a file or "CONTAINER: MEMBER", with the format each was read in.
    std::vector<std::pair<std::string, InputFormat>> Read;
    size_t ReadCount = 0;
    // Files in folders and members of archives passed over as no discussion (pictures,
    // attachments, side files), and unreadable ones (encrypted members, links, devices).
    std::vector<std::string> PassedOver;
    size_t PassedOverCount = 0;
    void AddRead(const std::string& name, InputFormat format) {
        if (ReadCount++ < kSummaryNames) {
            Read.emplace_back(name, format);
        }
    }
    void AddPassedOver(const std::string& name) {
        if (PassedOverCount++ < kSummaryNames) {
            PassedOver.push_back(name);
        }
    }
};

// Runs an import of several inputs as one discussion: files, folders (every file within, in the
// order of their names, a folder's folders in their place in that order) and compressed files
// and archives (read as a stream, their members in the archive's order; a member that is itself
// compressed or an archive is read through as well). The messages of all inputs are taken in
// that order, so that member IDs follow the first appearance of each author and a reply finds
// its parent in any input: mail archives, chat exports and CSV files name message IDs of one
// space per format, a thread file numbers its own posts. Without a format each input's content
// decides; with one, every input is read in it. Files in folders and members of archives whose
// content matches no format are passed over and counted. A forum log is read on its own only:
// one among other inputs, inside a folder or an archive is refused, as is a battle parameter
// file. Mail archives in containers are read in stretches of a few MiB; other formats a member
// at a time. Only a completed run replaces members, articles and identities; error receives a
// reason on failure. report receives what the run skipped, read by a fallback and stopped at,
// however it ends; its cases name each file, and a member of an archive as "ARCHIVE: MEMBER".
// ImportOptions::Strict applies to every input. Damage in a compressed file or an archive after
// it gave a message (data that end early or cannot be decompressed) ends the reading of that
// container there, reported, keeping the messages read before it (the message it cut is not
// read); a strict import, or one whose container gave no message yet, fails instead.
LogRunResult RunImports(const std::vector<std::string>& paths, std::optional<InputFormat> format,
                        MemberList& members, ArticleList& articles,
                        std::vector<ImportIdentity>& identities, const LogRunHooks& hooks,
                        std::string* error = nullptr, const ImportOptions& options = {},
                        ImportSummary* summary = nullptr, ImportReport* report = nullptr);

} // namespace veldramor

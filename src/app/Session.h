// One user's session, as the windows and the command-line companion share it: the members and
// articles of the input last opened, the two groups, the random source and whether the
// parameters on display have been saved, with the flows that change them.
#pragma once

#include "battle/BattleRandom.h"
#include "battle/Roster.h"
#include "import/Activity.h"
#include "import/Import.h"
#include "log/LogRun.h"
#include "log/Member.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

enum class InputKind { ParamFile, ForumLog };

// A battle parameter file when the name ends in exactly ".wrp"; anything else is a forum log.
InputKind InputKindOf(std::string_view path);

// What reads several inputs as one discussion, with the arguments and results of RunImports.
using ImportRunner = std::function<LogRunResult(
    const std::vector<std::string>& paths, std::optional<InputFormat> format, MemberList& members,
    ArticleList& articles, std::vector<ImportIdentity>& identities, const LogRunHooks& hooks,
    std::string* error, const ImportOptions& options, ImportSummary* summary,
    ImportReport* report)>;

struct OpenResult {
    InputKind Kind = InputKind::ForumLog;
    bool Ok = false;
    // How the log run ended (forum logs only).
    LogRunResult Run = LogRunResult::Failed;
};

class Session {
public:
    // Without a random source the session seeds one from the given value.
    explicit Session(std::unique_ptr<IRandomSource> random = nullptr, uint64_t seed = 0);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    MemberList& Members() { return members_; }
    const MemberList& Members() const { return members_; }
    ArticleList& Articles() { return articles_; }
    BattleGroups& Groups() { return groups_; }
    const BattleGroups& Groups() const { return groups_; }
    IRandomSource& Random() { return *random_; }
    void SetRandom(std::unique_ptr<IRandomSource> random);

    // The parameters on display came from a log run and have not been saved since.
    bool PrmUnsaved() const { return prmUnsaved_; }
    // The forum log of the last run (whatever its end) and the battle parameter file last
    // loaded.
    const std::string& LogFileName() const { return logFileName_; }
    const std::string& ParamFileName() const { return paramFileName_; }

    // Opens an input by its kind: loads a battle parameter file or runs a forum log.
    OpenResult Open(const std::string& path, const LogRunHooks& hooks = {},
                    std::string* why = nullptr);
    // Runs a forum log or imports another format (its content decides, unless an input format
    // is set), then derives the parameters. Only a completed run replaces the members and
    // articles, empties both groups and marks the parameters unsaved; a failed or refused one
    // keeps all three. A run that finds not one message or article fails (NothingFoundMessage),
    // as do UTF-16 text and a FIFO, device or socket (all refusals, LastRunRefused). A battle
    // parameter file (by its name, whatever the input format set) is loaded as LoadParams does
    // instead, so that a later save writes its members; the log file name and the unsaved mark
    // stay.
    LogRunResult RunLog(const std::string& path, const LogRunHooks& hooks = {},
                        std::string* why = nullptr);
    // Runs several inputs as one discussion (RunImports): files, folders, compressed files and
    // archives, in the order given; then derives the parameters. One path of a plain file runs
    // as RunLog does, and RunLog of a folder, a compressed file or an archive runs here. A
    // forum log or a battle parameter file among other inputs is refused. Only a completed run
    // that finds a message replaces the members, articles and identities, empties both groups
    // and marks the parameters unsaved; any other end leaves the session as it was. The log
    // file name becomes the first path.
    LogRunResult RunInputs(const std::vector<std::string>& paths, const LogRunHooks& hooks = {},
                           std::string* why = nullptr);
    // What the last completed run over several inputs, a folder or an archive read and passed
    // over (empty after another completed run).
    const ImportSummary& LastImportSummary() const { return summary_; }
    // The format every later run reads its input in; none lets the content decide.
    void SetInputFormat(std::optional<InputFormat> format) { inputFormat_ = format; }
    std::optional<InputFormat> InputFormatSet() const { return inputFormat_; }
    // What every later run over several inputs, a folder or a container reads them with in
    // place of RunImports (a run spread over several processes); none for RunImports. A runner
    // that leaves the articles empty gives the number of messages read in the report.
    void SetImportRunner(ImportRunner runner) { importRunner_ = std::move(runner); }
    // Options of every later import (the CSV column override).
    void SetImportOptions(ImportOptions options) { importOptions_ = std::move(options); }
    const ImportOptions& ImportOptionsSet() const { return importOptions_; }
    // The format of the input of the last run, whatever its end.
    InputFormat LastInputFormat() const { return lastFormat_; }
    // Whether the last run failed because its file holds not one message or article, or is
    // UTF-16 text: a refusal to show even where a forum log's failures pass silently.
    bool LastRunRefused() const { return lastRefused_; }
    // What the last run read, skipped and read by a fallback (ImportReport), whatever its end;
    // for a forum log run only the number of articles. ImportOptions::Strict in the import
    // options set makes the first issue fail the run instead.
    const ImportReport& LastReport() const { return lastReport_; }
    // Its one-line summary, "read 12,345 messages; skipped 3 (2 without a sender, 1 without an
    // id); 5 senders taken from the separator line"; LastReport().Eventful() tells whether
    // anything was skipped or read another way.
    std::string LastReportSummary() const { return ImportReportSummary(lastReport_); }
    // The source identities of the last completed import and their members, in member ID
    // order; empty after a forum log run or a loaded parameter file.
    const std::vector<ImportIdentity>& Identities() const { return identities_; }

    // The period and the aliases: both apply to every later run (as ImportOptions::Period and
    // ImportOptions::Aliases) and, when set, to the import on display, which is built again
    // for them from its records (SetKeepRecords) without reading its inputs again: the same
    // members, articles and identities as a run over the inputs with them. A rebuild follows
    // the rules of a run: it fails with NothingFoundMessage's kind of reason ("no messages in
    // the period") when not one message is left, and a failed one leaves the session, the
    // period and the aliases as they were; a completed one empties both groups, derives the
    // parameters and marks them unsaved. Without records (a forum log, a parameter file,
    // records not kept, nothing loaded) only later runs see the change, and the result is
    // Completed.
    //
    // Whether imports keep a record of each message (24 bytes a message) for the rebuilds and
    // the activity table; off unless set (the command line builds once and keeps none).
    void SetKeepRecords(bool on) { keepRecords_ = on; }
    // Whether the import on display has its records.
    bool HasRecords() const { return records_ != nullptr; }
    // The first and last time of a dated message of the import on display, whatever the period
    // (seconds since 1970 UTC); nullopt for a forum log, a parameter file, an import without
    // dates or without records.
    std::optional<int64_t> FirstMessageTime() const;
    std::optional<int64_t> LastMessageTime() const;
    const Period& CurrentPeriod() const { return importOptions_.Period; }
    LogRunResult SetPeriod(const Period& period, const LogRunHooks& hooks = {},
                           std::string* why = nullptr);
    const AliasTable& CurrentAliases() const { return importOptions_.Aliases; }
    LogRunResult SetAliases(const AliasTable& aliases, const LogRunHooks& hooks = {},
                            std::string* why = nullptr);
    // Aliases worth asking about for the import on display (SuggestAliases over its
    // identities, leaving out those the current table maps); empty without records.
    std::vector<AliasSuggestion> AliasSuggestions() const;
    // The activity table of the import on display under the current period and aliases
    // (ActivityTable); empty without records.
    std::vector<ActivityRow> Activity(ActivityBy by, size_t top = 0) const;

    // Loads a battle parameter file. On success both groups are emptied; on failure the members
    // and the groups stay as they were. Loading does not change whether the parameters are
    // unsaved.
    bool LoadParams(const std::string& path, std::string* why = nullptr);
    // Saves the members' statistics; a successful save clears the unsaved mark.
    bool SaveParams(const std::string& path, std::string* why = nullptr);

    // Group operations; side 1 is group A, side 2 group B.
    void GroupAdd(int side, const std::vector<WarriorRow>& rows);
    void GroupDel(int side, const std::vector<bool>& selected);
    void GroupClear(int side);
    void SetGroupMode(bool on) { groups_.GroupMode = on; }
    // Enough warriors for a battle of the current mode.
    bool RosterReady() const;
    // Sorts the groups and rebuilds each warrior's comment targets over the roster.
    void PrepareBattle();

private:
    void ClearGroups();
    // Puts a completed run's lists on display: groups emptied, parameters derived and unsaved.
    void Show(MemberList& members, ArticleList& articles, std::vector<ImportIdentity>& identities);
    // Builds the import on display again from its records for these options, which become the
    // session's when it completes (or when there are no records).
    LogRunResult Rebuild(ImportOptions options, const LogRunHooks& hooks, std::string* why);

    MemberList members_;
    ArticleList articles_;
    BattleGroups groups_;
    std::unique_ptr<IRandomSource> random_;
    std::vector<ImportIdentity> identities_;
    ImportSummary summary_;
    std::optional<InputFormat> inputFormat_;
    ImportOptions importOptions_;
    ImportRunner importRunner_;
    bool keepRecords_ = false;
    std::unique_ptr<ImportRecords> records_; // of the import on display
    InputFormat lastFormat_ = InputFormat::Log;
    ImportReport lastReport_;
    bool lastRefused_ = false;
    bool prmUnsaved_ = false;
    std::string logFileName_;
    std::string paramFileName_;
};

} // namespace veldramor

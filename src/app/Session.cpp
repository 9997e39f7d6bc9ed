/*
 * Keeps one session's members, articles, identities and groups, and replaces them only when a
 * reading completes. Open chooses by file name between LoadParams and RunLog; RunLog refuses
 * special files, hands folders and containers to RunInputs, and builds each result in local lists
 * that Show moves in. Groups are cleared before members change, since warriors refer to members.
 * Imports that keep records let SetPeriod and SetAliases rebuild the display through Rebuild
 * without reading the inputs again.
 */
#include "app/Session.h"

#include "warrior/ParamFile.h"
#include "warrior/Params.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <sys/stat.h>

namespace veldramor {

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path plain false instead of an
    // exception.
    return std::filesystem::is_directory(path, ec);
}

} // namespace

InputKind InputKindOf(std::string_view path) {
    // The test is case-sensitive and needs all four characters: "a.wrp" is a parameter file, while
    // "a.WRP" and "wrp" are forum logs.
    return path.size() >= 4 && path.substr(path.size() - 4) == ".wrp" ? InputKind::ParamFile
                                                                      : InputKind::ForumLog;
}

namespace {

// Why a path names something that is not read as a file (a FIFO, a device, a socket), or "".
// Folders are left to the reading, which tells what it makes of them.
std::string SpecialFileRefusal(const std::string& path) {
    struct stat st {};
    // A path stat cannot reach is not refused here, so the reading reports its own error; stat
    // follows symbolic links, so a link to a FIFO is refused too.
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    const char* what = S_ISFIFO(st.st_mode)   ? "a FIFO (named pipe)"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : nullptr;
    if (what == nullptr) {
        return {};
    }
    return "cannot read " + path + ": it is " + what + ", not a file; choose a file";
}

} // namespace

Session::Session(std::unique_ptr<IRandomSource> random, uint64_t seed)
    : random_(random ? std::move(random) : std::make_unique<SeededRandom>(seed)) {}

Session::~Session() {
    // Warriors refer to members: the groups go first.
    ClearGroups();
    ClearArticles(articles_);
    ClearMembers(members_);
}

void Session::SetRandom(std::unique_ptr<IRandomSource> random) {
    // A null replacement is ignored and the current source stays.
    if (random) {
        random_ = std::move(random);
    }
}

OpenResult Session::Open(const std::string& path, const LogRunHooks& hooks, std::string* why) {
    OpenResult result;
    result.Kind = InputKindOf(path);
    if (result.Kind == InputKind::ParamFile) {
        // Run stays Failed for a parameter file; only Ok tells its outcome.
        result.Ok = LoadParams(path, why);
    } else {
        result.Run = RunLog(path, hooks, why);
        result.Ok = result.Run == LogRunResult::Completed;
    }
    return result;
}

LogRunResult Session::RunLog(const std::string& path, const LogRunHooks& hooks, std::string* why) {
    if (InputKindOf(path) == InputKind::ParamFile) {
        // Read as a forum log, a parameter file gives no member, and a later save would write
        // that empty list over it: whichever way it is opened, it loads as what it is.
        lastFormat_ = InputFormat::Log;
        // The report is not cleared here; LoadParams clears it on success.
        return LoadParams(path, why) ? LogRunResult::Completed : LogRunResult::Failed;
    }
    lastReport_.Clear();
    if (const std::string refusal = SpecialFileRefusal(path); !refusal.empty()) {
        if (why) {
            *why = refusal;
        }
        // A refused special file records the set format, or Log when none is set, since its
        // content is never read.
        lastFormat_ = inputFormat_.value_or(InputFormat::Log);
        lastRefused_ = true;
        return LogRunResult::Failed;
    }
    if (IsContainer(path) || IsFolder(path)) {
        // RunInputs sends a single path back here only when it is neither a container nor a
        // folder, so this cannot loop.
        return RunInputs({path}, hooks, why);
    }
    // The name is taken before reading, so a run that fails past this point still changes
    // LogFileName.
    logFileName_ = path;
    lastRefused_ = false;
    LogRunResult result = LogRunResult::Failed;
    // Built aside: a run that finds nothing leaves the members on display as they were.
    MemberList members;
    ArticleList articles;
    std::vector<ImportIdentity> identities;
    auto records = std::make_unique<ImportRecords>();
    try {
        InputFormat format = InputFormat::Log;
        std::optional<InputDetection> detected;
        if (inputFormat_) {
            format = *inputFormat_;
        } else {
            try {
                detected = DetectInput(path);
                format = detected->Format;
            } catch (const ImportError&) {
                format = InputFormat::Log; // the log run tells why the file cannot be read
            }
        }
        lastFormat_ = format;
        // Detection runs only when no format is set, so only such a run can be refused here
        // (UTF-16 text, for one), before any reading.
        if (detected && !detected->Refusal.empty()) {
            if (why) {
                *why = path + ": " + detected->Refusal;
            }
            lastRefused_ = true;
            return LogRunResult::Failed;
        }
        if (format == InputFormat::Log) {
            result = veldramor::RunLog(path, members, articles, hooks, why);
            if (result == LogRunResult::Completed) {
                lastReport_.Messages = articles.size();
            }
        } else {
            ImportOptions options = importOptions_;
            options.Records = keepRecords_ ? records.get() : nullptr;
            result = RunImport(path, format, members, articles, identities, hooks, why, options,
                               &lastReport_);
        }
        if (result == LogRunResult::Completed && articles.empty()) {
            if (why) {
                *why = NothingFoundMessage(path, format, detected ? &*detected : nullptr);
                // What was passed over instead: "; skipped 4 (4 not a post line)".
                if (lastReport_.Eventful()) {
                    const std::string summary = ImportReportSummary(lastReport_);
                    *why += summary.substr(std::min(summary.find(';'), summary.size()));
                }
            }
            lastRefused_ = true;
            result = LogRunResult::Failed;
        }
    } catch (const std::exception& e) {
        if (why) {
            *why = e.what();
        }
        result = LogRunResult::Failed;
    }
    if (result != LogRunResult::Completed) {
        return result;
    }
    Show(members, articles, identities);
    summary_ = {};
    // Records are kept only for an import; a completed forum log run drops earlier records, so
    // later period and alias changes no longer rebuild.
    records_ = keepRecords_ && lastFormat_ != InputFormat::Log ? std::move(records) : nullptr;
    return result;
}

void Session::Show(MemberList& members, ArticleList& articles,
                   std::vector<ImportIdentity>& identities) {
    // Warriors refer to members: the groups go with the members they were made of, and only
    // then.
    ClearGroups();
    // swap hands the new lists to the session and the old ones back to the caller's locals.
    members_.swap(members);
    articles_.swap(articles);
    identities_.swap(identities);
    // Statistics counted from a log always allow the derivation.
    WarriorPrmCalc(members_);
    prmUnsaved_ = true;
}

LogRunResult Session::Rebuild(ImportOptions options, const LogRunHooks& hooks, std::string* why) {
    // Without records there is nothing to rebuild: the options are adopted for later runs and the
    // call reports Completed.
    if (records_ == nullptr) {
        importOptions_ = std::move(options);
        return LogRunResult::Completed;
    }
    MemberList members;
    ArticleList articles;
    std::vector<ImportIdentity> identities;
    ImportReport report;
    // Only the new options' period and aliases are applied to the records; records_ and summary_
    // themselves stay as they were.
    const LogRunResult result = RefilterImport(*records_, options.Period, options.Aliases, members,
                                               articles, identities, hooks, why, &report);
    if (result != LogRunResult::Completed) {
        return result;
    }
    if (articles.empty()) {
        if (why) {
            *why = "no messages in the period";
        }
        // A rebuild that leaves no article fails before Show, so the display and the stored
        // options are unchanged.
        return LogRunResult::Failed;
    }
    // The counts of the reading stay; those of the period and the aliases are the rebuild's.
    lastReport_.Messages = report.Messages;
    lastReport_.OutsidePeriod = report.OutsidePeriod;
    lastReport_.UnknownAliases = report.UnknownAliases;
    Show(members, articles, identities);
    importOptions_ = std::move(options);
    return result;
}

std::optional<int64_t> Session::FirstMessageTime() const {
    return records_ ? records_->First : std::nullopt;
}

std::optional<int64_t> Session::LastMessageTime() const {
    return records_ ? records_->Last : std::nullopt;
}

LogRunResult Session::SetPeriod(const Period& period, const LogRunHooks& hooks, std::string* why) {
    // A copy with one field changed: the session's options change only if Rebuild adopts them.
    ImportOptions options = importOptions_;
    options.Period = period;
    return Rebuild(std::move(options), hooks, why);
}

LogRunResult Session::SetAliases(const AliasTable& aliases, const LogRunHooks& hooks,
                                 std::string* why) {
    ImportOptions options = importOptions_;
    options.Aliases = aliases;
    return Rebuild(std::move(options), hooks, why);
}

std::vector<AliasSuggestion> Session::AliasSuggestions() const {
    if (records_ == nullptr) {
        return {};
    }
    return SuggestAliases(records_->Identities, records_->Names, importOptions_.Aliases);
}

std::vector<ActivityRow> Session::Activity(ActivityBy by, size_t top) const {
    if (records_ == nullptr) {
        return {};
    }
    return ActivityTable(*records_, importOptions_.Period, identities_, by, top);
}

LogRunResult Session::RunInputs(const std::vector<std::string>& paths, const LogRunHooks& hooks,
                                std::string* why) {
    if (paths.empty()) {
        if (why) {
            *why = "no input given";
        }
        return LogRunResult::Failed;
    }
    // One plain file goes through RunLog, which applies the special-file and detection refusals
    // and the parameter-file rule.
    if (paths.size() == 1 && !IsContainer(paths[0]) && !IsFolder(paths[0])) {
        return RunLog(paths[0], hooks, why);
    }
    lastRefused_ = false;
    lastReport_.Clear();
    MemberList members;
    ArticleList articles;
    std::vector<ImportIdentity> identities;
    ImportSummary summary;
    auto records = std::make_unique<ImportRecords>();
    LogRunResult result = LogRunResult::Failed;
    try {
        ImportOptions options = importOptions_;
        options.Records = keepRecords_ ? records.get() : nullptr;
        // The records of every message are kept by RunImports alone.
        result = (importRunner_ && options.Records == nullptr ? importRunner_ : RunImports)(
            paths, inputFormat_, members, articles, identities, hooks, why, options, &summary,
            &lastReport_);
    } catch (const std::exception& e) {
        if (why) {
            *why = e.what();
        }
        result = LogRunResult::Failed;
    }
    if (!summary.Read.empty()) {
        // The format comes from the first input read and is set even when the run fails.
        lastFormat_ = summary.Read.front().second;
    }
    // A runner that leaves the articles empty but reports messages read still counts as found and
    // completes.
    if (result == LogRunResult::Completed && articles.empty() && lastReport_.Messages == 0) {
        if (why) {
            std::string names;
            for (const std::string& p : paths) {
                names += (names.empty() ? "" : ", ") + p;
            }
            *why = "no messages found in " + names;
            // Two passed-over inputs add " (2 files passed over as no discussion)"; one adds " (1
            // file passed over as no discussion)".
            if (summary.PassedOverCount > 0) {
                *why += " (" + std::to_string(summary.PassedOverCount) +
                        (summary.PassedOverCount == 1 ? " file" : " files") +
                        " passed over as no discussion)";
            }
            // What was skipped instead: "; skipped 4 (4 without a sender)".
            if (lastReport_.Eventful()) {
                const std::string skipped = ImportReportSummary(lastReport_);
                *why += skipped.substr(std::min(skipped.find(';'), skipped.size()));
            }
        }
        lastRefused_ = true;
        result = LogRunResult::Failed;
    }
    if (result != LogRunResult::Completed) {
        return result;
    }
    // Unlike RunLog, the file name changes only after a completed run, and records are kept
    // whatever format was read.
    logFileName_ = paths.front();
    Show(members, articles, identities);
    summary_ = std::move(summary);
    records_ = keepRecords_ ? std::move(records) : nullptr;
    return result;
}

bool Session::LoadParams(const std::string& path, std::string* why) {
    // The name is recorded before reading, so ParamFileName names a file that failed too.
    paramFileName_ = path;
    try {
        // Read aside: a file that fails leaves the members and the groups made of them.
        MemberList loaded;
        if (!LoadParamFile(path, loaded, why)) {
            return false;
        }
        // Groups are emptied before the swap because their warriors refer to the members being
        // replaced; the articles and the unsaved mark are left untouched.
        ClearGroups();
        members_.swap(loaded);
        identities_.clear();
        records_.reset();
        summary_ = {};
        lastReport_.Clear();
        return true;
    } catch (const std::exception& e) {
        if (why) {
            *why = e.what();
        }
        return false;
    }
}

bool Session::SaveParams(const std::string& path, std::string* why) {
    bool ok = false;
    try {
        // An exception from the writer counts as a failed save and keeps the unsaved mark.
        ok = SaveParamFile(path, members_, why);
    } catch (const std::exception& e) {
        if (why) {
            *why = e.what();
        }
        ok = false;
    }
    if (ok) {
        prmUnsaved_ = false;
    }
    return ok;
}

void Session::GroupAdd(int side, const std::vector<WarriorRow>& rows) {
    // Sides other than 1 and 2 are ignored, here and in GroupDel and GroupClear.
    if (side == 1 || side == 2) {
        veldramor::GroupAdd(groups_, side, members_, rows);
    }
}

void Session::GroupDel(int side, const std::vector<bool>& selected) {
    if (side == 1 || side == 2) {
        veldramor::GroupDel(groups_.BattleList[static_cast<size_t>(side)], selected);
    }
}

void Session::GroupClear(int side) {
    if (side == 1 || side == 2) {
        veldramor::GroupClear(groups_.BattleList[static_cast<size_t>(side)]);
    }
}

bool Session::RosterReady() const {
    return veldramor::RosterReady(groups_);
}

void Session::PrepareBattle() {
    BattlePrepare(groups_);
}

void Session::ClearGroups() {
    GroupClear(1);
    GroupClear(2);
}

} // namespace veldramor

/*
 * Gives the command-line commands their shared plumbing. FdOutBuf buffers stream output and writes
 * it to a descriptor with write(2), and TextOut picks the encoding of each text. File-scope
 * settings, filled by the Set* functions, are handed to the Session at each LoadInput. OpenInput
 * runs the usage checks over all FILEs before LoadInput reads anything; LoadInput then imports
 * with a progress line on stderr, reports the outcome, writes the JSON report and words any
 * failure. The remaining helpers parse arguments and numbers, find output files that clash with
 * inputs, and check ID lists; SetUpGroups turns those lists into the session's battle groups.
 */
#include "CliCommon.h"

#include "app/Tables.h"
#include "battle/BattleTexts.h"
#include "io/FileSave.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace veldramor::cli {

// Loops because write(2) may take only part of the data. EINTR is retried, and any other errno is
// kept in error_, which ends the loop. Once error_ is set, later calls write nothing and return
// false at once.
bool FdOutBuf::Write(const char* data, size_t size) {
    while (size > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno != EINTR) {
                error_ = errno;
            }
            continue;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return error_ == 0;
}

// The put area is reset to the empty buffer even when the write fails, so the buffered bytes are
// dropped and later puts still find room.
bool FdOutBuf::Drain() {
    const bool ok = Write(pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buf_, buf_ + sizeof buf_);
    return ok;
}

// Called when the put area is full (or to push one extra character). It drains first, so the
// freshly emptied buffer always has space for c. It returns eof on failure so that the stream sets
// badbit.
FdOutBuf::int_type FdOutBuf::overflow(int_type c) {
    if (!Drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    // not_eof keeps an eof argument from being read as a failure by the caller.
    return traits_type::not_eof(c);
}

// A block that fits is copied into the buffer. A larger block drains the buffer and is then
// written straight to the descriptor without being copied. For example, with 100 bytes free and
// 200 KiB given, the buffered bytes go out first and then the 200 KiB. Returning 0 makes the
// stream bad.
std::streamsize FdOutBuf::xsputn(const char* s, std::streamsize n) {
    if (error_ != 0) {
        return 0;
    }
    const auto size = static_cast<size_t>(n);
    if (size <= static_cast<size_t>(epptr() - pptr())) {
        traits_type::copy(pptr(), s, size);
        // n is at most the free space, so at most the 65536-byte buffer, and the int cast cannot
        // overflow.
        pbump(static_cast<int>(n));
        return n;
    }
    if (!Drain() || !Write(s, size)) {
        return 0;
    }
    return n;
}

int FdOutBuf::sync() {
    return Drain() ? 0 : -1;
}

// Setting fd_ to -1 makes a second Close drain and return without closing again. A failed close
// only counts when no earlier error was kept and errno is not EINTR.
int FdOutBuf::Close() {
    Drain();
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) {
            error_ = errno;
        }
        fd_ = -1;
    }
    return error_;
}

// In --sjis mode log bytes pass through unchanged; otherwise they become UTF-8. Sys below does the
// reverse for system texts.
std::string TextOut::Log(std::string_view sjis) const {
    return sjis_ ? std::string(sjis) : SjisToUtf8(sjis);
}

std::string TextOut::Sys(std::string_view utf8) const {
    return sjis_ ? Utf8ToSjis(utf8) : std::string(utf8);
}

// The whole line is built first so that it reaches the stream in one insertion.
void TextOut::Row(const std::vector<std::string>& cells) const {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line += '\t';
        }
        line += cells[i];
    }
    line += '\n';
    os_ << line;
}

namespace {

// Shows the progress of a log run on stderr while it is a terminal; wipes it at the end.
class ProgressLine {
public:
    // Whether the count is shown is decided once, at construction.
    explicit ProgressLine(std::ostream& err) : err_(err), shown_(::isatty(STDERR_FILENO) == 1) {}
    // Clears only if a count was printed (value_ stays -1 until then). Twelve spaces cover
    // "1000/1000", which is nine characters.
    ~ProgressLine() {
        if (value_ >= 0) {
            err_ << "\r" << std::string(12, ' ') << "\r" << std::flush;
        }
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    // The hook captures this, so it must not be called after this object is gone. When stderr is
    // not a terminal, the returned hooks carry no progress callback.
    LogRunHooks Hooks() {
        LogRunHooks hooks;
        if (shown_) {
            hooks.progress = [this](int value) {
                // Repaints only when the value changes, which keeps stderr writes down.
                if (value != value_) {
                    value_ = value;
                    err_ << "\r" << value << "/1000" << std::flush;
                }
            };
        }
        return hooks;
    }

private:
    std::ostream& err_;
    bool shown_;
    int value_ = -1;
};

// Settings read by every later LoadInput; the setters below fill them.
std::optional<InputFormat> inputFormat;
ImportRunner importRunner;
std::function<void(const std::vector<std::string>&)> loadStart;
std::function<void()> loadEnd;
ImportOptions importOptions;
std::string inputOptionsGiven;
std::string reportFile;

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsFolderPath(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

void LogFailed(const Session& session, const std::string& why, std::ostream& err) {
    if (session.LastInputFormat() == InputFormat::Log) {
        err << "veldramor-cli: cannot read the forum log: " << why << "\n";
    } else {
        err << "veldramor-cli: cannot import the " << InputFormatName(session.LastInputFormat())
            << " file " << why << "\n";
    }
}

} // namespace

void SetImportRunner(ImportRunner runner) {
    importRunner = std::move(runner);
}

void SetLoadStart(std::function<void(const std::vector<std::string>& files)> start) {
    loadStart = std::move(start);
}

void SetLoadEnd(std::function<void()> end) {
    loadEnd = std::move(end);
}

void SetInputFormatOverride(std::optional<InputFormat> format) {
    inputFormat = format;
}

// Keeps the current MaxExpanded, so --max-expanded survives whether SetMaxExpanded runs before or
// after this.
void SetImportOptions(const ImportOptions& options) {
    const uint64_t maxExpanded = importOptions.MaxExpanded;
    importOptions = options;
    importOptions.MaxExpanded = maxExpanded;
}

void SetMaxExpanded(uint64_t bytes) {
    importOptions.MaxExpanded = bytes;
}

void SetReportFile(std::string path) {
    reportFile = std::move(path);
}

// An empty string, or a comma at either end, yields an empty item and is refused. The loop runs
// while pos <= size, and comma is clamped to size, so a trailing comma still produces a last,
// empty item. For example, "id=A,,body=B" is refused at the second item.
std::string CsvColumnsRefusal(std::string_view columns) {
    std::vector<bool> given(kCsvRoleCount, false), named(kCsvRoleCount, false);
    size_t pos = 0;
    while (pos <= columns.size()) {
        const size_t comma = std::min(columns.find(',', pos), columns.size());
        const std::string_view item = columns.substr(pos, comma - pos);
        pos = comma + 1;
        const size_t eq = item.find('=');
        if (item.empty()) {
            return "--csv-columns has an empty item (two commas in a row, or one at an end)";
        }
        int role = -1;
        // Only the text before '=' is compared with each role name. An item without '=' keeps role
        // -1 and gets the format message.
        for (int r = 0; r < kCsvRoleCount && eq != std::string_view::npos; ++r) {
            role = item.substr(0, eq) == CsvRoleName(r) ? r : role;
        }
        if (role < 0) {
            return "--csv-columns takes ROLE=COLUMN items separated by commas, ROLE one of id, "
                   "author, handle, parent, body, size: not \"" +
                   std::string(item) + "\"";
        }
        if (given[static_cast<size_t>(role)]) {
            return "--csv-columns gives the role " + std::string(CsvRoleName(role)) + " twice";
        }
        given[static_cast<size_t>(role)] = true;
        // A role counts as naming a column only when text follows '='; "body=" gives the role but
        // names no column.
        named[static_cast<size_t>(role)] = eq + 1 < item.size();
    }
    if (named[4] && named[5]) {
        return "--csv-columns names a column for body and one for size: the size comes from "
               "one of them";
    }
    return {};
}

void SetInputOptionsGiven(std::string options) {
    inputOptionsGiven = std::move(options);
}

// Refuses only when some input option was given and FILE is classed as a battle parameter file.
std::string InputOptionsRefusal(const std::string& file) {
    if (inputOptionsGiven.empty() || InputKindOf(file) != InputKind::ParamFile) {
        return {};
    }
    return inputOptionsGiven + " does not apply to " + file +
           ": a FILE whose name ends in .wrp is always a battle parameter file";
}

// Every FILE passes both usage checks before any reading starts, so a usage error never leaves the
// session half loaded.
int OpenInput(const std::vector<std::string>& files, Session& session, std::string_view command,
              std::ostream& err) {
    for (const std::string& file : files) {
        if (const std::string why = InputOptionsRefusal(file); !why.empty()) {
            err << "veldramor-cli " << command << ": " << why << "\n";
            return kExitUsage;
        }
    }
    for (const std::string& file : files) {
        if (!reportFile.empty() && SameFile(reportFile, file)) {
            err << "veldramor-cli " << command << ": --report " << reportFile
                << " is the same file as the input " << file << ": it would be overwritten\n";
            return kExitUsage;
        }
    }
    return LoadInput(files, session, err) ? kExitOk : kExitError;
}

// files must not be empty (front() is read); ParseArgs refuses a missing FILE before this point.
// The session receives the current settings on every call, so the latest setters always apply.
bool LoadInput(const std::vector<std::string>& files, Session& session, std::ostream& err) {
    const std::string& file = files.front();
    if (loadStart) {
        loadStart(files);
    }
    std::string why;
    OpenResult result;
    {
        // The block ends before loadEnd and before any message, so the progress line is wiped and
        // no summary shares a line with the count.
        ProgressLine progress(err);
        session.SetInputFormat(inputFormat);
        session.SetImportRunner(importRunner);
        session.SetImportOptions(importOptions);
        if (files.size() == 1) {
            result = session.Open(file, progress.Hooks(), &why);
        } else {
            // With several FILEs, the run succeeds only when it completed; any other LogRunResult
            // means failure.
            result.Run = session.RunInputs(files, progress.Hooks(), &why);
            result.Ok = result.Run == LogRunResult::Completed;
        }
    }
    if (loadEnd) {
        loadEnd();
    }
    if (result.Kind != InputKind::ParamFile) {
        // One line when anything was skipped, read another way or passed over (pictures,
        // attachments and side files of an export are named there, so that none goes unseen);
        // the whole report on request, however the run ended.
        const ImportSummary& summary = session.LastImportSummary();
        const bool passedOver = summary.PassedOverCount > 0;
        if (result.Ok && (session.LastReport().Eventful() || passedOver ||
                          session.LastReport().NamesReplyRules())) {
            err << "veldramor-cli: "
                << (files.size() == 1 ? file : std::to_string(files.size()) + " inputs") << ": "
                << session.LastReportSummary();
            if (passedOver) {
                // At most five names are listed. With seven files passed over, five names are
                // written and then ", ...", because the count comes from PassedOverCount, not from
                // the list.
                constexpr size_t kNamed = 5;
                const std::vector<std::string>& passed = summary.PassedOver;
                err << "; passed over " << summary.PassedOverCount
                    << (summary.PassedOverCount == 1 ? " file" : " files")
                    << " holding no discussion: ";
                for (size_t i = 0; i < std::min(passed.size(), kNamed); ++i) {
                    err << (i > 0 ? ", " : "") << passed[i];
                }
                err << (summary.PassedOverCount > kNamed ? ", ..." : "");
            }
            err << "\n";
        }
        for (const std::string& unknown : session.LastReport().UnknownAliases) {
            err << "veldramor-cli: --aliases names " << unknown
                << ", which is no identity of the input\n";
        }
        // The report is written however the run ended. If writing it fails, LoadInput fails even
        // after a good import.
        if (!reportFile.empty()) {
            if (const int error = SaveFile(reportFile, ImportReportJson(session.LastReport()));
                error != 0) {
                err << "veldramor-cli: cannot write the report " << reportFile << ": "
                    << SaveErrorText(reportFile, error) << "\n";
                return false;
            }
        }
    }
    if (result.Ok) {
        return true;
    }
    // Several inputs, a container or a folder get one generic message. A refused run adds ": "
    // before the reason; otherwise only a space.
    if (files.size() > 1 || IsContainer(file) || IsFolderPath(file)) {
        err << "veldramor-cli: cannot import" << (session.LastRunRefused() ? ": " : " ") << why
            << "\n";
        return false;
    }
    if (result.Kind == InputKind::ParamFile) {
        // The window says 戦闘パラメータ読み出しが失敗しました。; the command line speaks English.
        err << "veldramor-cli: cannot read the battle parameter file " << file << ": " << why
            << "\n";
    } else {
        LogFailed(session, why, err);
    }
    return false;
}

// Flags are matched before value options. An unmatched argument is a FILE unless it starts with
// '-' and is longer than one character, so "-" alone is a FILE. A value option takes the next
// argument even when that argument starts with '-'. files is appended to, not cleared.
std::string ParseArgs(const std::vector<std::string>& args, const std::vector<ValueOption>& values,
                      const std::vector<FlagOption>& flags, std::vector<std::string>& files,
                      const std::vector<std::string_view>& required) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto flag = std::find_if(flags.begin(), flags.end(),
                                       [&](const FlagOption& f) { return f.Name == arg; });
        if (flag != flags.end()) {
            *flag->Set = true;
            continue;
        }
        const auto option = std::find_if(values.begin(), values.end(),
                                         [&](const ValueOption& v) { return v.Name == arg; });
        if (option == values.end()) {
            if (arg.size() > 1 && arg[0] == '-') {
                return "unknown option " + arg;
            }
            files.push_back(arg);
            continue;
        }
        if (option->Value->has_value()) {
            return arg + " given twice";
        }
        if (i + 1 >= args.size()) {
            return arg + " needs a value";
        }
        *option->Value = args[++i];
    }
    if (files.empty()) {
        return "FILE missing";
    }
    // A required name absent from values is never reported.
    for (const std::string_view name : required) {
        const auto option = std::find_if(values.begin(), values.end(),
                                         [&](const ValueOption& v) { return v.Name == name; });
        if (option != values.end() && !option->Value->has_value()) {
            return std::string(name) + " missing";
        }
    }
    return {};
}

// from_chars accepts no sign and no leading space, and reports overflow as an error. The end check
// refuses trailing text such as "12x". value is left unchanged on any refusal.
bool ParseWhole(const std::string& text, uint64_t min, uint64_t max, uint64_t& value) {
    uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v < min ||
        v > max) {
        return false;
    }
    value = v;
    return true;
}

bool ParseSeed(const std::optional<std::string>& text, uint64_t& seed) {
    if (!text) {
        // The clock's tick count since the epoch; its unit is the clock's own.
        seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        return true;
    }
    return ParseWhole(*text, 0, UINT64_MAX, seed);
}

// A clash needs files[i] to be an output. Output against output is checked only for j > i, so each
// such pair is looked at once; output against input is checked in either order. The first clash
// found is returned.
std::string OutputClash(const std::vector<CommandFile>& files) {
    for (size_t i = 0; i < files.size(); ++i) {
        for (size_t j = 0; j < files.size(); ++j) {
            const CommandFile& out = files[i];
            const CommandFile& other = files[j];
            // Each pair once, the output first.
            if (i == j || !out.Output || (other.Output && j < i) ||
                !SameFile(out.Path, other.Path)) {
                continue;
            }
            const auto named = [](const CommandFile& f) {
                // Standard output is named by its role alone, without its path.
                return f.Role == kStandardOutput ? f.Role : f.Role + " " + f.Path;
            };
            return named(out) + " is the same file as " + (other.Output ? "" : "the input ") +
                   named(other) + ": it would be overwritten";
        }
    }
    return {};
}

std::string RosterRefusal(const std::string& idsA, const std::optional<std::string>& idsB) {
    // Splits on every comma and refuses at the first empty or repeated ID. The cause is chosen
    // from the position: an empty item at start 0 counts as a comma at the start, even for the
    // list ",".
    const auto check = [](const std::string& option, const std::string& list) -> std::string {
        if (list.empty()) {
            return option + " names no warrior";
        }
        std::vector<std::string> seen;
        size_t start = 0;
        for (;;) {
            const size_t comma = list.find(',', start);
            const std::string id =
                list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (id.empty()) {
                return option + " " + list + " has an empty ID (" +
                       (start == 0                   ? "a comma at the start"
                        : comma == std::string::npos ? "a comma at the end"
                                                     : "two commas in a row") +
                       ")";
            }
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
                return "ID " + id + " appears twice in " + option;
            }
            seen.push_back(id);
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        return {};
    };
    if (std::string why = check("--a", idsA); !why.empty()) {
        return why;
    }
    if (idsB) {
        return check("--b", *idsB);
    }
    // An --a list without a comma holds a single warrior, which is too few for a free-for-all.
    if (idsA.find(',') == std::string::npos) {
        return "a free-for-all needs at least two warriors (--a ID,ID...), or give --b for a "
               "group battle";
    }
    return {};
}

namespace {

// Empty items are skipped here: "a,,b" gives {a, b}. RosterRefusal is the check that refuses them.
std::vector<std::string> SplitIds(const std::string& list) {
    std::vector<std::string> ids;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) {
            ids.push_back(list.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return ids;
}

// The warrior-table rows of the members with these IDs, as the table writes them.
bool Rows(const std::vector<std::string>& ids, const MemberList& members,
          std::vector<WarriorRow>& rows, std::string_view command, std::ostream& err) {
    for (const std::string& given : ids) {
        // The given ID is converted to Shift-JIS before lookup. It stops at the first unknown ID,
        // and rows may already hold the IDs before it.
        const std::string id = Utf8ToSjis(given);
        int index = 0;
        if (!FindMember(members, id, index)) {
            err << "veldramor-cli " << command << ": unknown member ID " << given << "\n";
            return false;
        }
        rows.push_back(WarriorRowOf(WarriorRowCells(*members[index])));
    }
    return true;
}

} // namespace

// Both lists are resolved, and checked for overlap, before the session is touched, so a refusal
// leaves the groups unchanged. The mode is set before the rows are added. Group 2 is added even
// when it is empty.
bool SetUpGroups(Session& session, const std::string& idsA, const std::optional<std::string>& idsB,
                 std::string_view command, std::ostream& err) {
    const MemberList& members = session.Members();
    std::vector<WarriorRow> rowsA, rowsB;
    if (!Rows(SplitIds(idsA), members, rowsA, command, err) ||
        !Rows(idsB ? SplitIds(*idsB) : std::vector<std::string>{}, members, rowsB, command, err)) {
        return false;
    }
    for (const auto& rb : rowsB) {
        for (const auto& ra : rowsA) {
            // Compares the Shift-JIS IDs of the resolved rows, so an ID given the same way in both
            // lists is caught.
            if (ra.ID == rb.ID) {
                err << "veldramor-cli " << command << ": " << SjisToUtf8(ra.ID)
                    << " is in both groups\n";
                return false;
            }
        }
    }
    session.SetGroupMode(idsB.has_value());
    session.GroupAdd(1, rowsA);
    session.GroupAdd(2, rowsB);
    if (!session.RosterReady()) {
        // RosterRefusal has ruled this out; the window's text would not say why.
        err << "veldramor-cli " << command << ": the groups do not form a roster\n";
        return false;
    }
    session.PrepareBattle();
    return true;
}

} // namespace veldramor::cli

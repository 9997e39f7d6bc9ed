// Shared pieces of the command-line companion: loading its input and writing text.
#pragma once

#include "app/Session.h"
#include "import/Import.h"
#include "log/Member.h"
#include "text/Charset.h"
#include "tournament/Tournament.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor::cli {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRandomsExhausted = 3;
constexpr int kExitTurnLimit = 4;

// The exit code of a command whose standard output is a pipe closed by its reader, when SIGPIPE
// is ignored (otherwise SIGPIPE ends the program): 128 + SIGPIPE, as a shell shows that death.
constexpr int kExitBrokenPipe = 141;

// The exit code of a run ended by SIGINT or SIGTERM before it wrote anything: 128 + SIGINT.
constexpr int kExitInterrupted = 130;

// The command line of the program: the global options, then the command; standard output is
// written through an FdOutBuf. Returns the exit code.
int CliMain(int argc, char** argv);

// Thrown by a seam below to end the command at once, quietly, with that exit code: the process
// has done its part of a run whose output another process writes.
struct QuietEnd {
    int Code = 0;
};

// What runs the battles of the tournament command: by default a Tournament on worker threads
// here, showing its progress on err while stderr is a terminal. A run spread over several
// processes puts its own in place.
struct TournamentRun {
    TournamentTally Tally;
    // How the battles were run, for the closing line on stderr: "threads 4".
    std::string Workers;
    // Ended early by SIGINT or SIGTERM: nothing is written.
    bool Interrupted = false;
};
using TournamentRunner =
    std::function<TournamentRun(const BattleGroups&, const TournamentOptions&, std::ostream& err)>;
void SetTournamentRunner(TournamentRunner runner);
// What reads several inputs, a folder or a container (in place of RunImports) for every later
// LoadInput; none for RunImports.
void SetImportRunner(ImportRunner runner);
// Called by LoadInput with the FILEs before anything is read.
void SetLoadStart(std::function<void(const std::vector<std::string>& files)> start);
// Called by LoadInput once the input is read, whatever the outcome, before anything is written.
void SetLoadEnd(std::function<void()> end);

// A stream buffer that writes to a file descriptor with write(2) and keeps the errno of the first
// write that failed; after a failure every later write fails at once, so the stream turns bad.
class FdOutBuf final : public std::streambuf {
public:
    explicit FdOutBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
    FdOutBuf(const FdOutBuf&) = delete;
    FdOutBuf& operator=(const FdOutBuf&) = delete;
    // The errno of the first failure, or 0.
    int Error() const { return error_; }
    // Writes what is buffered and closes the descriptor; the errno of the first failure of a
    // write, the flush or the close, or 0.
    int Close();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool Write(const char* data, size_t size);
    bool Drain();

    int fd_;
    int error_ = 0;
    char buf_[1 << 16];
};

// Shift-JIS and UTF-8 (the system's own texts go to Shift-JIS when --sjis is given).
using ::veldramor::SjisToUtf8;
using ::veldramor::Utf8ToSjis;

// Text output in the chosen encoding. System texts in the source are UTF-8; log texts are
// Shift-JIS bytes.
class TextOut {
public:
    TextOut(std::ostream& os, bool sjis) : os_(os), sjis_(sjis) {}
    // A Shift-JIS text from the log or a composed battle line.
    std::string Log(std::string_view sjis) const;
    // A system text written in the source (UTF-8).
    std::string Sys(std::string_view utf8) const;
    // Writes the cells joined by TAB and a LF.
    void Row(const std::vector<std::string>& cells) const;
    std::ostream& Stream() const { return os_; }
    bool Sjis() const { return sjis_; }

private:
    std::ostream& os_;
    bool sjis_;
};

// Opens FILE in the session (a battle parameter file when its name ends in exactly ".wrp",
// otherwise a forum log or another input), so that its members have their parameters; several
// FILEs (or a folder, a compressed file, an archive) are read as one discussion. On failure
// writes a message to err and returns false. Shows the progress of a run on stderr when it is a
// terminal, and the inputs passed over as no discussion.
bool LoadInput(const std::vector<std::string>& files, Session& session, std::ostream& err);

// The format every later run of LoadInput reads its input in (--input-format); none
// lets the content decide.
void SetInputFormatOverride(std::optional<InputFormat> format);
// The CSV column override and strictness of every later import (--csv-columns, --strict).
void SetImportOptions(const ImportOptions& options);
// The bound on the expanded size of compressed inputs of every later import (--max-expanded).
void SetMaxExpanded(uint64_t bytes);
// The file every later LoadInput of an input other than a battle parameter file writes its
// import report to as JSON (--report), or "" for none. A summary line goes to err whenever the
// import skipped a message or read one by a fallback.
void SetReportFile(std::string path);

// Why a --csv-columns value cannot be taken, or "": an item that is not ROLE=COLUMN with a known
// role, a role given twice, or both body and size naming a column.
std::string CsvColumnsRefusal(std::string_view columns);
// The --input-format and --csv-columns options given (for the message of InputOptionsRefusal).
void SetInputOptionsGiven(std::string options);
// Why the input options given do not apply to FILE (a name ending in ".wrp" is always a battle
// parameter file), or "".
std::string InputOptionsRefusal(const std::string& file);
// LoadInput as a command calls it: kExitUsage (after the usage line of the command) when the
// input options do not apply to FILE, kExitError when it cannot be loaded, else kExitOk.
int OpenInput(const std::vector<std::string>& files, Session& session, std::string_view command,
              std::ostream& err);

// The arguments of a subcommand: options with a value, flags, and one FILE or more. Returns why
// they do not parse (an unknown option, one given twice or without its value, no FILE, a
// required option missing), or "".
struct ValueOption {
    std::string_view Name;
    std::optional<std::string>* Value;
};
struct FlagOption {
    std::string_view Name;
    bool* Set;
};
std::string ParseArgs(const std::vector<std::string>& args, const std::vector<ValueOption>& values,
                      const std::vector<FlagOption>& flags, std::vector<std::string>& files,
                      const std::vector<std::string_view>& required);

// A decimal whole number from min to max, nothing else.
bool ParseWhole(const std::string& text, uint64_t min, uint64_t max, uint64_t& value);
// The --seed option's value (0 to 2^64 - 1), or without it a seed from the time of day; false
// for a value that is not such a number.
bool ParseSeed(const std::optional<std::string>& text, uint64_t& seed);
// What a usage error says about a bad --seed.
inline constexpr std::string_view kSeedRange =
    "--seed takes a whole number from 0 to 18446744073709551615";

// A file a command reads or writes, named by the argument that gives it ("FILE", "--html").
struct CommandFile {
    std::string Role;
    std::string Path;
    bool Output = false;
};
// The role of standard output when it is a file that a named output could replace (path
// "/dev/stdout").
inline constexpr std::string_view kStandardOutput = "standard output";
// Why an output names the same file as an input or as another output (by device and inode where
// the files exist, see SameFile), or "" when none does. A usage error: nothing has been read or
// written yet.
std::string OutputClash(const std::vector<CommandFile>& files);

// Why the ID lists of --a and --b (when given) cannot form a roster, or "": an empty item (two
// commas in a row, a comma at either end, an empty list), an ID given twice in one list, or a
// free-for-all (no --b) of fewer than two warriors. A usage error: the input is not needed.
std::string RosterRefusal(const std::string& idsA, const std::optional<std::string>& idsB);

// Forms the groups of a battle from comma-separated member IDs: idsA into group A, and when idsB
// is given, idsB into group B in group mode; then prepares the battle. On an unknown ID, an ID in
// both groups or too few warriors writes why (naming the command) and returns false.
bool SetUpGroups(Session& session, const std::string& idsA, const std::optional<std::string>& idsB,
                 std::string_view command, std::ostream& err);

// Takes --since DATE, --until DATE and --aliases FILE (options of every command that reads
// inputs) out of args into the options: the period and the alias table of the import. Writes
// why to err and returns kExitUsage for a wrong or repeated option or an empty period,
// kExitError for an alias file that cannot be read or is malformed; else kExitOk.
int TakeSelectionOptions(std::vector<std::string>& args, ImportOptions& options, std::ostream& err);
// The time of a --since or --until value (ISO 8601, UTC unless an offset is given), or why not.
std::string ParsePeriodEnd(const std::string& option, const std::string& text, int64_t& time);

// Each subcommand takes its arguments after the subcommand's name.
using CommandArgs = std::vector<std::string>;
using CommandHandler = std::function<int(const CommandArgs&, std::ostream&, std::ostream&)>;

// An option of a command as the bash completion knows it.
struct CommandOption {
    std::string_view Name;
    bool TakesValue = false;
};

// A command of the program.
struct CommandEntry {
    std::string_view Name;
    // Its usage in --help, after two spaces; further lines carry their own indent.
    std::string_view Usage;
    // What --help says of it: lines shown beside the usage or under it.
    std::string_view Summary;
    // Its own options (the options of every command are CommonOptions()).
    std::vector<CommandOption> Options;
    CommandHandler Run;
};

// The commands, in the order --help lists them.
const std::vector<CommandEntry>& Commands();
// The command of that name, or none.
const CommandEntry* FindCommand(std::string_view name);
// The options every command takes: the input options and --help.
const std::vector<CommandOption>& CommonOptions();
// The commands part of --help: each command's usage and summary.
std::string CommandsHelp();
// What the bash completion is made from (veldramor-cli --completion-words): a line per command,
// its name and then its options, and a last line "*" and then the options of every command; an
// option that takes a value ends in "=".
std::string CompletionWords();

// A table of the core with one row per member, in member ID order: the statistics table (stats)
// or the warrior table (warriors).
struct MemberTable;
const MemberTable& StatisticsTable();
const MemberTable& WarriorTable();
// Prints that table of FILE...: "FILE... [--sjis] [--format tsv|csv|json]".
int CmdMemberTable(const MemberTable& table, std::string_view command, const CommandArgs& args,
                   std::ostream& out, std::ostream& err);

int CmdTargets(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdIds(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdBattle(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdGraph(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdTournament(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdActivity(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Usage text of one subcommand, for --help and usage errors.
std::string BattleUsage();
std::string GraphUsageText();
std::string TournamentUsage();

} // namespace veldramor::cli

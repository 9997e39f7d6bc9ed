// Shared pieces of the command-line companion: loading its input and writing text.
#pragma once

#include "app/Session.h"
#include "log/Member.h"

#include <iosfwd>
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

// Shift-JIS (CP932) bytes to UTF-8. Bytes that do not decode become U+FFFD.
std::string SjisToUtf8(std::string_view sjis);
// UTF-8 to Shift-JIS (for the system's own texts when --sjis is given).
std::string Utf8ToSjis(std::string_view utf8);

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
// otherwise a forum log), so that its members have their parameters. On failure writes a message
// to err and returns false. Shows the progress of a log run on stderr when it is a terminal.
bool LoadInput(const std::string& file, TSession& session, std::ostream& err);

// Runs a forum log (whatever its name) in the session.
bool LoadLog(const std::string& file, TSession& session, std::ostream& err);

// Each subcommand takes its arguments after the subcommand's name.
int CmdStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdWarriors(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdTargets(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdBattle(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdGraph(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Usage text of one subcommand, for --help and usage errors.
std::string BattleUsage();
std::string GraphUsageText();

} // namespace veldramor::cli

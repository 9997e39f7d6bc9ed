// The table of the commands: what --help says of each, the options the bash completion offers,
// and what runs it.
#include "CliCommon.h"

#include <algorithm>

namespace veldramor::cli {

namespace {

// The column where --help starts a command's summary.
constexpr size_t kSummaryColumn = 27;

// Builds the table once, when Commands is first called. The order of the entries is the order in
// which CommandsHelp prints them and CompletionWords lists them, and FindCommand returns the first
// entry whose Name matches.
std::vector<CommandEntry> MakeCommands() {
    // The option list shared by stats, warriors, targets and ids. Each pair is an option name and
    // whether it takes a value; AppendOptions turns a value-taking option into "NAME=" for the
    // completion.
    const std::vector<CommandOption> table = {{"--sjis", false}, {"--format", true}};
    return {
        {"stats", "stats FILE... [--sjis] [--format F]",
         "the statistics table: one row per member in ascending ID order", table,
         [](const CommandArgs& args, std::ostream& out, std::ostream& err) {
             // stats and warriors both run CmdMemberTable. They differ only in the table they pass
             // and in the command name that it reports under.
             return CmdMemberTable(StatisticsTable(), "stats", args, out, err);
         }},
        {"warriors", "warriors FILE... [--sjis] [--format F]",
         "the warrior table: the five battle parameters of every member", table,
         [](const CommandArgs& args, std::ostream& out, std::ostream& err) {
             return CmdMemberTable(WarriorTable(), "warriors", args, out, err);
         }},
        {"targets", "targets FILE... ID [--sjis] [--format F]",
         "the comment targets of one member with both coefficients x 10000", table, CmdTargets},
        {"save",
         "save FILE... OUT",
         "analyse FILE (a forum log or another input) and write the battle\n"
         "parameter file OUT; from a battle parameter file, OUT gets the\n"
         "same members (the same bytes for a file this program wrote)",
         {},
         CmdSave},
        {"battle",
         "battle FILE... --a ID[,ID...] [--b ID[,ID...]] [--seed N | --randoms RFILE]\n"
         "         [--max-turns N] [--lang ja|en] [--sjis] [--format F] [--timeline OUT.csv]\n"
         "         [--html OUT.html]",
         "run one battle and print its message lines and battle tables",
         {{"--a", true},
          {"--b", true},
          {"--seed", true},
          {"--randoms", true},
          {"--max-turns", true},
          {"--lang", true},
          {"--sjis", false},
          {"--format", true},
          {"--timeline", true},
          {"--html", true}},
         CmdBattle},
        {"graph",
         "graph FILE... [--min-comments N] [--top N] [--format dot|svg|png] [-o OUT]",
         "the reply graph of the members as DOT, SVG or PNG",
         {{"--min-comments", true}, {"--top", true}, {"--format", true}, {"-o", true}},
         CmdGraph},
        {"ids", "ids FILE... [--sjis] [--format tsv|csv|json]",
         "for an imported FILE: source identity, member ID, handle and\n"
         "the channels written in (comma-separated, in byte order) of\n"
         "every member, in member ID order",
         table, CmdIds},
        {"tournament",
         "tournament FILE... --a ID[,ID...] [--b ID[,ID...]] --battles N [--seed S] [--threads T]\n"
         "         [--max-turns N] [--lang ja|en] [--format tsv|csv|json] [--sjis]",
         "run N battles on worker threads and print the win rates",
         {{"--a", true},
          {"--b", true},
          {"--battles", true},
          {"--seed", true},
          {"--threads", true},
          {"--max-turns", true},
          {"--lang", true},
          {"--format", true},
          {"--sjis", false}},
         CmdTournament},
        {"activity",
         "activity FILE... [--by day|week|month] [--top N] [--sjis] [--format F]",
         "messages and bytes of each member per day, ISO week (2024-W05)\n"
         "or month (UTC): period, ID, handle, messages, bytes; periods\n"
         "ascending, then ID. --top N keeps the N members with the most\n"
         "messages (ties: the lower ID) and sums the others of each\n"
         "period in one row with ID \"*\" and handle \"(others)\", last\n"
         "in its period. Undated messages have no row",
         {{"--by", true}, {"--top", true}, {"--sjis", false}, {"--format", true}},
         CmdActivity},
    };
}

// Appends each option as " NAME", or as " NAME=" when it takes a value. For example, {"--format",
// true} followed by {"--sjis", false} appends " --format= --sjis".
void AppendOptions(std::string& line, const std::vector<CommandOption>& options) {
    for (const CommandOption& o : options) {
        line.append(" ").append(o.Name).append(o.TakesValue ? "=" : "");
    }
}

} // namespace

const std::vector<CommandEntry>& Commands() {
    // This function-local static is built on the first call and returned unchanged afterwards. The
    // pointers that FindCommand returns into it therefore stay valid for the rest of the program.
    static const std::vector<CommandEntry> commands = MakeCommands();
    return commands;
}

// Searches the table in order by exact name. An unknown or empty name gives nullptr, which the
// caller has to check before using the result.
const CommandEntry* FindCommand(std::string_view name) {
    const auto& commands = Commands();
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [name](const CommandEntry& c) { return c.Name == name; });
    return it == commands.end() ? nullptr : &*it;
}

// Options that every command accepts. CompletionWords lists them once, on a last line named "*",
// instead of repeating them under each command.
const std::vector<CommandOption>& CommonOptions() {
    static const std::vector<CommandOption> options = {
        {"--input-format", true}, {"--csv-columns", true}, {"--max-expanded", true},
        {"--strict", false},      {"--report", true},      {"--reply-rule", true},
        {"--channel", true},      {"--since", true},       {"--until", true},
        {"--aliases", true},      {"--subreddit", true},   {"--help", false}};
    return options;
}

// Each entry is written as its usage indented by two spaces, followed by its summary starting at
// column kSummaryColumn.
std::string CommandsHelp() {
    const std::string indent(kSummaryColumn, ' ');
    std::string text;
    for (const CommandEntry& c : Commands()) {
        const std::string usage = "  " + std::string(c.Usage);
        text += usage;
        // A one-line usage short enough has its summary beside it, else under it.
        if (usage.find('\n') == std::string::npos && usage.size() < kSummaryColumn) {
            // For example, "  save FILE... OUT" is 18 characters long, so 9 spaces bring its
            // summary to column 27. "  stats FILE... [--sjis] [--format F]" is too long, so its
            // summary starts on the next line after 27 spaces.
            text.append(kSummaryColumn - usage.size(), ' ');
        } else {
            text += '\n' + indent;
        }
        // Copies the summary one character at a time so that the indent can be inserted after each
        // embedded newline. This keeps every continuation line in the summary column.
        for (const char ch : c.Summary) {
            text += ch;
            if (ch == '\n') {
                text += indent;
            }
        }
        // Summaries carry no trailing newline of their own, so each entry ends with exactly this
        // one.
        text += '\n';
    }
    return text;
}

// Produces one line per command, its name followed by its options, for example "graph
// --min-comments= --top= --format= -o=". The last line is "*" followed by the common options.
std::string CompletionWords() {
    std::string words;
    for (const CommandEntry& c : Commands()) {
        std::string line(c.Name);
        AppendOptions(line, c.Options);
        words += line + '\n';
    }
    std::string common = "*";
    AppendOptions(common, CommonOptions());
    return words + common + '\n';
}

} // namespace veldramor::cli

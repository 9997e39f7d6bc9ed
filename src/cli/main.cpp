// veldramor-cli: the analysis and the battles without windows.
#include "CliCommon.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kHelp =
    "usage: veldramor-cli COMMAND ARGS...\n"
    "\n"
    "Analyses a forum log (Shift-JIS text) or reads a battle parameter file and prints what the\n"
    "application shows. FILE is a battle parameter file when its name ends in exactly \".wrp\",\n"
    "otherwise a forum log.\n"
    "\n"
    "commands:\n"
    "  stats FILE [--sjis] [--format F]\n"
    "                           the statistics table: one row per member in ascending ID order\n"
    "  warriors FILE [--sjis] [--format F]\n"
    "                           the warrior table: the five battle parameters of every member\n"
    "  targets FILE ID [--sjis] [--format F]\n"
    "                           the comment targets of one member with both coefficients x 10000\n"
    "  save LOG OUT             analyse the forum log LOG and write the battle parameter file OUT\n"
    "  battle FILE --a ID[,ID...] [--b ID[,ID...]] [--seed N | --randoms RFILE]\n"
    "         [--max-turns N] [--sjis] [--format F] [--timeline OUT.csv] [--html OUT.html]\n"
    "                           run one battle and print its message lines and battle tables\n"
    "  graph FILE [--min-comments N] [--top N] [--format dot|svg|png] [-o OUT]\n"
    "                           the reply graph of the members as DOT, SVG or PNG\n"
    "\n"
    "Output is UTF-8 (Shift-JIS text decoded as CP932); with --sjis every text is written as\n"
    "Shift-JIS bytes. Columns are separated by one TAB, lines end with LF, numbers use \".\".\n"
    "--format F chooses the tables' format: tsv (the default, as above), csv (comma-separated,\n"
    "quoted where needed, lines end with CR LF) or json (an array of objects keyed by the\n"
    "captions, always UTF-8, so not with --sjis).\n"
    "When stderr is a terminal, the analysis of a forum log shows its progress there (0 to 1000).\n"
    "\n"
    "exit codes: 0 success, 1 error (message on stderr), 2 usage error,\n"
    "            3 (battle --randoms) the random numbers ran out,\n"
    "            4 (battle) the battle reached the bound on its turns (--max-turns)\n"
    "\n";

} // namespace

int main(int argc, char** argv) {
    using namespace veldramor::cli;
    // A file size limit makes a write fail with EFBIG, so a save ends in its error message
    // instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kHelp;
        return kExitUsage;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << kHelp << BattleUsage() << GraphUsageText();
            return kExitOk;
        }
    }
    int rc = kExitUsage;
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp << BattleUsage() << GraphUsageText();
        return kExitOk;
    }
    if (command == "stats") {
        rc = CmdStats(args, std::cout, std::cerr);
    } else if (command == "warriors") {
        rc = CmdWarriors(args, std::cout, std::cerr);
    } else if (command == "targets") {
        rc = CmdTargets(args, std::cout, std::cerr);
    } else if (command == "save") {
        rc = CmdSave(args, std::cout, std::cerr);
    } else if (command == "battle") {
        rc = CmdBattle(args, std::cout, std::cerr);
    } else if (command == "graph") {
        rc = CmdGraph(args, std::cout, std::cerr);
    } else {
        std::cerr << "veldramor-cli: unknown command " << command << "\n" << kHelp;
        return kExitUsage;
    }
    std::cout.flush();
    if (rc == kExitOk && !std::cout) {
        std::cerr << "veldramor-cli: cannot write the output\n";
        return kExitError;
    }
    return rc;
}

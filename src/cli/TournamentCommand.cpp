// The tournament subcommand: many battles of one roster on worker threads, printed as a table of
// win rates with their 95 % intervals.
#include "CliCommon.h"
#include "TableOutput.h"

#include "app/TournamentTable.h"
#include "battle/BattleTexts.h"
#include "tournament/Tournament.h"

#include <array>
#include <chrono>
#include <iostream>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace veldramor::cli {

namespace {

// The largest value that --threads accepts; it is also shown in the help.
constexpr uint64_t kMaxThreads = 1024;

const char* const kUsageLine =
    "veldramor-cli tournament FILE --a ID[,ID...] [--b ID[,ID...]] --battles N [--seed S] "
    "[--threads T] [--max-turns N] [--lang ja|en] [--format tsv|csv|json] [--sjis]";

// Option values are kept as the raw text that ParseArgs stores; an option that was not given stays
// nullopt. CmdTournament checks each value before using it.
struct TournamentArgs {
    std::vector<std::string> Files;
    std::optional<std::string> A, B, Battles, Seed, Threads, MaxTurns, Lang, Format;
    bool Sjis = false;
};

// Writes the reason and the usage line to err, then returns kExitUsage, so every argument check
// ends with a single return.
int Usage(std::ostream& err, const std::string& why) {
    err << "veldramor-cli tournament: " << why << "\nusage: " << kUsageLine << "\n";
    return kExitUsage;
}

// The English captions of the results table, in column order (the window's English names).
constexpr std::array<std::string_view, TourCol::Count> kEnglishCaptions = {"Kind",
                                                                           "ID",
                                                                           "Handle",
                                                                           "WIN",
                                                                           "Win %",
                                                                           "Low %",
                                                                           "High %",
                                                                           "Mean place",
                                                                           "Median place",
                                                                           "Mean energy left",
                                                                           "Mean turns survived"};

// What a row counts, in English: a warrior's group, a group, the ties, the unended battles.
std::string_view EnglishKindText(const OutcomeRow& row) {
    // Side 2 means group B; any other Side is shown as A.
    switch (row.What) {
    case OutcomeRow::Kind::Warrior:
        return row.Side == 2 ? "B" : "A";
    case OutcomeRow::Kind::Group:
        return row.Side == 2 ? "Group B" : "Group A";
    case OutcomeRow::Kind::Tie:
        return "Tie";
    case OutcomeRow::Kind::Unended:
        // Unended leaves the switch and reaches the return below. A value outside the four cases
        // reaches it as well.
        break;
    }
    return "Unended";
}

// Waits for the workers; on a terminal shows how many battles are done meanwhile.
void WaitShowingProgress(Tournament& tournament, std::ostream& err) {
    // Without a terminal there is nothing to show, so this just blocks until the workers are done.
    if (::isatty(STDERR_FILENO) != 1) {
        tournament.Wait();
        return;
    }
    const uint64_t total = tournament.Options().Battles;
    // Starts from a count that Done cannot have yet, so the first poll always prints, even "0/N".
    uint64_t shown = UINT64_MAX;
    while (!tournament.Finished()) {
        const uint64_t done = tournament.Done();
        if (done != shown) {
            shown = done;
            err << "\r" << done << "/" << total << std::flush;
        }
        // Polls every 100 ms and rewrites the line only when the count has changed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    tournament.Wait();
    // Blanks the widest possible "done/total" text: twice the digits of total plus the slash. For
    // example, a total of 1000 gives 9 spaces.
    err << "\r" << std::string(2 * std::to_string(total).size() + 1, ' ') << "\r" << std::flush;
}

// The default runner starts a Tournament on this thread's behalf and waits for it. It reports
// "threads N" with the count the Tournament used, and marks the run as not interrupted.
TournamentRun RunHere(const BattleGroups& groups, const TournamentOptions& options,
                      std::ostream& err) {
    Tournament tournament(groups, options);
    tournament.Start();
    WaitShowingProgress(tournament, err);
    return {tournament.Tally(), "threads " + std::to_string(tournament.Threads()), false};
}

// Set through SetTournamentRunner; while it is empty, CmdTournament falls back to RunHere.
TournamentRunner runner;

// The results as JSON: the warriors' rows, then the groups', the ties and the unended battles as
// members of their own. The numbers are those of the table's cells; "-" is null.
void WriteJson(std::ostream& out, const TextOut& text, const BattleGroups& groups,
               const TournamentTally& tally, uint64_t seed) {
    // Members are written in this order: battles, seed, group_battle, the warriors array, then
    // groups, then the ties and unended objects.
    JsonDocument doc(out, "tournament");
    doc.Member("battles", std::to_string(tally.Battles));
    doc.Member("seed", std::to_string(seed));
    doc.Member("group_battle", groups.GroupMode ? "true" : "false");
    // The count and its rate with the interval, under the keys of the row's kind.
    auto rated = [](JsonObject& o, const std::array<std::string, TourCol::Count>& cells,
                    std::string_view count, std::string_view rate) {
        const std::string r(rate);
        o.Number(count, cells[TourCol::Wins])
            .Number(rate, cells[TourCol::Rate])
            .Number(r + "_low", cells[TourCol::Low])
            .Number(r + "_high", cells[TourCol::High]);
    };
    // The rows are computed once and then scanned three times: for warriors, for groups, and for
    // ties and unended battles.
    const std::vector<OutcomeRow> rows = TournamentRows(groups, tally);
    doc.BeginArray("warriors");
    for (const OutcomeRow& row : rows) {
        if (row.What != OutcomeRow::Kind::Warrior) {
            continue;
        }
        const auto cells = TournamentRowCells(row);
        JsonObject o;
        o.Text("group", row.Side == 2 ? "b" : "a")
            .Text("id", text.Log(cells[TourCol::ID]))
            .Text("handle", text.Log(cells[TourCol::Handle]));
        rated(o, cells, "wins", "win_rate");
        o.Number("mean_placing", cells[TourCol::MeanPlacing])
            .Number("median_placing", cells[TourCol::MedianPlacing])
            .Number("mean_energy_left", cells[TourCol::MeanEnergy])
            .Number("mean_turns_survived", cells[TourCol::MeanTurns]);
        doc.Item(o.Str());
    }
    // The "groups" key is always present: it holds an array in a group battle and null otherwise.
    if (groups.GroupMode) {
        doc.BeginArray("groups");
        for (const OutcomeRow& row : rows) {
            if (row.What == OutcomeRow::Kind::Group) {
                JsonObject o;
                o.Text("group", row.Side == 2 ? "b" : "a");
                rated(o, TournamentRowCells(row), "wins", "win_rate");
                doc.Item(o.Str());
            }
        }
    } else {
        doc.Member("groups", "null");
    }
    // Writing a Member here also closes a groups or warriors array that is still open.
    for (const OutcomeRow& row : rows) {
        const bool tie = row.What == OutcomeRow::Kind::Tie;
        if (tie || row.What == OutcomeRow::Kind::Unended) {
            JsonObject o;
            rated(o, TournamentRowCells(row), "count", "rate");
            doc.Member(tie ? "ties" : "unended", o.Str());
        }
    }
    doc.Finish();
}

} // namespace

// Replaces the runner that CmdTournament uses for every later run.
void SetTournamentRunner(TournamentRunner r) {
    runner = std::move(r);
}

// clang-format off
std::string TournamentUsage() {
    // The bounds in this text are built from the same constants that CmdTournament passes to
    // ParseWhole for --battles and --threads.
    return std::string("usage: ") + kUsageLine + "\n"
        "\n"
        "Runs N battles between members of FILE on worker threads and prints one row per\n"
        "warrior (group A, then group B), then in a group battle one row per group, then the\n"
        "ties (battles that ended with nobody marked WIN) and the unended battles (stopped by\n"
        "the bound on turns). Columns: 区分 (the warrior's group, or what the row counts), ID,\n"
        "ハンドル, WIN (battles won), 勝率% (per cent of all battles) with the 95 % Wilson\n"
        "interval 下限% to 上限%, 平均順位 and 順位中央値 (placing, a win counting 1, over the\n"
        "battles that ended), 平均残Energy (energy level left x 1000) and 平均生存ターン (turns\n"
        "up to the warrior's stop, or the whole battle), over all battles.\n"
        "\n"
        "  --a, --b          the groups, as for battle\n"
        "  --battles N       the number of battles (1 to " + std::to_string(kTournamentMaxBattles) + ")\n"
        "  --seed S          battle k draws from std::mt19937_64 seeded from (S, k), so the results\n"
        "                    depend only on S and N (0 to 18446744073709551615; default: the time)\n"
        "  --threads T       worker threads (1 to " + std::to_string(kMaxThreads) + "; default one per core)\n"
        "  --max-turns N     the bound on the turns of each battle (default " +
        std::to_string(kTournamentDefaultMaxTurns) + "); a battle in\n"
        "                    which " + std::to_string(kTournamentMaxQuietTurns) +
        " turns in a row change no energy is unended too\n"
        "  --lang L          the language of the captions and of the rows' kinds: ja (default) or en\n"
        "                    (Kind, Handle, Win %, Low %, High %, Mean place, Median place, Mean\n"
        "                    energy left, Mean turns survived; Group A, Group B, Tie, Unended)\n"
        "  --format F        tsv (default), csv or json (ASCII keys; the groups, ties and\n"
        "                    unended battles as members of their own; see json above)\n"
        "  --sjis            write Shift-JIS bytes instead of UTF-8 (not with json)\n"
        "\n"
        "stderr shows the battles done while it is a terminal, and at the end the seed, the\n"
        "threads and the counts. Exit code 4 when a battle reached the bound.\n";
}
// clang-format on

int CmdTournament(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TournamentArgs a;
    // Every option value is checked here before any input is read, so a usage error costs no file
    // reading. The last argument lists --a and --battles, and *a.A and *a.Battles are used below
    // once why is empty.
    const std::string why = ParseArgs(args,
                                      {{"--a", &a.A},
                                       {"--b", &a.B},
                                       {"--battles", &a.Battles},
                                       {"--seed", &a.Seed},
                                       {"--threads", &a.Threads},
                                       {"--max-turns", &a.MaxTurns},
                                       {"--lang", &a.Lang},
                                       {"--format", &a.Format}},
                                      {{"--sjis", &a.Sjis}}, a.Files, {"--a", "--battles"});
    if (!why.empty()) {
        return Usage(err, why);
    }
    if (const std::string roster = RosterRefusal(*a.A, a.B); !roster.empty()) {
        return Usage(err, roster);
    }
    TournamentOptions options;
    if (!ParseWhole(*a.Battles, 1, kTournamentMaxBattles, options.Battles)) {
        return Usage(err, "--battles takes a whole number from 1 to " +
                              std::to_string(kTournamentMaxBattles));
    }
    // a.Seed is passed as given, including when it is absent, so ParseSeed handles the default.
    if (!ParseSeed(a.Seed, options.Seed)) {
        return Usage(err, std::string(kSeedRange));
    }
    // threads stays 0 when --threads is absent, and that 0 is passed as is in options.Threads. Any
    // parsed value is at most 1024, so the cast to unsigned keeps it.
    uint64_t threads = 0;
    if (a.Threads && !ParseWhole(*a.Threads, 1, kMaxThreads, threads)) {
        return Usage(err,
                     "--threads takes a whole number from 1 to " + std::to_string(kMaxThreads));
    }
    options.Threads = static_cast<unsigned>(threads);
    // Without --max-turns, options.MaxTurns keeps the value it had when options was constructed.
    if (a.MaxTurns && !ParseWhole(*a.MaxTurns, 1, UINT64_MAX, options.MaxTurns)) {
        return Usage(err, "--max-turns takes a whole number from 1 to 18446744073709551615");
    }
    TableFormat format = TableFormat::Tsv;
    if (a.Format && !ParseTableFormat(*a.Format, format)) {
        return Usage(err, "--format takes tsv, csv or json");
    }
    if (a.Sjis && format == TableFormat::Json) {
        return Usage(err, "--sjis does not go with --format json (JSON is UTF-8)");
    }
    // Japanese is used when --lang is absent; an unknown name gives nullopt.
    const std::optional<MessageLanguage> language =
        a.Lang ? MessageLanguageNamed(*a.Lang) : MessageLanguage::Japanese;
    if (!language) {
        return Usage(err, "--lang takes ja or en");
    }
    const bool english = *language == MessageLanguage::English;

    Session session;
    if (const int rc = OpenInput(a.Files, session, "tournament", err); rc != kExitOk) {
        return rc;
    }
    if (!SetUpGroups(session, *a.A, a.B, "tournament", err)) {
        return kExitError;
    }
    BattleGroups& groups = session.Groups();
    // Uses the runner installed by SetTournamentRunner if there is one, and RunHere otherwise.
    const TournamentRun run = (runner ? runner : RunHere)(groups, options, err);
    // An interrupted run writes nothing to out at all, not even a partial table.
    if (run.Interrupted) {
        err << "veldramor-cli tournament: interrupted; nothing written\n";
        return kExitInterrupted;
    }
    const TournamentTally& tally = run.Tally;

    const TextOut text(out, a.Sjis);
    if (format == TableFormat::Json) {
        WriteJson(out, text, groups, tally, options.Seed);
    } else {
        TableWriter table(text, format);
        std::vector<std::string> captions;
        for (int c = 0; c < TourCol::Count; ++c) {
            const TableColumn& column = TournamentColumns()[c];
            // The captions are English from kEnglishCaptions or the columns' own captions, and
            // both go through text.Sys.
            captions.push_back(text.Sys(english ? kEnglishCaptions[c] : column.Caption));
        }
        table.Header(captions);
        std::vector<std::string> cells;
        for (const OutcomeRow& row : TournamentRows(groups, tally)) {
            auto rowCells = TournamentRowCells(row);
            if (english) {
                // Only the kind cell has an English form; the other cells are the same in both
                // languages.
                rowCells[TourCol::Kind] = EnglishKindText(row);
            }
            cells.clear();
            for (int c = 0; c < TourCol::Count; ++c) {
                // ID and Handle come from the input and go through text.Log; the program's own
                // cells go through text.Sys.
                const bool logText = c == TourCol::ID || c == TourCol::Handle;
                cells.push_back(logText ? text.Log(rowCells[c]) : text.Sys(rowCells[c]));
            }
            table.Row(cells);
        }
    }
    // The summary goes to stderr in every format, so JSON output on stdout stays unmixed.
    err << "veldramor-cli tournament: " << tally.Battles << " battles, seed " << options.Seed
        << ", " << run.Workers << ": " << tally.Ties << " ties, " << tally.Unended << " unended\n";
    if (!out) {
        return kExitError;
    }
    // A failed output stream takes precedence over the turn-bound exit code.
    return tally.Unended > 0 ? kExitTurnLimit : kExitOk;
}

} // namespace veldramor::cli

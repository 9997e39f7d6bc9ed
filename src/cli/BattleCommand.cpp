// The battle subcommand: one battle between members of a forum log or battle parameter file,
// printed as the battle window's message pane and tables would show it.
#include "CliCommon.h"

#include "app/Tables.h"
#include "battle/BattleEngine.h"
#include "battle/BattleTexts.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

namespace veldramor::cli {

namespace {

// A battle that nobody can end (no warrior can deal damage) is stopped after this many turns in
// a row in which nothing was written. Long battles of large rosters are not cut short: with 1000
// warriors, a free-for-all battle takes some hundred million turns, and near its end a few
// hundred thousand turns pass between two events.
constexpr uint64_t kMaxQuietTurns = 100000000;

// The bound on all the turns of a battle (--max-turns changes it): a battle that goes on writing
// messages (huge life force against tiny damage) would otherwise never end. Ten times the turns
// of a free-for-all battle of 1000 warriors.
constexpr uint64_t kDefaultMaxTurns = 1000000000;

const char* const kUsageLine =
    "veldramor-cli battle FILE --a ID[,ID...] [--b ID[,ID...]] [--seed N | --randoms RFILE] "
    "[--max-turns N] [--sjis]";

struct BattleArgs {
    std::string File;
    std::optional<std::string> A, B, Seed, Randoms, MaxTurns;
    bool Sjis = false;
};

int Usage(std::ostream& err, const std::string& why) {
    err << "veldramor-cli battle: " << why << "\nusage: " << kUsageLine << "\n";
    return kExitUsage;
}

// Returns kExitOk or kExitUsage (after writing why).
int Parse(const std::vector<std::string>& args, BattleArgs& a, std::ostream& err) {
    const std::string why = ParseArgs(args,
                                      {{"--a", &a.A},
                                       {"--b", &a.B},
                                       {"--seed", &a.Seed},
                                       {"--randoms", &a.Randoms},
                                       {"--max-turns", &a.MaxTurns}},
                                      {{"--sjis", &a.Sjis}}, a.File, {"--a"});
    if (!why.empty()) {
        return Usage(err, why);
    }
    if (a.Seed && a.Randoms) {
        return Usage(err, "--seed and --randoms exclude each other");
    }
    return kExitOk;
}

// Prints each message line as it is written; nothing is shown in between.
class LineDisplay final : public TQuietDisplay {
public:
    explicit LineDisplay(const TextOut& text) : text_(text) {}
    void MessageAdded(std::string_view line, int) override {
        text_.Stream() << text_.Log(line) << '\n';
        ++Lines;
    }
    uint64_t Lines = 0;

private:
    const TextOut& text_;
};

// No window: no events, no pauses; the limit of quiet turns acts as the Abort button.
class CliHost final : public IBattleHost {
public:
    explicit CliHost(const LineDisplay& display) : display_(display) {}
    TBattleEngine* Engine = nullptr;
    bool Limited = false;
    void ProcessEvents() override {
        if (display_.Lines != lines_) {
            lines_ = display_.Lines;
            quiet_ = 0;
        }
        if (++quiet_ == kMaxQuietTurns) {
            Limited = true;
            Engine->Abort();
        }
    }
    void SpeedPause() override {}

private:
    const LineDisplay& display_;
    uint64_t lines_ = 0;
    uint64_t quiet_ = 0;
};

void PrintTable(const TextOut& text, const char* name, const TBattleList& list) {
    text.Stream() << "=== " << name << '\n';
    std::vector<std::string> cells;
    for (std::string_view caption : BattleTableCaptions()) {
        cells.push_back(text.Log(caption));
    }
    text.Row(cells);
    for (const auto& w : list) {
        cells.clear();
        for (const std::string& cell : BattleRowCells(*w)) {
            cells.push_back(text.Log(cell));
        }
        text.Row(cells);
    }
}

} // namespace

// clang-format off
std::string BattleUsage() {
    return std::string("usage: ") + kUsageLine + "\n"
        "\n"
        "Runs one battle between members of FILE and prints every message line in order, then\n"
        "the battle tables: \"=== A\", the column captions and group A's rows, and in a group\n"
        "battle \"=== B\", the captions and group B's rows (TAB-separated).\n"
        "\n"
        "  --a ID[,ID...]    group A; without --b a free-for-all battle of group A (two or more)\n"
        "  --b ID[,ID...]    group B: a group battle of A against B (one or more each)\n"
        "  --seed N          seed the generator with N (0 to 18446744073709551615): std::mt19937_64;\n"
        "                    Random() = (next output >> 11) x 2^-53, RandomInt(n) = floor(Random() x n)\n"
        "  --randoms RFILE   replay the numbers of RFILE, one decimal number in [0, 1) per line:\n"
        "                    Random() is the next number u, RandomInt(n) = floor(u x n) (at most\n"
        "                    n - 1); when a draw finds no number left the command stops, exit code 3\n"
        "  --max-turns N     stop the battle after N turns (1 to 18446744073709551615; default " +
        std::to_string(kDefaultMaxTurns) + ")\n"
        "                    if it has not ended by then: stderr says so, the tables are printed as\n"
        "                    they stand, exit code 4\n"
        "  --sjis            write Shift-JIS bytes instead of UTF-8\n"
        "\n"
        "Without --seed or --randoms the generator is seeded from the time of day. Each group is\n"
        "ordered by ascending ID. A battle in which 100000000 turns in a row pass without a\n"
        "message line is stopped as if Abort had been pressed (a battle in which nobody can deal\n"
        "damage never ends by itself); stderr then says so. Activity times (活動時間) are real\n"
        "milliseconds.\n";
}
// clang-format on

int CmdBattle(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    BattleArgs a;
    if (const int rc = Parse(args, a, err); rc != kExitOk) {
        return rc;
    }
    uint64_t seed = 0;
    if (!ParseSeed(a.Seed, seed)) {
        return Usage(err, std::string(kSeedRange));
    }
    uint64_t maxTurns = kDefaultMaxTurns;
    if (a.MaxTurns && !ParseWhole(*a.MaxTurns, 1, UINT64_MAX, maxTurns)) {
        return Usage(err, "--max-turns takes a whole number from 1 to 18446744073709551615");
    }
    std::vector<double> numbers;
    if (a.Randoms) {
        std::ifstream in(*a.Randoms, std::ios::binary);
        if (!in) {
            err << "veldramor-cli battle: cannot read " << *a.Randoms << "\n";
            return kExitError;
        }
        std::string why;
        if (!ReadRandoms(in, numbers, why)) {
            err << "veldramor-cli battle: " << *a.Randoms << ": " << why << "\n";
            return kExitError;
        }
    }

    TSession session;
    if (!LoadInput(a.File, session, err)) {
        return kExitError;
    }
    if (!SetUpGroups(session, *a.A, a.B, "battle", err)) {
        return kExitError;
    }
    TGroups& groups = session.Groups();

    const TextOut text(out, a.Sjis);
    LineDisplay display(text);
    TSteadyClock clock;
    CliHost host(display);
    const TReplayRandom* replay = nullptr;
    if (a.Randoms) {
        auto source = std::make_unique<TReplayRandom>(std::move(numbers));
        replay = source.get();
        session.SetRandom(std::move(source));
    } else {
        session.SetRandom(std::make_unique<TSeededRandom>(seed));
    }
    TBattleEngine engine(groups, display, session.Random(), clock, host);
    host.Engine = &engine;
    engine.SetTurnLimit(maxTurns);

    engine.Show();
    try {
        engine.Start();
    } catch (const TRandomsExhausted&) {
        out.flush();
        err << "veldramor-cli battle: the random numbers ran out after " << replay->Used()
            << " draws\n";
        return kExitRandomsExhausted;
    }
    if (host.Limited) {
        err << "veldramor-cli battle: stopped after " << kMaxQuietTurns
            << " turns in a row without an event, as if Abort had been pressed\n";
    }
    if (engine.TurnLimitReached()) {
        err << "veldramor-cli battle: stopped after " << maxTurns
            << " turns without an end, as if Abort had been pressed (--max-turns N sets the "
               "bound)\n";
    }
    PrintTable(text, "A", groups.A());
    if (groups.GroupMode) {
        PrintTable(text, "B", groups.B());
    }
    if (!out) {
        return kExitError;
    }
    return engine.TurnLimitReached() ? kExitTurnLimit : kExitOk;
}

} // namespace veldramor::cli

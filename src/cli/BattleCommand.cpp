// The battle subcommand: one battle between members of a forum log or battle parameter file,
// printed as the battle window's message pane and tables would show it.
#include "CliCommon.h"
#include "TableOutput.h"

#include "app/BattleExport.h"
#include "app/Tables.h"
#include "battle/BattleEngine.h"
#include "battle/BattleTexts.h"
#include "battle/MessageKinds.h"
#include "io/FileSave.h"
#include "text/Csv.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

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
    "[--max-turns N] [--lang ja|en] [--sjis] [--format tsv|csv|json] [--timeline OUT.csv] "
    "[--html OUT.html]";

struct BattleArgs {
    std::vector<std::string> Files;
    std::optional<std::string> A, B, Seed, Randoms, MaxTurns, Lang, Format, Timeline, Html;
    bool Sjis = false;
    TableFormat Output = TableFormat::Tsv;
    MessageLanguage Language = MessageLanguage::Japanese;
};

int Usage(std::ostream& err, const std::string& why) {
    err << "veldramor-cli battle: " << why << "\nusage: " << kUsageLine << "\n";
    return kExitUsage;
}

// Returns kExitOk or kExitUsage (after writing why).
int Parse(const std::vector<std::string>& args, BattleArgs& a, std::ostream& err,
          bool stdoutIsOutput) {
    const std::string why = ParseArgs(args,
                                      {{"--a", &a.A},
                                       {"--b", &a.B},
                                       {"--seed", &a.Seed},
                                       {"--randoms", &a.Randoms},
                                       {"--max-turns", &a.MaxTurns},
                                       {"--lang", &a.Lang},
                                       {"--format", &a.Format},
                                       {"--timeline", &a.Timeline},
                                       {"--html", &a.Html}},
                                      {{"--sjis", &a.Sjis}}, a.Files, {"--a"});
    if (!why.empty()) {
        return Usage(err, why);
    }
    if (const std::string roster = RosterRefusal(*a.A, a.B); !roster.empty()) {
        return Usage(err, roster);
    }
    if (a.Seed && a.Randoms) {
        return Usage(err, "--seed and --randoms exclude each other");
    }
    if (a.Format && !ParseTableFormat(*a.Format, a.Output)) {
        return Usage(err, "--format takes tsv, csv or json");
    }
    if (a.Lang) {
        const std::optional<MessageLanguage> language = MessageLanguageNamed(*a.Lang);
        if (!language) {
            return Usage(err, "--lang takes ja or en");
        }
        a.Language = *language;
    }
    if (a.Output == TableFormat::Json && a.Sjis) {
        return Usage(err, "JSON is always UTF-8; --sjis does not go with --format json");
    }
    if ((a.Timeline && a.Timeline->empty()) || (a.Html && a.Html->empty())) {
        return Usage(err, "--timeline and --html take a file name");
    }
    std::vector<CommandFile> files;
    for (const std::string& file : a.Files) {
        files.push_back({"FILE", file, false});
    }
    if (a.Randoms) {
        files.push_back({"--randoms", *a.Randoms, false});
    }
    if (a.Timeline) {
        files.push_back({"--timeline", *a.Timeline, true});
    }
    if (a.Html) {
        files.push_back({"--html", *a.Html, true});
    }
    // The battle text on standard output, when that is a file: a save would replace it.
    struct stat st {};
    if (stdoutIsOutput && ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        files.push_back({std::string(kStandardOutput), "/dev/stdout", true});
    }
    if (const std::string clash = OutputClash(files); !clash.empty()) {
        return Usage(err, clash);
    }
    return kExitOk;
}

// Prints each message line as it is written (as a TSV or CSV line, or as an item of the JSON
// document's "messages"); nothing else is shown in between. Keeps the lines for an HTML log and
// the energy levels for a timeline when those are wanted.
class LineDisplay final : public QuietDisplay {
public:
    LineDisplay(const TextOut& text, TableFormat format) : text_(text), format_(format) {}
    void MessageAdded(std::string_view line, int kind) override {
        switch (format_) {
        case TableFormat::Tsv:
            text_.Stream() << text_.Log(line) << '\n';
            break;
        case TableFormat::Csv:
            text_.Stream() << CsvLine({text_.Log(line)});
            break;
        case TableFormat::Json:
            Json->Item(JsonString(text_.Log(line)));
            break;
        }
        ++Lines;
        if (KeepLines) {
            HtmlLines.push_back({SjisToUtf8(line), kind >= 1 ? kind - 1 : -1});
        }
    }
    void EnergyChanged(int side, int index, uint64_t turn, float level) override {
        if (KeepTimeline) {
            Timeline.Record(side, index, turn, level);
        }
    }
    // The output cannot be written (a full disk, a closed pipe): the battle need not go on.
    bool OutputFailed() const { return !text_.Stream(); }
    uint64_t Lines = 0;
    bool KeepLines = false;
    bool KeepTimeline = false;
    JsonDocument* Json = nullptr; // where the lines go in JSON
    std::vector<HtmlLine> HtmlLines;
    EnergyTimeline Timeline;

private:
    const TextOut& text_;
    TableFormat format_;
};

// No window: no events, no pauses; the limit of quiet turns acts as the Abort button.
class CliHost final : public IBattleHost {
public:
    explicit CliHost(const LineDisplay& display) : display_(display) {}
    BattleEngine* Engine = nullptr;
    bool Limited = false;
    void ProcessEvents() override {
        if (display_.OutputFailed() && !outputFailed_) {
            outputFailed_ = true;
            Engine->Abort();
        }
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
    bool outputFailed_ = false;
};

// A battle table in TSV or CSV, under a line "=== A" or "=== B".
void PrintTable(const TextOut& text, TableFormat format, const char* name, const WarriorList& list,
                MessageLanguage language) {
    text.Stream() << "=== " << name << (format == TableFormat::Csv ? "\r\n" : "\n");
    TableWriter writer(text, format);
    std::vector<std::string> captions;
    for (const std::string_view caption : BattleTableCaptions(language)) {
        captions.push_back(text.Log(caption));
    }
    writer.Header(captions);
    std::vector<std::string> cells;
    for (const auto& w : list) {
        cells.clear();
        for (const std::string& cell : BattleRowCells(*w)) {
            cells.push_back(text.Log(cell));
        }
        writer.Row(cells);
    }
}

// A battle table in JSON: one object per warrior with what its row shows; a cell that shows "-"
// is null, and the 判定 cell gives "won" (it shows WIN) and "placing" (it shows a number).
void JsonTable(JsonDocument& doc, const TextOut& text, std::string_view key,
               const WarriorList& list) {
    doc.BeginArray(key);
    for (const auto& w : list) {
        // ID, handle, EnergyLevel, 判定, 活動時間, the five parameters.
        const std::array<std::string, 10> cells = BattleRowCells(*w);
        doc.Item(JsonObject()
                     .Text("id", text.Log(cells[0]))
                     .Text("handle", text.Log(cells[1]))
                     .Number("energy", cells[2])
                     .Bool("won", w->JudgeCell == texts::kWin)
                     .Number("placing", cells[3])
                     .Number("active_ms", cells[4])
                     .Number("vitality", cells[5])
                     .Number("armament", cells[6])
                     .Number("destructive_power", cells[7])
                     .Number("retaliation", cells[8])
                     .Number("defence", cells[9])
                     .Str());
    }
    doc.EndArray();
}

// Writes one of the files asked for beside the output; false (after saying why) when it failed,
// in which case a file that was there before is left as it was.
bool SaveOutput(const std::string& path, std::string_view content, std::ostream& err) {
    if (const int e = SaveFile(path, content); e != 0) {
        err << "veldramor-cli battle: cannot write " << path << ": " << SaveErrorText(path, e)
            << "\n";
        return false;
    }
    return true;
}

// The files of --timeline and --html; false when one could not be written.
bool SaveExports(const BattleArgs& a, const LineDisplay& display, const BattleGroups& groups,
                 std::ostream& err) {
    bool ok = true;
    if (a.Timeline) {
        std::ostringstream csv;
        const TextOut text(csv, false);
        {
            TableWriter writer(text, TableFormat::Csv);
            std::vector<std::string> captions;
            for (const TableColumn& c : TimelineColumns(a.Language)) {
                captions.emplace_back(c.Caption);
            }
            writer.Header(captions);
            for (auto& row : TimelineRows(display.Timeline, groups)) {
                row[TimelineCol::ID] = SjisToUtf8(row[TimelineCol::ID]);
                writer.Row({row.begin(), row.end()});
            }
        }
        ok = SaveOutput(*a.Timeline, csv.str(), err) && ok;
    }
    if (a.Html) {
        std::vector<HtmlStyle> styles;
        for (const MessageFontStyle& style : DefaultMessageFonts()) {
            styles.push_back(HtmlStyleOf(style));
        }
        ok = SaveOutput(*a.Html,
                        BattleLogHtml(display.HtmlLines, styles, 0, "Battle Field", a.Language),
                        err) &&
             ok;
    }
    return ok;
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
        "  --b ID[,ID...]    group B: a group battle of A against B (one or more each); an ID\n"
        "                    given twice or an empty item (\",,\", a comma at an end) is a usage\n"
        "                    error\n"
        "  --seed N          seed the generator with N (0 to 18446744073709551615): std::mt19937_64;\n"
        "                    Random() = (next output >> 11) x 2^-53, RandomInt(n) = floor(Random() x n)\n"
        "  --randoms RFILE   replay the numbers of RFILE, one decimal number in [0, 1) per line:\n"
        "                    Random() is the next number u, RandomInt(n) = floor(u x n) (at most\n"
        "                    n - 1); when a draw finds no number left the command stops, exit code 3\n"
        "  --max-turns N     stop the battle after N turns (1 to 18446744073709551615; default " +
        std::to_string(kDefaultMaxTurns) + ")\n"
        "                    if it has not ended by then: stderr says so, the tables are printed as\n"
        "                    they stand, exit code 4\n"
        "  --lang L          the language of the message lines and of the captions of the tables\n"
        "                    and the timeline: ja (default) or en; the battle is the same in both\n"
        "  --sjis            write Shift-JIS bytes instead of UTF-8\n"
        "  --format F        tsv (default), csv (the same lines as comma-separated records, CR LF)\n"
        "                    or json (UTF-8, for scripts: the lines, why the battle stopped and\n"
        "                    the tables under ASCII keys; see json above)\n"
        "  --timeline OUT    write every energy level set in the battle to OUT as CSV: turn, ID,\n"
        "                    EnergyLevel (x 1000), the starting levels at turn 0\n"
        "  --html OUT        write the message lines to OUT as an HTML page (UTF-8) in the\n"
        "                    battle window's default styles\n"
        "                    (--timeline and --html must name files other than FILE, RFILE, each\n"
        "                    other and the file stdout goes to)\n"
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
    if (const int rc = Parse(args, a, err, &out == &std::cout); rc != kExitOk) {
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
        // A folder opens as a stream that reads nothing: say so rather than run out of numbers.
        struct stat st {};
        const int statError = ::stat(a.Randoms->c_str(), &st) == 0 ? 0 : errno;
        std::ifstream in(*a.Randoms, std::ios::binary);
        if (statError != 0 || S_ISDIR(st.st_mode) || !in) {
            err << "veldramor-cli battle: cannot read " << *a.Randoms << ": "
                << std::strerror(statError != 0        ? statError
                                 : S_ISDIR(st.st_mode) ? EISDIR
                                                       : EIO)
                << "\n";
            return kExitError;
        }
        std::string why;
        if (!ReadRandoms(in, numbers, why)) {
            err << "veldramor-cli battle: " << *a.Randoms << ": " << why << "\n";
            return kExitError;
        }
        if (in.bad()) {
            err << "veldramor-cli battle: cannot read " << *a.Randoms << ": a read failed\n";
            return kExitError;
        }
    }

    Session session;
    if (const int rc = OpenInput(a.Files, session, "battle", err); rc != kExitOk) {
        return rc;
    }
    if (!SetUpGroups(session, *a.A, a.B, "battle", err)) {
        return kExitError;
    }
    BattleGroups& groups = session.Groups();

    const TextOut text(out, a.Sjis);
    LineDisplay display(text, a.Output);
    display.KeepLines = a.Html.has_value();
    display.KeepTimeline = a.Timeline.has_value();
    SteadyClock clock;
    CliHost host(display);
    const ReplayRandom* replay = nullptr;
    if (a.Randoms) {
        auto source = std::make_unique<ReplayRandom>(std::move(numbers));
        replay = source.get();
        session.SetRandom(std::move(source));
    } else {
        session.SetRandom(std::make_unique<SeededRandom>(seed));
    }
    BattleEngine engine(groups, display, session.Random(), clock, host);
    host.Engine = &engine;
    engine.SetTurnLimit(maxTurns);
    engine.SetLanguage(a.Language);

    engine.Show();
    std::optional<JsonDocument> json;
    if (a.Output == TableFormat::Json) {
        json.emplace(out, "battle");
        json->Member("group_battle", groups.GroupMode ? "true" : "false");
        json->Member("seed", a.Randoms ? "null" : std::to_string(seed));
        json->BeginArray("messages");
        display.Json = &*json;
    }
    try {
        engine.Start();
    } catch (const RandomsExhausted&) {
        if (json) {
            // The battle broke off inside a turn: no tables, as in TSV and CSV.
            json->Member("stopped_by", JsonString("randoms_exhausted"));
            json->Member("group_a", "null");
            json->Member("group_b", "null");
            json->Finish();
        }
        out.flush();
        err << "veldramor-cli battle: the random numbers ran out after " << replay->Used()
            << " draws\n";
        return SaveExports(a, display, groups, err) ? kExitRandomsExhausted : kExitError;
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
    if (json) {
        const char* const stop = engine.TurnLimitReached() ? "\"turn_limit\""
                                 : host.Limited            ? "\"quiet_turns\""
                                                           : "null";
        json->Member("stopped_by", stop);
        JsonTable(*json, text, "group_a", groups.A());
        if (groups.GroupMode) {
            JsonTable(*json, text, "group_b", groups.B());
        } else {
            json->Member("group_b", "null");
        }
        json->Finish();
    } else {
        PrintTable(text, a.Output, "A", groups.A(), a.Language);
        if (groups.GroupMode) {
            PrintTable(text, a.Output, "B", groups.B(), a.Language);
        }
    }
    if (!SaveExports(a, display, groups, err) || !out) {
        return kExitError;
    }
    return engine.TurnLimitReached() ? kExitTurnLimit : kExitOk;
}

} // namespace veldramor::cli

// A free-for-all battle of 200 warriors from a generated forum log, with the speed bar at 0, run
// in the real battle window (offscreen) and, as the yardstick in the same run, through the engine
// with a display that does nothing. Both use the same seed, so they fight the same battle. Prints
// the window's time as a ratio of the yardstick's, and where the window's time went: writing lines
// into the pane, table cells, re-sorting, running window events (painting included), and the
// rest (the engine itself and collecting lines). Then the restyling walk of one kind over the
// whole pane. Last, the same battles once more with the energy chart open and following the
// battle, as a ratio of the window's time without it.
//
//   bench_battle_window [WARRIORS [BATTLES [SORT_COLUMN [group]]]]
//     default 200 warriors, 1 battle, sort column 0 (2 sorts by energy); "group" runs a group
//     battle of two halves instead, where far more of the turns write lines.
#include "BattleWindow.h"
#include "EnergyChartWindow.h"
#include "ForumGen.h"
#include "UiText.h"
#include "battle/BattleEngine.h"
#include "log/LogRun.h"
#include "warrior/Params.h"

#include <QApplication>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QSlider>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

using namespace veldramor;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct NoHost final : IBattleHost {
    void ProcessEvents() override {}
    void SpeedPause() override {}
};

struct CountingDisplay final : QuietDisplay {
    uint64_t Lines = 0;
    void MessageAdded(std::string_view, int) override { ++Lines; }
};

// Members of a generated log with their parameters; the groups hold the `warriors` most active.
bool Roster(int warriors, bool group, MemberList& members, BattleGroups& groups) {
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() /
        ("vd_bench_battle_window_" + std::to_string(warriors) + ".log");
    {
        std::ofstream out(log, std::ios::binary | std::ios::trunc);
        tools::ForumGenOptions options;
        options.seed = 2026;
        options.members = warriors + warriors / 4;
        options.articles = static_cast<int64_t>(warriors) * 40;
        tools::GenerateForumLog(options, out);
    }
    ArticleList articles;
    const LogRunResult result = RunLog(log.string(), members, articles, LogRunHooks{});
    std::filesystem::remove(log);
    if (result != LogRunResult::Completed || !WarriorPrmCalc(members))
        return false;
    std::vector<const Member*> byActivity;
    for (const auto& m : members)
        byActivity.push_back(m.get());
    std::stable_sort(byActivity.begin(), byActivity.end(),
                     [](const Member* a, const Member* b) { return a->SayCount > b->SayCount; });
    if (static_cast<int>(byActivity.size()) < warriors)
        return false;
    std::vector<WarriorRow> rows;
    for (int i = 0; i < warriors; ++i) {
        const Member& m = *byActivity[static_cast<size_t>(i)];
        rows.push_back({m.ID,
                        {std::to_string(m.LifeForce), FormatParameter(m.Armament),
                         FormatParameter(m.DestructivePower), FormatParameter(m.RetaliationPower),
                         FormatParameter(m.Defence)}});
    }
    groups.GroupMode = group;
    if (group) {
        // Alternate rows, so that both groups are alike.
        std::vector<WarriorRow> a, b;
        for (size_t i = 0; i < rows.size(); ++i)
            (i % 2 == 0 ? a : b).push_back(rows[i]);
        GroupAdd(groups, 1, members, a);
        GroupAdd(groups, 2, members, b);
    } else {
        GroupAdd(groups, 1, members, rows);
    }
    BattlePrepare(groups);
    RatesCalc(groups);
    return static_cast<int>(groups.A().size() + groups.B().size()) == warriors;
}

// Shows the window as a person would before pressing 戦闘開始: sorted, speed bar at 0.
void Prepare(ui::BattleWindow& window, int sortColumn) {
    window.show();
    if (sortColumn != 0)
        window.sortByColumn(sortColumn);
    window.speedBar()->setValue(0);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int warriors = argc > 1 ? std::atoi(argv[1]) : 200;
    const int battles = argc > 2 ? std::atoi(argv[2]) : 1;
    const int sortColumn = argc > 3 ? std::atoi(argv[3]) : 0;
    const bool group = argc > 4 && std::string(argv[4]) == "group";
    QApplication app(argc, argv);
    ui::InstallFontSubstitutions();

    MemberList members;
    BattleGroups groups;
    if (!Roster(warriors, group, members, groups)) {
        std::fprintf(stderr, "could not build a roster of %d warriors\n", warriors);
        return 1;
    }

    // Yardstick: the engine with a display that does nothing.
    double engineSeconds = 0;
    uint64_t engineLines = 0;
    uint64_t turns = 0;
    {
        CountingDisplay display;
        SteadyClock clock;
        NoHost host;
        for (int b = 0; b < battles; ++b) {
            SeededRandom random(1000 + static_cast<uint64_t>(b));
            BattleEngine engine(groups, display, random, clock, host);
            engine.Show();
            const Clock::time_point start = Clock::now();
            engine.Start();
            engineSeconds += Seconds(Clock::now() - start);
            turns += engine.Turns();
        }
        engineLines = display.Lines;
    }

    // The window, shown offscreen, the same battles.
    double windowSeconds = 0;
    uint64_t windowLines = 0;
    ui::BattleWindowTimings t;
    int maxPaneLines = 0;
    double walkSeconds = 0;
    {
        ui::QtDialogs dialogs;
        for (int b = 0; b < battles; ++b) {
            SeededRandom random(1000 + static_cast<uint64_t>(b));
            ui::BattleWindow window(dialogs, groups, random, ui::BattleFieldOptions{});
            Prepare(window, sortColumn);
            QApplication::processEvents();
            window.resetTimings();
            const Clock::time_point start = Clock::now();
            window.startBattle();
            windowSeconds += Seconds(Clock::now() - start);
            const ui::BattleWindowTimings& w = window.timings();
            t.textSeconds += w.textSeconds;
            t.cellSeconds += w.cellSeconds;
            t.sortSeconds += w.sortSeconds;
            t.eventSeconds += w.eventSeconds;
            t.lines += w.lines;
            t.flushes += w.flushes;
            t.sorts += w.sorts;
            t.sortsSkipped += w.sortsSkipped;
            t.eventRuns += w.eventRuns;
            windowLines += static_cast<uint64_t>(window.messagePane()->document()->blockCount());
            // The restyling walk over the whole pane: every energy-loss line.
            QFont font(ui::FaceGothic());
            font.setPointSize(14);
            const Clock::time_point walkStart = Clock::now();
            window.restyleKind(6, ui::StyledFontChoice{font, QColor(255, 128, 0)});
            walkSeconds += Seconds(Clock::now() - walkStart);
            maxPaneLines = std::max(maxPaneLines, window.messagePane()->document()->blockCount());
            window.close();
        }
    }

    // The same battles with the energy chart open, following them, between two runs of the
    // window without it (so that neither side gains from running later in the process).
    double chartSeconds = 0, chartCpu = 0, plainSeconds = 0, plainCpu = 0;
    qsizetype chartPoints = 0;
    {
        ui::QtDialogs dialogs;
        for (int b = 0; b < battles; ++b) {
            for (const int pass : {0, 1, 2}) {
                const bool chart = pass == 1;
                SeededRandom random(1000 + static_cast<uint64_t>(b));
                ui::BattleWindow window(dialogs, groups, random, ui::BattleFieldOptions{});
                Prepare(window, sortColumn);
                if (chart)
                    window.showEnergyChart();
                QApplication::processEvents();
                const Clock::time_point start = Clock::now();
                const std::clock_t cpuStart = std::clock();
                window.startBattle();
                const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
                const double seconds = Seconds(Clock::now() - start);
                (chart ? chartCpu : plainCpu) += chart ? cpu : cpu / 2;
                (chart ? chartSeconds : plainSeconds) += chart ? seconds : seconds / 2;
                if (chart) {
                    // What the chart shows once it has caught up with the battle's end.
                    window.energyChart()->fitTurns();
                    for (const QLineSeries* line : window.energyChart()->lines())
                        chartPoints += line->count();
                }
                window.close();
            }
        }
    }

    const double rest =
        windowSeconds - t.textSeconds - t.cellSeconds - t.sortSeconds - t.eventSeconds;
    auto share = [&](double s) { return windowSeconds > 0 ? 100.0 * s / windowSeconds : 0.0; };
    std::printf("%s of %d warriors, %d battles, speed 0, sort column %d\n",
                group ? "group battle" : "free-for-all battle", warriors, battles, sortColumn);
    std::printf("  turns %llu, lines %llu (engine) / %llu (pane), largest pane %d lines%s\n",
                static_cast<unsigned long long>(turns),
                static_cast<unsigned long long>(engineLines),
                static_cast<unsigned long long>(windowLines), maxPaneLines,
                engineLines == windowLines ? "" : "  MISMATCH");
    std::printf("  engine, quiet display: %8.3f s\n", engineSeconds);
    std::printf("  battle window:         %8.3f s   ratio %.2f (goal: at most 20)\n", windowSeconds,
                engineSeconds > 0 ? windowSeconds / engineSeconds : 0.0);
    std::printf("  where the window's time went:\n");
    std::printf(
        "    text (lines into the pane): %7.3f s %5.1f %%  (%llu edit blocks, %.2f us/line)\n",
        t.textSeconds, share(t.textSeconds), static_cast<unsigned long long>(t.flushes),
        t.lines > 0 ? 1e6 * t.textSeconds / static_cast<double>(t.lines) : 0.0);
    std::printf("    table cells:                %7.3f s %5.1f %%\n", t.cellSeconds,
                share(t.cellSeconds));
    std::printf("    sorting:                    %7.3f s %5.1f %%  (%llu sorts, %llu skipped)\n",
                t.sortSeconds, share(t.sortSeconds), static_cast<unsigned long long>(t.sorts),
                static_cast<unsigned long long>(t.sortsSkipped));
    std::printf("    window events, painting:    %7.3f s %5.1f %%  (%llu runs)\n", t.eventSeconds,
                share(t.eventSeconds), static_cast<unsigned long long>(t.eventRuns));
    std::printf("    engine and the rest:        %7.3f s %5.1f %%\n", rest, share(rest));
    std::printf("  restyling walk over the pane (kind 6): %.3f s, %.2f us/line\n", walkSeconds,
                windowLines > 0 ? 1e6 * walkSeconds / static_cast<double>(windowLines) : 0.0);
    std::printf("  with the energy chart open, against the window without it before and after:\n");
    std::printf("    wall clock:     %.3f s against %.3f s, ratio %.3f (goal: at most 1.10)\n",
                chartSeconds, plainSeconds, plainSeconds > 0 ? chartSeconds / plainSeconds : 0.0);
    std::printf("    processor time: %.3f s against %.3f s, ratio %.3f; %lld points drawn\n",
                chartCpu, plainCpu, plainCpu > 0 ? chartCpu / plainCpu : 0.0,
                static_cast<long long>(chartPoints));
    return engineLines == windowLines ? 0 : 1;
}

// The log analysis on a generated forum log of about 256 MB, through the same code as the
// application's log run, timed against `wc -l` on the same file in the same run; and the peak
// memory of the run, which must grow with articles and members, not with the size of the log.
// Then the same on a log whose first article is huge (one header line, then about 1 GiB of
// text lines): the memory of the run must not grow with the longest article either.
// Built with the windows, it also runs the log as the main window does, letting window events run
// through the window's event pacer and showing the progress on a bar (offscreen), timed against
// the bare run on the clock and in processor time (on a busy machine the clock also counts the
// others' turns), and measures how long an event (Abort) waits during such a run.
//
//   bench_log [MEGABYTES [HUGE_MEGABYTES]]   (defaults 256 and 1024, 0 leaves the huge case
//   out; the logs are generated once into the build folder)
#include "ForumGen.h"
#include "ProcessMemory.h"
#include "log/ForumLog.h"
#include "log/LogRun.h"
#include "warrior/Params.h"

#ifdef VD_BENCH_PACED
#include "PacedEvents.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

double Seconds(const std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double TimeWc(const std::string& path) {
    const std::string cmd = "wc -l '" + path + "' > /dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) {
        std::cerr << "wc -l failed\n";
        std::exit(1);
    }
    return Seconds(std::chrono::steady_clock::now() - t0);
}

struct Figures {
    double wc = 1e9, run = 1e9, readOnly = 1e9;
    size_t articles = 0, members = 0;
    long peakKiB = 0;
};

Figures Measure(const std::string& path) {
    Figures fig;
    for (int round = 0; round < 3; ++round) {
        fig.wc = std::min(fig.wc, TimeWc(path));
        {
            // Where the time goes: the reader alone, without the counting passes.
            const auto t0 = std::chrono::steady_clock::now();
            veldramor::ForumLogReader reader(path);
            veldramor::ArticleFieldViews f;
            while (reader.Next(f) > 0) {
            }
            fig.readOnly = std::min(fig.readOnly, Seconds(std::chrono::steady_clock::now() - t0));
        }
        veldramor::MemberList members;
        veldramor::ArticleList articles;
        bool abort = false;
        veldramor::LogRunHooks hooks;
        hooks.abortFlag = &abort;
        hooks.yield = [] {};
        int lastProgress = -1;
        hooks.progress = [&lastProgress](int p) { lastProgress = p; };
        ResetPeak();
        const long base = CurrentKiB();
        const auto t0 = std::chrono::steady_clock::now();
        const auto result = veldramor::RunLog(path, members, articles, hooks);
        veldramor::WarriorPrmCalc(members);
        fig.run = std::min(fig.run, Seconds(std::chrono::steady_clock::now() - t0));
        if (result != veldramor::LogRunResult::Completed) {
            std::cerr << "the log run did not complete\n";
            std::exit(1);
        }
        if (round == 0) {
            fig.peakKiB = PeakKiB() - base;
        }
        fig.articles = articles.size();
        fig.members = members.size();
    }
    return fig;
}

void Print(const Figures& fig, const std::string& path) {
    const auto size = static_cast<double>(std::filesystem::file_size(path));
    std::printf("log: %.1f MB, %zu articles, %zu members\n", size / 1e6, fig.articles, fig.members);
    std::printf("wc -l: %.3f s   log run: %.3f s   ratio (log run / wc -l): %.2f  (goal <= 2.0)\n",
                fig.wc, fig.run, fig.run / fig.wc);
    std::printf("of which reading and splitting into articles: %.3f s (%.2f x wc -l)\n",
                fig.readOnly, fig.readOnly / fig.wc);
}

// One header line with a comment line, then text lines up to about `bytes`, then two more
// articles, so that the huge one is delivered.
void WriteHugeArticleLog(const std::string& path, long long bytes) {
    std::ofstream out(path, std::ios::binary);
    out << "00001/00000 ABC00001  huge            \n"
        << "00002\x82\xd6\x82\xcc\x83\x52\x83\x81\x83\x93\x83\x67\n";
    std::string chunk;
    const std::string line = std::string(79, 'x') + "\n";
    while (chunk.size() < (size_t{1} << 20)) {
        chunk += line;
    }
    for (long long written = 0; written < bytes; written += static_cast<long long>(chunk.size())) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    out << "00002/00000 ABC00002  after           \nbody\n"
        << "00003/00000 ABC00003  last            \nbody\n";
}

// Seconds of processor time the process has used.
double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The time of a run, on the clock and in processor time; as a best of several, the least of each.
// On a busy machine the clock also counts the time others had the processor, and a run that lets
// events run gives it up and gets it back more often than one that does not; the processor time
// is the work of the run itself.
struct RunTime {
    double wall = 1e9;
    double cpu = 1e9;
    void Keep(const RunTime& t) {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

// One log run as the application makes it, with the parameters derived.
RunTime TimedRun(const std::string& path, veldramor::LogRunHooks hooks,
                 veldramor::LogRunResult expected = veldramor::LogRunResult::Completed) {
    veldramor::MemberList members;
    veldramor::ArticleList articles;
    const double c0 = ProcessorSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = veldramor::RunLog(path, members, articles, hooks);
    if (result == veldramor::LogRunResult::Completed) {
        veldramor::WarriorPrmCalc(members);
    }
    const RunTime time{Seconds(std::chrono::steady_clock::now() - t0), ProcessorSeconds() - c0};
    if (result != expected) {
        const auto name = [](veldramor::LogRunResult r) {
            return r == veldramor::LogRunResult::Completed ? "completed"
                   : r == veldramor::LogRunResult::Aborted ? "aborted"
                                                           : "failed";
        };
        std::cerr << "the log run " << name(result) << " instead of being " << name(expected)
                  << "\n";
        std::exit(1);
    }
    return time;
}

#ifdef VD_BENCH_PACED
// The log run with window events, as the main window makes it: the bare run as the yardstick,
// the run whose events run through the window's pacer, the same with the main window's progress
// bar shown when the events run (as the window runs a log), the bar repainted at every change of
// its value, and (once) events at every article as the window used to run them. Then a paced run
// with a timer of 1 ms to find the longest time an event waits, and one that Abort ends halfway, to
// find how long after the press the run ends.
void PacedRuns(int argc, char** argv, const std::string& path) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QProgressBar bar;
    bar.setRange(0, 1000);
    bar.show();
    QApplication::processEvents();
    bool abort = false;
    int lastProgress = -1;
    veldramor::LogRunHooks hooks;
    hooks.abortFlag = &abort;
    hooks.progress = [&lastProgress](int p) { lastProgress = p; };

    // In turns, each first in every fourth round, so that all see the same machine; the best
    // of each. The window's run shows its progress on the bar when its events run; for
    // comparison, the bar repainted at every change of the value, as it once was.
    const auto barProgress = [&bar](int p) { bar.setValue(p); };
    const auto noProgress = [&lastProgress](int p) { lastProgress = p; };
    RunTime bare, paced, pacedWithBar, barAtEveryChange;
    constexpr int kKinds = 4;
    for (int round = 0; round < 3 * kKinds; ++round) {
        for (int turn = 0; turn < kKinds; ++turn) {
            switch ((round + turn) % kKinds) {
            case 0:
                hooks.progress = noProgress;
                hooks.yield = [] {};
                bare.Keep(TimedRun(path, hooks));
                break;
            case 1:
                hooks.progress = noProgress;
                hooks.yield = veldramor::ui::PacedEventYield();
                paced.Keep(TimedRun(path, hooks));
                break;
            case 2: {
                veldramor::ui::PacedProgressHooks window =
                    veldramor::ui::PacedEventProgress(barProgress);
                hooks.progress = window.progress;
                hooks.yield = window.yield;
                pacedWithBar.Keep(TimedRun(path, hooks));
                break;
            }
            default:
                hooks.progress = barProgress;
                hooks.yield = veldramor::ui::PacedEventYield();
                barAtEveryChange.Keep(TimedRun(path, hooks));
                break;
            }
        }
    }
    hooks.progress = barProgress;
    hooks.yield = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    const double everyArticle = TimedRun(path, hooks).wall;

    // The longest wait of a 1 ms timer: how late any event, a click included, is seen.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestWait = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestWait = std::max(longestWait, now - last);
        last = now;
    });
    const auto windowHooks = [&] {
        veldramor::ui::PacedProgressHooks window = veldramor::ui::PacedEventProgress(barProgress);
        hooks.progress = window.progress;
        hooks.yield = window.yield;
    };
    windowHooks();
    clock.start();
    ticker.start(1);
    TimedRun(path, hooks);
    ticker.stop();

    // Abort pressed halfway through the fastest run's time: from the press to the run's end. A
    // run that ends before the press (the machine was quicker than in the rounds above) is made
    // again with the press earlier.
    double abortLatency = -1;
    const double fastest = std::min({bare.wall, paced.wall, pacedWithBar.wall});
    for (int pressAfterMs = std::max(1, static_cast<int>(fastest * 500)); abortLatency < 0;
         pressAfterMs = std::max(1, pressAfterMs / 2)) {
        abort = false;
        QTimer::singleShot(pressAfterMs, Qt::PreciseTimer, [&] { abort = true; });
        windowHooks();
        const auto pressed =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(pressAfterMs);
        veldramor::MemberList members;
        veldramor::ArticleList articles;
        const veldramor::LogRunResult result = veldramor::RunLog(path, members, articles, hooks);
        if (result == veldramor::LogRunResult::Aborted) {
            abortLatency = Seconds(std::chrono::steady_clock::now() - pressed);
        } else if (result != veldramor::LogRunResult::Completed) {
            std::cerr << "the log run failed\n";
            std::exit(1);
        } else if (pressAfterMs == 1) {
            std::cerr << "the log run ended before Abort was pressed\n";
            std::exit(1);
        } else {
            // The press comes after the run: let it come, so that it does not abort the next.
            while (!abort) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
    }
    abort = false;

    std::printf("bare log run: %.3f s (processor %.3f s)   with the window's event pacer: "
                "%.3f s (processor %.3f s)   ratio (paced / bare): %.2f, processor %.2f  (goal <= "
                "1.3)\n",
                bare.wall, bare.cpu, paced.wall, paced.cpu, paced.wall / bare.wall,
                paced.cpu / bare.cpu);
    std::printf("the window's log run, its progress bar shown when events run: %.3f s (processor "
                "%.3f s)   ratio (window / bare): %.2f, processor %.2f  (goal <= 1.3)\n",
                pacedWithBar.wall, pacedWithBar.cpu, pacedWithBar.wall / bare.wall,
                pacedWithBar.cpu / bare.cpu);
    std::printf("  paced, with the progress bar repainted at every change: %.3f s (%.2f x bare; "
                "processor %.2f x bare)\n",
                barAtEveryChange.wall, barAtEveryChange.wall / bare.wall,
                barAtEveryChange.cpu / bare.cpu);
    std::printf("  events at every article, with the progress bar: %.3f s (%.2f x bare)\n",
                everyArticle, everyArticle / bare.wall);
    std::printf("  longest wait of an event during a paced run: %.1f ms; Abort ended the run "
                "%.1f ms after the press  (goal <= 20 ms)\n",
                static_cast<double>(longestWait) / 1e6, abortLatency * 1e3);
}
#endif

} // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 256;
    const long hugeMegabytes = argc > 2 ? std::atol(argv[2]) : 1024;
    const std::string path =
        std::string(VD_BINARY_DIR) + "/bench-forum-" + std::to_string(megabytes) + "mb.log";
    if (!std::filesystem::exists(path)) {
        std::cout << "generating " << path << " ..." << std::endl;
        veldramor::tools::ForumGenOptions o;
        o.seed = 42;
        o.members = 3000;
        o.targetBytes = megabytes * 1024 * 1024;
        o.averageBodyLines = 12;
        std::ofstream out(path, std::ios::binary);
        veldramor::tools::GenerateForumLog(o, out);
    }
    const Figures fig = Measure(path);
    Print(fig, path);
    std::printf("peak memory of the run: %.1f MiB = %.1f bytes per article (log: %.0f MiB)\n",
                static_cast<double>(fig.peakKiB) / 1024.0,
                static_cast<double>(fig.peakKiB) * 1024.0 / static_cast<double>(fig.articles),
                static_cast<double>(std::filesystem::file_size(path)) / 1048576.0);
#ifdef VD_BENCH_PACED
    PacedRuns(argc, argv, path);
#endif

    if (hugeMegabytes > 0) {
        const std::string hugePath = std::string(VD_BINARY_DIR) + "/bench-huge-article-" +
                                     std::to_string(hugeMegabytes) + "mb.log";
        if (!std::filesystem::exists(hugePath)) {
            std::cout << "generating " << hugePath << " ..." << std::endl;
            WriteHugeArticleLog(hugePath, static_cast<long long>(hugeMegabytes) << 20);
        }
        std::printf("\none huge article:\n");
        const Figures huge = Measure(hugePath);
        Print(huge, hugePath);
        std::printf("peak memory of the run: %.1f MiB (longest article: %.0f MiB)\n",
                    static_cast<double>(huge.peakKiB) / 1024.0, static_cast<double>(hugeMegabytes));
    }
    return 0;
}

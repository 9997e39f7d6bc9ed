// The log analysis on a generated forum log of about 256 MB, through the same code as the
// application's log run, timed against `wc -l` on the same file in the same run; and the peak
// memory of the run, which must grow with articles and members, not with the size of the log.
//
//   bench_log [MEGABYTES]   (default 256; the log is generated once into the build folder)
#include "ForumGen.h"
#include "log/ForumLog.h"
#include "log/LogRun.h"
#include "warrior/Params.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

double Seconds(const std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A memory figure of this process from /proc/self/status ("VmHWM:" peak, "VmRSS:" current), KiB.
long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + field.size());
        }
    }
    return -1;
}
long PeakKiB() {
    return StatusKiB("VmHWM:");
}
long CurrentKiB() {
    return StatusKiB("VmRSS:");
}
// Resets the peak to the current figure.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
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

} // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 256;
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
    const auto size = std::filesystem::file_size(path);

    double wc = 1e9, run = 1e9, readOnly = 1e9;
    size_t articleCount = 0, memberCount = 0;
    long peakDelta = 0;
    for (int round = 0; round < 3; ++round) {
        wc = std::min(wc, TimeWc(path));
        {
            // Where the time goes: the reader alone, without the counting passes.
            const auto t0 = std::chrono::steady_clock::now();
            veldramor::ForumLogReader reader(path);
            veldramor::ArticleFieldViews f;
            while (reader.Next(f) > 0) {
            }
            readOnly = std::min(readOnly, Seconds(std::chrono::steady_clock::now() - t0));
        }
        veldramor::TMemberList members;
        veldramor::TArticleList articles;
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
        run = std::min(run, Seconds(std::chrono::steady_clock::now() - t0));
        if (result != veldramor::LogRunResult::Completed) {
            std::cerr << "the log run did not complete\n";
            return 1;
        }
        if (round == 0) {
            peakDelta = PeakKiB() - base;
        }
        articleCount = articles.size();
        memberCount = members.size();
    }
    std::printf("log: %.1f MB, %zu articles, %zu members\n", static_cast<double>(size) / 1e6,
                articleCount, memberCount);
    std::printf("wc -l: %.3f s   log run: %.3f s   ratio (log run / wc -l): %.2f  (goal <= 2.0)\n",
                wc, run, run / wc);
    std::printf("of which reading and splitting into articles: %.3f s (%.2f x wc -l)\n", readOnly,
                readOnly / wc);
    std::printf("peak memory of the run: %.1f MiB = %.1f bytes per article (log: %.0f MiB)\n",
                static_cast<double>(peakDelta) / 1024.0,
                static_cast<double>(peakDelta) * 1024.0 / static_cast<double>(articleCount),
                static_cast<double>(size) / 1048576.0);
    return 0;
}

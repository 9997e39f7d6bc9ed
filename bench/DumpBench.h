// The dumps' part of bench_import: a generated forum comments dump compressed with a 2 GiB zstd
// window (as the real ones are) and a generated site Posts.xml, each imported as the session
// reads inputs. The forum dump's processor time is set against its yardstick of the same run,
// `zstd -dc --long=31` of the file plus `wc -l` of the decompressed data (goal: at most 1.5 x); the
// peak memory against 64 MB + 40 bytes a message, for the plain dump (the import's own) and for the
// .zst, whose decoder must hold the window the file was made with (as `zstd -dc` does: its own
// peak is shown).
#pragma once

#include "DumpGen.h"
#include "ProcessMemory.h"
#include "import/Import.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <sys/resource.h>

namespace dumpbench {

inline double Cpu(int who) {
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor seconds of a command, and the largest peak memory of any child so far (KiB).
inline double Command(const std::string& cmd) {
    const double c0 = Cpu(RUSAGE_CHILDREN);
    if (std::system(cmd.c_str()) != 0) {
        std::cerr << "failed: " << cmd << "\n";
        std::exit(1);
    }
    return Cpu(RUSAGE_CHILDREN) - c0;
}

inline long ChildrenPeakKiB() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss;
}

inline std::string Generated(veldramor::tools::DumpGenFormat format, const char* name,
                             long megabytes, int64_t posts) {
    const std::string path =
        std::string(VD_BINARY_DIR) + "/bench_dump_" + std::to_string(megabytes) + "." + name;
    if (!std::filesystem::exists(path)) {
        std::cerr << "generating " << path << "\n";
        veldramor::tools::DumpGenOptions o;
        o.seed = 42;
        o.members = 200000;
        o.posts = posts;
        o.targetBytes = int64_t{megabytes} << 20;
        std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
        veldramor::tools::GenerateDump(format, o, out);
        out.close();
        std::filesystem::rename(path + ".tmp", path);
    }
    return path;
}

struct Run {
    double cpu = 1e9;
    double wall = 1e9;
    long peakKiB = 0;
    size_t messages = 0;
};

inline void Import(const std::vector<std::string>& paths, Run& run) {
    veldramor::MemberList m;
    veldramor::ArticleList a;
    std::vector<veldramor::ImportIdentity> ids;
    std::string error;
    ResetPeak();
    const long before = CurrentKiB();
    const double c0 = Cpu(RUSAGE_SELF);
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = veldramor::RunImports(paths, std::nullopt, m, a, ids, {}, &error);
    run.wall = std::min(
        run.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    run.cpu = std::min(run.cpu, Cpu(RUSAGE_SELF) - c0);
    run.peakKiB = std::max(run.peakKiB, PeakKiB() - before);
    if (result != veldramor::LogRunResult::Completed) {
        std::cerr << paths.front() << ": " << error << "\n";
        std::exit(1);
    }
    run.messages = a.size();
}

inline double MB(long kib) {
    return static_cast<double>(kib) * 1.024 / 1000.0;
}

// goal: the most the ratio may be, 0 for none.
inline void Print(const char* label, const Run& run, double yardCpu, const char* yard,
                  double goal) {
    std::printf("%s: %zu messages; import %.2f s processor (%.2f s wall) against %s %.2f s: "
                "%.2f x",
                label, run.messages, run.cpu, run.wall, yard, yardCpu, run.cpu / yardCpu);
    if (goal > 0) {
        std::printf(" (goal at most %.1f: %s)", goal,
                    run.cpu / yardCpu <= goal ? "met" : "not met");
    }
    std::printf("\n");
}

inline void PrintMemory(const char* label, const Run& run) {
    const double perMillion = MB(run.peakKiB) / (static_cast<double>(run.messages) / 1e6);
    const double allowance = 64.0 + 40.0 * static_cast<double>(run.messages) / 1e6;
    std::printf("      %s: peak memory %.1f MB = %.1f MB per million messages; allowance 64 MB "
                "+ 40 B a message = %.1f MB (%s)\n",
                label, MB(run.peakKiB), perMillion, allowance,
                MB(run.peakKiB) <= allowance ? "within" : "over");
}

// megabytes: of the forum dump's comments before compression; the site's Posts.xml is half.
inline void Measure(long megabytes) {
    using veldramor::tools::DumpGenFormat;
    // One submission for twenty comments, as in a busy month.
    const int64_t posts = int64_t{megabytes} * 1300 / 20;
    const std::string subs =
        Generated(DumpGenFormat::RedditSubmissions, "RS.ndjson", megabytes, posts);
    const std::string plain =
        Generated(DumpGenFormat::RedditComments, "RC.ndjson", megabytes, posts);
    const std::string zst = plain + ".zst";
    if (!std::filesystem::exists(zst)) {
        std::cerr << "compressing " << zst << "\n";
        Command("zstd -q -f -T1 --long=31 -o '" + zst + ".tmp' '" + plain + "'");
        std::filesystem::rename(zst + ".tmp", zst);
    }
    double unzstd = 1e9, wc = 1e9;
    Run reddit;
    long zstdPeak = 0;
    for (int round = 0; round < 2; ++round) {
        unzstd = std::min(unzstd, Command("zstd -q -dc --long=31 '" + zst + "' > /dev/null"));
        zstdPeak = ChildrenPeakKiB();
        wc = std::min(wc, Command("wc -l '" + plain + "' > /dev/null"));
        Import({subs, zst}, reddit);
    }
    std::printf("forum dump: %s %.0f MB compressed with a 2 GiB window, %.0f MB plain; zstd -dc "
                "%.2f s processor, peak %.1f MB; wc -l %.2f s\n",
                std::filesystem::path(zst).filename().c_str(),
                static_cast<double>(std::filesystem::file_size(zst)) / 1e6,
                static_cast<double>(std::filesystem::file_size(plain)) / 1e6, unzstd, MB(zstdPeak),
                wc);
    Print("forum dump", reddit, unzstd + wc, "zstd -dc + wc -l", 1.5);
    PrintMemory(".zst, with the decoder's window (zstd -dc holds it too)", reddit);
    // The same dump plain: the import's own memory, without the window.
    Run own;
    Import({subs, plain}, own);
    PrintMemory("plain, the import's own", own);

    const std::string posts_xml =
        Generated(DumpGenFormat::SitePosts, "Posts.xml", megabytes / 2, 0);
    double wcPosts = 1e9;
    Run site;
    for (int round = 0; round < 2; ++round) {
        wcPosts = std::min(wcPosts, Command("wc -l '" + posts_xml + "' > /dev/null"));
        Import({posts_xml}, site);
    }
    Print("site Posts.xml", site, wcPosts, "wc -l", 0);
    PrintMemory("Posts.xml", site);
}

} // namespace dumpbench

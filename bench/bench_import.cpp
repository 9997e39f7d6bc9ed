// Imports of a generated mail archive, chat export and WhatsApp text of about 256 MB each, through
// the same code as the application's import run, timed against `wc -l` on the same file in the
// same run, and a Telegram account's export of the same size against the same yardstick; and the
// peak memory of each run against its allowance of 64 MB plus 100 bytes per message. Both the
// wall clock (which the goal of at most 4 x wc -l is on; for the WhatsApp text and the Telegram
// export, read on one thread, the goal is at most 8 x in processor time) and the processor time
// are shown, and for the chat export the least time its JSON parser alone takes.
//
// The mail archive is also read compressed: as one .zst file and as a .tar.gz of twelve monthly
// files, each against its yardstick of the same run, the decompression alone (`zstd -dc`, `tar
// -xzOf` to /dev/null) plus the plain file's import; the goal is at most 1.2 x that sum, with the
// peak memory within the plain import's allowance.
//
// The chat export is also kept as records and its statistics built again from them for a period
// and for the whole, each against the import that kept them; the goal is well under a second.
//
//   bench_import [MEGABYTES [telegram|refilter]]   (default 256; the files are generated once
//   into the build folder; "telegram" measures the Telegram export alone, "refilter" the
//   rebuilds alone)
//
// The dumps (DumpBench.h) follow: a forum's comments of DUMP_MEGABYTES (default 2048) as .zst,
// and a site's Posts.xml of half that.
//
//   bench_import dumps [DUMP_MEGABYTES]         (the dumps only)
#include "DumpBench.h"
#include "ImportGen.h"
#include "ProcessMemory.h"
#include "import/Import.h"

#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <sys/resource.h>

namespace {

double Seconds(const std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Processor time (user and system) of this process or of its waited-for children, seconds. On a
// shared machine it tells what the work costs where the wall clock also counts the waiting.
double CpuSeconds(int who) {
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Time {
    double wall = 1e9, cpu = 1e9;
    void Keep(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

void TimeWc(const std::string& path, Time& time) {
    const std::string cmd = "wc -l '" + path + "' > /dev/null";
    const double c0 = CpuSeconds(RUSAGE_CHILDREN);
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) {
        std::cerr << "wc -l failed\n";
        std::exit(1);
    }
    time.Keep(Seconds(std::chrono::steady_clock::now() - t0), CpuSeconds(RUSAGE_CHILDREN) - c0);
}

std::string Generate(veldramor::tools::ImportGenFormat format, const char* name, long megabytes) {
    const std::string path = std::string(VD_BINARY_DIR) + "/bench_import_dated_" +
                             std::to_string(megabytes) + "." + name;
    if (!std::filesystem::exists(path)) {
        std::cerr << "generating " << path << "\n";
        veldramor::tools::ImportGenOptions o;
        o.seed = 42;
        o.members = 400;
        o.targetBytes = int64_t{megabytes} << 20;
        std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
        veldramor::tools::GenerateImport(format, o, out);
        out.close();
        std::filesystem::rename(path + ".tmp", path);
    }
    return path;
}

void TimeCommand(const std::string& cmd, Time& time) {
    const double c0 = CpuSeconds(RUSAGE_CHILDREN);
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) {
        std::cerr << "failed: " << cmd << "\n";
        std::exit(1);
    }
    time.Keep(Seconds(std::chrono::steady_clock::now() - t0), CpuSeconds(RUSAGE_CHILDREN) - c0);
}

// The mail archive as one .zst file and as a .tar.gz of twelve files cut where messages start,
// made once beside it.
void Compress(const std::string& mbox, std::string& zst, std::string& tgz) {
    zst = mbox + ".zst";
    tgz = mbox + ".months.tar.gz";
    Time scratch;
    if (!std::filesystem::exists(zst)) {
        std::cerr << "compressing " << zst << "\n";
        TimeCommand("zstd -q -f -o '" + zst + ".tmp' '" + mbox + "'", scratch);
        std::filesystem::rename(zst + ".tmp", zst);
    }
    if (!std::filesystem::exists(tgz)) {
        std::cerr << "packing " << tgz << "\n";
        std::ifstream in(mbox, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const std::string folder = mbox + ".months";
        std::filesystem::create_directories(folder);
        size_t begin = 0;
        for (int month = 1; month <= 12; ++month) {
            size_t end = text.size();
            if (month < 12) {
                end = text.find("\n\nFrom ", text.size() / 12 * static_cast<size_t>(month));
                end = end == std::string::npos ? text.size() : end + 2;
            }
            char name[32];
            std::snprintf(name, sizeof name, "/2024-%02d.mbox", month);
            std::ofstream(folder + name, std::ios::binary)
                .write(text.data() + begin, static_cast<std::streamsize>(end - begin));
            begin = end;
        }
        TimeCommand("tar -czf '" + tgz + ".tmp' -C '" + folder + "' .", scratch);
        std::filesystem::rename(tgz + ".tmp", tgz);
        std::filesystem::remove_all(folder);
    }
}

struct ImportFigures {
    Time time;
    long peakKiB = 0;
    size_t messages = 0;
};

// One import of the files as the session reads several inputs, or of one plain file in the
// format given.
void ImportOnce(const std::string& path, std::optional<veldramor::InputFormat> plain,
                ImportFigures& f) {
    veldramor::MemberList m;
    veldramor::ArticleList a;
    std::vector<veldramor::ImportIdentity> ids;
    std::string error;
    ResetPeak();
    const long before = PeakKiB();
    const double c0 = CpuSeconds(RUSAGE_SELF);
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = plain ? veldramor::RunImport(path, *plain, m, a, ids, {}, &error)
                              : veldramor::RunImports({path}, std::nullopt, m, a, ids, {}, &error);
    f.time.Keep(Seconds(std::chrono::steady_clock::now() - t0), CpuSeconds(RUSAGE_SELF) - c0);
    f.peakKiB = std::max(f.peakKiB, PeakKiB() - before);
    if (result != veldramor::LogRunResult::Completed) {
        std::cerr << path << ": " << error << "\n";
        std::exit(1);
    }
    f.messages = a.size();
}

void MeasureCompressed(const std::string& mbox) {
    std::string zst, tgz;
    Compress(mbox, zst, tgz);
    Time unzstd, untar;
    ImportFigures plain, fromZst, fromTgz;
    for (int round = 0; round < 3; ++round) {
        TimeCommand("zstd -q -dc '" + zst + "' > /dev/null", unzstd);
        TimeCommand("tar -xzOf '" + tgz + "' > /dev/null", untar);
        ImportOnce(mbox, veldramor::InputFormat::Mbox, plain);
        ImportOnce(zst, std::nullopt, fromZst);
        ImportOnce(tgz, std::nullopt, fromTgz);
    }
    if (fromZst.messages != plain.messages || fromTgz.messages != plain.messages) {
        std::cerr << "the compressed forms gave other messages than the plain file\n";
        std::exit(1);
    }
    const double allowanceMB = 64.0 + 100.0 * static_cast<double>(plain.messages) / 1e6;
    const auto mb = [](long kib) { return static_cast<double>(kib) * 1.024 / 1000.0; };
    std::printf("mbox compressed: %s %.0f MB, %s %.0f MB; plain import %.3f s wall, %.3f s "
                "processor, peak %.1f MB\n",
                std::filesystem::path(zst).filename().c_str(),
                static_cast<double>(std::filesystem::file_size(zst)) / 1e6,
                std::filesystem::path(tgz).filename().c_str(),
                static_cast<double>(std::filesystem::file_size(tgz)) / 1e6, plain.time.wall,
                plain.time.cpu, mb(plain.peakKiB));
    const auto line = [&](const char* label, const Time& decompress, const ImportFigures& f) {
        const double yard = decompress.wall + plain.time.wall;
        const double ratio = f.time.wall / yard;
        std::printf("      %s: decompression alone %.3f s + plain import %.3f s = %.3f s; import "
                    "%.3f s wall: %.2f x (goal at most 1.2: %s); processor %.2f x\n",
                    label, decompress.wall, plain.time.wall, yard, f.time.wall, ratio,
                    ratio <= 1.2 ? "met" : "not met",
                    f.time.cpu / (decompress.cpu + plain.time.cpu));
        std::printf("      %s: peak memory %.1f MB, %.2f x the plain import's, %.2f of its "
                    "allowance of %.1f MB (%s)\n",
                    label, mb(f.peakKiB), mb(f.peakKiB) / std::max(mb(plain.peakKiB), 1e-9),
                    mb(f.peakKiB) / allowanceMB, allowanceMB,
                    mb(f.peakKiB) <= allowanceMB ? "within" : "over");
    };
    line(".zst", unzstd, fromZst);
    line(".tar.gz", untar, fromTgz);
}

// wallGoal and processorGoal: the most times wc -l each may take, 0 for none.
void Measure(const char* label, const std::string& path, veldramor::InputFormat format,
             double wallGoal = 4.0, double processorGoal = 0.0) {
    Time wc, run;
    size_t messages = 0, members = 0;
    long peakKiB = 0;
    // One import; serial reads it on one thread, for the gain of the threads.
    auto importOnce = [&](bool serial, Time& time) {
        veldramor::MemberList m;
        veldramor::ArticleList a;
        std::vector<veldramor::ImportIdentity> ids;
        std::string error;
        veldramor::ImportOptions options;
        options.Threads = serial ? 1 : 0;
        ResetPeak();
        const long before = PeakKiB();
        const double c0 = CpuSeconds(RUSAGE_SELF);
        const auto t0 = std::chrono::steady_clock::now();
        const auto result = veldramor::RunImport(path, format, m, a, ids, {}, &error, options);
        time.Keep(Seconds(std::chrono::steady_clock::now() - t0), CpuSeconds(RUSAGE_SELF) - c0);
        if (!serial) {
            peakKiB = std::max(peakKiB, PeakKiB() - before);
        }
        if (result != veldramor::LogRunResult::Completed) {
            std::cerr << label << ": " << error << "\n";
            std::exit(1);
        }
        messages = a.size();
        members = m.size();
    };
    Time serial;
    for (int round = 0; round < 3; ++round) {
        TimeWc(path, wc);
        importOnce(false, run);
        importOnce(true, serial);
    }
    const double allowanceMB = 64.0 + 100.0 * static_cast<double>(messages) / 1e6;
    const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::printf("%-8s %.0f MB, %zu messages, %zu members\n", label, mb, messages, members);
    // A goal on the wall clock is on the time a user waits; the processor time tells what the
    // work costs when the machine is shared.
    const auto goal = [](double ratio, double most) {
        char text[64] = "";
        if (most > 0) {
            std::snprintf(text, sizeof text, " (goal at most %g: %s)", most,
                          ratio <= most ? "met" : "not met");
        }
        return std::string(text);
    };
    const double ratio = run.wall / wc.wall;
    std::printf("      wall: wc -l %.3f s, import %.3f s: %.2f x wc -l%s\n", wc.wall, run.wall,
                ratio, goal(ratio, wallGoal).c_str());
    std::printf("      processor: wc -l %.3f s, import %.3f s: %.2f x wc -l%s\n", wc.cpu, run.cpu,
                run.cpu / wc.cpu, goal(run.cpu / wc.cpu, processorGoal).c_str());
    std::printf("      one thread: import %.3f s wall, %.3f s processor: %.2f x wc -l wall\n",
                serial.wall, serial.cpu, serial.wall / wc.wall);
    std::printf("      peak memory %.1f MB of an allowance of %.1f MB (%.2f of it)\n",
                static_cast<double>(peakKiB) / 1024.0 * 1.048576, allowanceMB,
                static_cast<double>(peakKiB) * 1.024 / 1000.0 / allowanceMB);
}

// A Telegram account's export (three chats), read on one thread: the goal is on the processor
// time, at most 8 x wc -l, and on the peak memory, within 64 MB plus 100 bytes per message.
void MeasureTelegram(const std::string& path) {
    Time wc;
    ImportFigures f;
    for (int round = 0; round < 3; ++round) {
        TimeWc(path, wc);
        ImportOnce(path, veldramor::InputFormat::Telegram, f);
    }
    const double allowanceMB = 64.0 + 100.0 * static_cast<double>(f.messages) / 1e6;
    const double peakMB = static_cast<double>(f.peakKiB) * 1.024 / 1000.0;
    const double ratio = f.time.cpu / wc.cpu;
    std::printf("telegram %.0f MB, %zu messages\n",
                static_cast<double>(std::filesystem::file_size(path)) / 1e6, f.messages);
    std::printf("      processor: wc -l %.3f s, import %.3f s: %.2f x wc -l (goal at most 8: %s); "
                "wall %.3f s\n",
                wc.cpu, f.time.cpu, ratio, ratio <= 8.0 ? "met" : "not met", f.time.wall);
    std::printf("      peak memory %.1f MB of an allowance of %.1f MB (%.2f of it: %s)\n", peakMB,
                allowanceMB, peakMB / allowanceMB, peakMB <= allowanceMB ? "within" : "over");
}

// The least processor time a reading of the chat export through its JSON parser can take: its
// messages parsed on one thread in arrays of about 1 MB, as the import cuts them, and nothing
// taken from them. Shown against wc -l, and divided by the processors for the least wall clock
// any import of it can reach.
void JsonFloor(const std::string& path) {
    const simdjson::padded_string file = simdjson::padded_string::load(path);
    const std::string_view text(file.data(), file.size());
    // The generator writes one message a line: "    {...},".
    constexpr std::string_view kBetween = "},\n    {";
    const size_t first = text.find("\n    {");
    const size_t last = text.rfind("}\n  ]");
    if (first == std::string_view::npos || last == std::string_view::npos) {
        std::cerr << "chat: not a generated export\n";
        std::exit(1);
    }
    simdjson::dom::parser parser;
    std::vector<char> buf;
    Time wc;
    double cpu = 1e9;
    for (int round = 0; round < 3; ++round) {
        TimeWc(path, wc);
        const double c0 = CpuSeconds(RUSAGE_SELF);
        for (size_t begin = first + 5; begin <= last;) {
            size_t end = text.find(kBetween, std::min(begin + (size_t{1} << 20), last));
            end = end == std::string_view::npos ? last + 1 : end + 1;
            const size_t length = end - begin + 2;
            buf.resize(std::max(buf.size(), length + simdjson::SIMDJSON_PADDING));
            buf[0] = '[';
            std::memcpy(buf.data() + 1, text.data() + begin, end - begin);
            buf[length - 1] = ']';
            simdjson::dom::array items;
            if (parser.parse(buf.data(), length, false).get(items)) {
                std::cerr << "chat: not JSON\n";
                std::exit(1);
            }
            begin = end + kBetween.size() - 2;
        }
        cpu = std::min(cpu, CpuSeconds(RUSAGE_SELF) - c0);
    }
    const double processors = std::max(1u, std::thread::hardware_concurrency());
    std::printf("      parsing its JSON alone, one thread: %.3f s processor: %.2f x wc -l, so at "
                "least %.2f x wc -l wall on %.0f processors\n",
                cpu, cpu / wc.cpu, cpu / wc.cpu / processors, processors);
}

// The statistics built again from the records an import keeps, for a period (the middle half
// of the messages' times) and for the whole, against the import that kept them, in the same run.
void MeasureRefilter(const char* label, const std::string& path, veldramor::InputFormat format) {
    veldramor::ImportRecords records;
    Time import, half, whole;
    size_t messages = 0;
    for (int round = 0; round < 3; ++round) {
        veldramor::MemberList m;
        veldramor::ArticleList a;
        std::vector<veldramor::ImportIdentity> ids;
        std::string error;
        veldramor::ImportOptions options;
        options.Records = &records;
        const double c0 = CpuSeconds(RUSAGE_SELF);
        const auto t0 = std::chrono::steady_clock::now();
        if (veldramor::RunImport(path, format, m, a, ids, {}, &error, options) !=
            veldramor::LogRunResult::Completed) {
            std::cerr << label << ": " << error << "\n";
            std::exit(1);
        }
        import.Keep(Seconds(std::chrono::steady_clock::now() - t0), CpuSeconds(RUSAGE_SELF) - c0);
        messages = a.size();
    }
    if (!records.First || !records.Last) {
        std::cerr << label << ": the generated file has no dates\n";
        std::exit(1);
    }
    const int64_t span = *records.Last - *records.First;
    veldramor::Period middle;
    middle.Since = *records.First + span / 4;
    middle.Until = *records.First + span / 4 * 3;
    size_t inMiddle = 0;
    for (int round = 0; round < 3; ++round) {
        for (const bool all : {false, true}) {
            veldramor::MemberList m;
            veldramor::ArticleList a;
            std::vector<veldramor::ImportIdentity> ids;
            std::string error;
            const double c0 = CpuSeconds(RUSAGE_SELF);
            const auto t0 = std::chrono::steady_clock::now();
            if (veldramor::RefilterImport(records, all ? veldramor::Period{} : middle, {}, m, a,
                                          ids, {}, &error) != veldramor::LogRunResult::Completed) {
                std::cerr << label << ": " << error << "\n";
                std::exit(1);
            }
            (all ? whole : half)
                .Keep(Seconds(std::chrono::steady_clock::now() - t0), CpuSeconds(RUSAGE_SELF) - c0);
            inMiddle = all ? inMiddle : a.size();
        }
    }
    const double recordMB =
        static_cast<double>(records.Messages.size() * sizeof(veldramor::MessageRecord)) / 1e6;
    std::printf("%-5s refilter: %zu messages kept in %.1f MB of records; import keeping them "
                "%.3f s wall\n",
                label, messages, recordMB, import.wall);
    std::printf("      middle half (%zu messages): %.3f s wall, %.3f s processor: %.3f x the "
                "import (goal well under 1 s: %s)\n",
                inMiddle, half.wall, half.cpu, half.wall / import.wall,
                half.wall < 1.0 ? "met" : "not met");
    std::printf("      whole: %.3f s wall, %.3f s processor: %.3f x the import (goal well under "
                "1 s: %s)\n",
                whole.wall, whole.cpu, whole.wall / import.wall,
                whole.wall < 1.0 ? "met" : "not met");
}

} // namespace

int main(int argc, char** argv) {
    const bool dumpsOnly = argc > 1 && std::strcmp(argv[1], "dumps") == 0;
    if (dumpsOnly) {
        dumpbench::Measure(argc > 2 ? std::atol(argv[2]) : 2048);
        return 0;
    }
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 256;
    const std::string only = argc > 2 ? argv[2] : "";
    if (megabytes <= 0 || (!only.empty() && only != "telegram" && only != "refilter")) {
        std::cerr << "usage: bench_import [MEGABYTES [telegram|refilter]]\n";
        return 2;
    }
    if (only == "telegram") {
        MeasureTelegram(Generate(veldramor::tools::ImportGenFormat::TelegramAccount,
                                 "telegram.json", megabytes));
        return 0;
    }
    std::printf("%u processors; imports read on one thread per processor, wc -l on one\n",
                std::thread::hardware_concurrency());
    const std::string mbox = Generate(veldramor::tools::ImportGenFormat::Mbox, "mbox", megabytes);
    const std::string chat = Generate(veldramor::tools::ImportGenFormat::Chat, "json", megabytes);
    // "refilter" after the size measures the statistics built again from kept records alone.
    const bool refilterOnly = argc > 2 && std::strcmp(argv[2], "refilter") == 0;
    MeasureRefilter("chat", chat, veldramor::InputFormat::Chat);
    if (refilterOnly) {
        return 0;
    }
    Measure("mbox", mbox, veldramor::InputFormat::Mbox);
    MeasureCompressed(mbox);
    Measure("chat", chat, veldramor::InputFormat::Chat);
    JsonFloor(chat);
    // A WhatsApp export is read on one thread: its goal is on the processor time.
    const std::string whatsapp =
        Generate(veldramor::tools::ImportGenFormat::WhatsApp, "whatsapp.txt", megabytes);
    Measure("whatsapp", whatsapp, veldramor::InputFormat::WhatsApp, 0.0, 8.0);
    MeasureTelegram(
        Generate(veldramor::tools::ImportGenFormat::TelegramAccount, "telegram.json", megabytes));
    dumpbench::Measure(2048);
    return 0;
}

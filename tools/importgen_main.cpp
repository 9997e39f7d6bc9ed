// veldramor-importgen: writes a generated discussion in one of the import formats.
#include "DumpGen.h"
#include "ImportGen.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    veldramor::tools::ImportGenOptions o;
    veldramor::tools::ImportGenFormat format = veldramor::tools::ImportGenFormat::Csv;
    bool haveFormat = false;
    // Used only when isDump is set; the default is never written unless --format names a dump
    // format.
    veldramor::tools::DumpGenFormat dump = veldramor::tools::DumpGenFormat::RedditComments;
    bool isDump = false;
    // Passed only to the dump generators, as the count of posts the comments answer; the import
    // formats never read it.
    int64_t posts = 100;
    std::string outPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "veldramor-importgen: " << name << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (a == "--format") {
                const std::string name = value("--format");
                // Dump names are tried first; on a dump name ParseImportGenFormat is never called,
                // so format keeps its earlier value, e.g. "--format reddit-comments" alone leaves
                // it Csv. A later --format replaces both isDump and haveFormat.
                isDump = veldramor::tools::ParseDumpGenFormat(name, dump);
                haveFormat = isDump || veldramor::tools::ParseImportGenFormat(name, format);
                if (!haveFormat) {
                    std::cerr << "veldramor-importgen: --format takes mbox, chat, dat, csv, "
                                 "whatsapp, line, telegram, telegram-account, slack, "
                                 "reddit-comments, reddit-submissions, se-posts, se-comments or "
                                 "se-users\n";
                    return 2;
                }
            } else if (a == "--style") {
                o.style = value("--style");
            } else if (a == "--seed") {
                o.seed = std::stoull(value("--seed"));
            } else if (a == "--members") {
                o.members = std::stoi(value("--members"));
            } else if (a == "--messages") {
                o.messages = std::stoll(value("--messages"));
            } else if (a == "--posts") {
                posts = std::stoll(value("--posts"));
            } else if (a == "--bytes") {
                o.targetBytes = std::stoll(value("--bytes"));
            } else if (a == "-o") {
                outPath = value("-o");
            } else {
                std::cout << "usage: veldramor-importgen --format "
                             "mbox|chat|dat|csv|whatsapp|line|telegram|telegram-account|slack|"
                             "reddit-comments|reddit-submissions|se-posts|se-comments|se-users "
                             "[--style S] [--seed N] [--members N] [--posts N] "
                             "[--messages N | --bytes N] [-o FILE]\n"
                             "  --style: whatsapp android (default), android-12h, android-dots, "
                             "ios, ios-12h; line ja (default), en\n"
                             "  --posts: the submissions or site posts that comments answer "
                             "(give the same to the files that go together)\n"
                             "A Slack export is written as a zip, or into the folder -o names "
                             "when it ends in '/' or is one.\n";
                return a == "--help" ? 0 : 2;
            }
        } catch (const std::exception&) {
            std::cerr << "veldramor-importgen: bad value for " << a << "\n";
            return 2;
        }
    }
    // Only the member count is checked here; --messages and --bytes values are passed on as given.
    if (!haveFormat || o.members < 1) {
        std::cerr << "veldramor-importgen: --format is needed, and at least one member\n";
        return 2;
    }
    // Also runs for dump formats, where format is whatever import format it last held (Csv by
    // default), so a --style there is checked against that format.
    if (!veldramor::tools::ImportGenStyleKnown(format, o.style)) {
        std::cerr << "veldramor-importgen: no style " << o.style << " for this format\n";
        return 2;
    }
    namespace fs = std::filesystem;
    // Folder mode happens only when -o ends in '/' or already names a directory; otherwise a Slack
    // export goes down the stream path below as one zip archive.
    if (format == veldramor::tools::ImportGenFormat::Slack && !outPath.empty() &&
        (outPath.back() == '/' || fs::is_directory(outPath))) {
        bool ok = true;
        veldramor::tools::GenerateSlackExport(
            o, [&](const std::string& path, const std::string& data) {
                // Each path is relative to the export, so outPath "out/" and "users.json" give
                // "out/users.json"; channel days land in their own subfolders.
                const fs::path to = fs::path(outPath) / path;
                std::error_code ec;
                // The error code is ignored here; a folder that could not be made shows up as the
                // ofstream failing to open, which f.good() then catches.
                fs::create_directories(to.parent_path(), ec);
                std::ofstream f(to, std::ios::binary | std::ios::trunc);
                f << data;
                // ok only ever goes from true to false, so one failed file makes the run fail
                // while the remaining files are still written.
                ok = ok && f.good();
            });
        if (!ok) {
            std::cerr << "veldramor-importgen: cannot write into " << outPath << "\n";
        }
        // Returns before the stream path, so no output file is opened and nothing is written to
        // standard output in folder mode.
        return ok ? 0 : 1;
    }
    std::ofstream file;
    if (!outPath.empty()) {
        file.open(outPath, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::cerr << "veldramor-importgen: cannot write " << outPath << "\n";
            return 1;
        }
    }
    std::ostream& out = outPath.empty() ? std::cout : file;
    if (isDump) {
        // Only the seed, members, posts, messages and target size reach the dump generator;
        // --style plays no part in a dump.
        veldramor::tools::DumpGenOptions d;
        d.seed = o.seed;
        d.members = o.members;
        d.posts = posts;
        d.messages = o.messages;
        d.targetBytes = o.targetBytes;
        veldramor::tools::GenerateDump(dump, d, out);
    } else {
        veldramor::tools::GenerateImport(format, o, out);
    }
    out.flush();
    // As in the other modes, the state after the flush decides the exit status: 1 when any write
    // to the file or standard output failed.
    return out ? 0 : 1;
}

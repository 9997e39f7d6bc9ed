// veldramor-importgen: writes a generated discussion in one of the import formats.
#include "DumpGen.h"
#include "ImportGen.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    veldramor::tools::ImportGenOptions o;
    veldramor::tools::ImportGenFormat format = veldramor::tools::ImportGenFormat::Csv;
    bool haveFormat = false;
    veldramor::tools::DumpGenFormat dump = veldramor::tools::DumpGenFormat::RedditComments;
    bool isDump = false;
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
                isDump = veldramor::tools::ParseDumpGenFormat(name, dump);
                haveFormat = isDump || veldramor::tools::ParseImportGenFormat(name, format);
                if (!haveFormat) {
                    std::cerr << "veldramor-importgen: --format takes mbox, chat, dat, csv, "
                                 "reddit-comments, reddit-submissions, se-posts, se-comments or "
                                 "se-users\n";
                    return 2;
                }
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
                std::cout
                    << "usage: veldramor-importgen --format mbox|chat|dat|csv|reddit-comments|"
                       "reddit-submissions|se-posts|se-comments|se-users [--seed N] "
                       "[--members N] [--posts N] [--messages N | --bytes N] [-o FILE]\n"
                       "  --posts: the submissions or site posts that comments answer "
                       "(give the same to the files that go together)\n";
                return a == "--help" ? 0 : 2;
            }
        } catch (const std::exception&) {
            std::cerr << "veldramor-importgen: bad value for " << a << "\n";
            return 2;
        }
    }
    if (!haveFormat || o.members < 1) {
        std::cerr << "veldramor-importgen: --format is needed, and at least one member\n";
        return 2;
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
    return out ? 0 : 1;
}

// veldramor-forumgen: writes a generated forum log (Shift-JIS) to a file or standard output.
#include "ForumGen.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    veldramor::tools::ForumGenOptions o;
    std::string outPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Reads the option's value from the next argument and advances i so the loop skips it;
        // when no argument follows, it exits with status 2 from inside the lambda, since a return
        // here could not leave main.
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "veldramor-forumgen: " << name << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        // std::stoull, std::stoi and std::stoll throw on text that is not a number or is out of
        // range, and the catch turns that into status 2 naming the option.
        try {
            if (a == "--seed") {
                o.seed = std::stoull(value("--seed"));
            } else if (a == "--members") {
                o.members = std::stoi(value("--members"));
            } else if (a == "--articles") {
                o.articles = std::stoll(value("--articles"));
            } else if (a == "--bytes") {
                o.targetBytes = std::stoll(value("--bytes"));
            } else if (a == "--body-lines") {
                o.averageBodyLines = std::stoi(value("--body-lines"));
            } else if (a == "--no-preamble") {
                o.preamble = false;
            } else if (a == "-o") {
                outPath = value("-o");
            } else {
                // Any other argument prints the usage to standard output; only --help exits with
                // 0, so an unknown option still fails with 2.
                std::cout
                    << "usage: veldramor-forumgen [--seed N] [--members N] "
                       "[--articles N | --bytes N] [--body-lines N] [--no-preamble] [-o FILE]\n";
                return a == "--help" ? 0 : 2;
            }
        } catch (const std::exception&) {
            std::cerr << "veldramor-forumgen: bad value for " << a << "\n";
            return 2;
        }
    }
    std::ofstream file;
    if (!outPath.empty()) {
        // Binary mode keeps the Shift-JIS bytes and line ends exactly as generated, with no
        // newline translation on platforms that do it.
        file.open(outPath, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::cerr << "veldramor-forumgen: cannot write " << outPath << "\n";
            return 1;
        }
    }
    std::ostream& out = outPath.empty() ? std::cout : file;
    veldramor::tools::GenerateForumLog(o, out);
    out.flush();
    // The exit status comes from the stream's state after the flush, so a write that failed during
    // generation or the flush itself gives 1.
    return out ? 0 : 1;
}

// veldramor-mpi: the commands of veldramor-cli over the ranks of an MPI run. Rank 0 writes what
// veldramor-cli writes on the same arguments; the other ranks write nothing.
#include "CliCommon.h"
#include "mpi/RankImport.h"
#include "mpi/RankTournament.h"
#include "mpi/Ranks.h"

#include <mpi.h>

#include <fcntl.h>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace veldramor;

// Where the other ranks' stderr goes: nowhere.
class NullBuf final : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char* /*s*/, std::streamsize n) override { return n; }
};

// Whether LoadInput reads FILEs through a run over several inputs (and so over the ranks), as
// Session::Open and Session::RunInputs route them; otherwise each rank would read them alone.
bool Spread(const std::vector<std::string>& files) {
    if (files.size() != 1) {
        return true;
    }
    std::error_code ec;
    return InputKindOf(files[0]) != InputKind::ParamFile &&
           (IsContainer(files[0]) || std::filesystem::is_directory(files[0], ec));
}

void ShowFigures(const mpi::RankImportFigures& f) {
    uint64_t messages = 0;
    std::cerr << "veldramor-mpi: messages per rank:";
    for (const uint64_t n : f.Messages) {
        std::cerr << " " << n;
        messages += n;
    }
    std::cerr << "\nveldramor-mpi: bytes exchanged between ranks: " << f.BytesExchanged << " ("
              << std::fixed << std::setprecision(1)
              << (messages > 0
                      ? static_cast<double>(f.BytesExchanged) / static_cast<double>(messages)
                      : 0.0)
              << " per message)\nveldramor-mpi: seconds per phase:";
    for (const auto& [phase, seconds] : f.Seconds) {
        std::cerr << " " << phase << " " << std::setprecision(3) << seconds;
    }
    std::cerr << std::defaultfloat << "\n";
}

} // namespace

int main(int argc, char** argv) {
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    const int rank = mpi::Rank();
    // --verbose (anywhere) is this program's own: the figures of a run over several inputs.
    std::vector<char*> args;
    bool verbose = false;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string(argv[i]) == "--verbose") {
            verbose = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    static NullBuf nowhere; // outlives the streams: they are flushed at exit
    if (rank != 0) {
        // Rank 0 writes the output (also the help, and every error it shares with the others).
        std::cerr.rdbuf(&nowhere);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    const std::string command = args.size() > 1 ? args[1] : "";
    // The tournament needs the members on every rank; every other command runs on rank 0 once
    // its input is read.
    const bool everywhere = command == "tournament";
    // The activity keeps a record of every message, which one process reading every input
    // keeps: rank 0 reads them alone.
    const bool alone = command == "activity";
    mpi::RankImportFigures figures;
    cli::SetTournamentRunner(mpi::RunTournamentOnRanks);
    cli::SetImportRunner(
        [&](const std::vector<std::string>& paths, std::optional<InputFormat> format,
            MemberList& members, ArticleList& articles, std::vector<ImportIdentity>& identities,
            const LogRunHooks& hooks, std::string* error, const ImportOptions& options,
            ImportSummary* summary, ImportReport* report) {
            const LogRunResult result = mpi::ImportOnRanks(
                paths, format, members, articles, identities, hooks, error, options, summary,
                report, everywhere, verbose ? &figures : nullptr);
            if (verbose && rank == 0 && result == LogRunResult::Completed) {
                ShowFigures(figures);
            }
            return result;
        });
    cli::SetLoadStart([&](const std::vector<std::string>& files) {
        if (rank != 0 && !everywhere && (alone || !Spread(files))) {
            throw cli::QuietEnd{cli::kExitOk};
        }
    });
    cli::SetLoadEnd([&] {
        if (rank != 0 && !everywhere) {
            throw cli::QuietEnd{cli::kExitOk};
        }
    });
    const int rc = cli::CliMain(static_cast<int>(args.size()), args.data());
    MPI_Finalize();
    // Rank 0 tells how the run ended: the other ranks come to the same end or take part in a
    // failure that rank 0 reports, and an early non-zero exit would make mpirun stop rank 0
    // before it has written.
    return rank == 0 ? rc : cli::kExitOk;
}

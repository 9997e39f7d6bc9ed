// Several inputs read as one discussion over the ranks: each reads a contiguous share of the
// inputs, and the ranks exchange what the statistics need of each other's shares, so that rank 0
// gets the members and identities one process reading every input would build.
#pragma once

#include "app/Session.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace veldramor::mpi {

// What a run over the ranks did, for --verbose.
struct RankImportFigures {
    std::vector<uint64_t> Messages;                      // by rank
    uint64_t BytesExchanged = 0;                         // sent between ranks, all ranks together
    std::vector<std::pair<std::string, double>> Seconds; // by phase, on rank 0
};

// RunImports over the ranks (a collective call), with its arguments and results on rank 0: the
// inputs (files after folders are expanded) are dealt to the ranks in order, in shares of
// about equal size, each read with the run's period, channels and reply rule. The members are
// numbered on rank 0 from every rank's events in input order, with the run's aliases; the
// message keys are held by the rank their hash names, which answers the other ranks' parent
// lookups, the first message of the period with a key in input order winning; the sums per
// member and per pair of members are added up on rank 0. The articles stay empty: the report's
// Messages tells how many were counted. options.Records is not filled (RunImports keeps
// records). With everywhere, every rank gets the members; without, the other ranks end the
// command quietly (cli::QuietEnd) once their part is done. A failure on any rank fails the run
// on every rank, with the message of the first failing rank in input order.
LogRunResult ImportOnRanks(const std::vector<std::string>& paths, std::optional<InputFormat> format,
                           MemberList& members, ArticleList& articles,
                           std::vector<ImportIdentity>& identities, const LogRunHooks& hooks,
                           std::string* error, const ImportOptions& options, ImportSummary* summary,
                           ImportReport* report, bool everywhere, RankImportFigures* figures);

} // namespace veldramor::mpi

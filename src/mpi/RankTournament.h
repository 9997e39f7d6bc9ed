// The battles of a tournament dealt to the ranks: each runs a contiguous share of the battle
// numbers on its worker threads, and the whole-number sums are added up exactly on rank 0.
#pragma once

#include "CliCommon.h"

#include <iosfwd>

namespace veldramor::mpi {

// Runs the battles of options over all ranks (a collective call). Rank 0 gets the sums of the
// whole tournament, the same as one process running every battle; the other ranks end the
// command quietly (cli::QuietEnd) once their sums are sent. While stderr is a terminal rank 0
// shows the battles done on all ranks. SIGINT or SIGTERM on any rank cancels every rank's
// battles; then every rank returns Interrupted. Threads 0 gives each rank the cores of its
// machine shared among the ranks there.
cli::TournamentRun RunTournamentOnRanks(const BattleGroups& groups,
                                        const TournamentOptions& options, std::ostream& err);

} // namespace veldramor::mpi

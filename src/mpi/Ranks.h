// The ranks of the run as the distributed commands use them: who this process is, and the few
// collective operations they need on bytes and whole numbers (OpenMPI underneath).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veldramor::mpi {

int Rank();
int Ranks();
// How many ranks run on this machine (for the default number of threads of each).
int RanksOnThisMachine();

// Every rank gives its bytes; rank 0 gets them all, in rank order (other ranks get nothing).
std::vector<std::string> GatherToRoot(const std::string& mine);
// Rank 0's bytes to every rank.
std::string Broadcast(std::string bytes, int from = 0);
// Each rank sends out[r] to rank r and receives in[r] from rank r (its own part is moved, not
// sent). Bytes counts what this rank sent to other ranks.
std::vector<std::string> AllToAll(std::vector<std::string>& out, uint64_t& bytes);
// Sums of whole numbers over the ranks, on every rank or on rank 0 only.
void SumEverywhere(std::vector<uint64_t>& values);
void SumToRoot(std::vector<uint64_t>& values);
void SumToRoot(std::vector<int64_t>& values);
// Rank 0's bytes to rank r's (rank 0 gives one text per rank; the others give nothing).
std::string Scatter(const std::vector<std::string>& parts);

} // namespace veldramor::mpi

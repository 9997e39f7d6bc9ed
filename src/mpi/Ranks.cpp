/*
 * Wraps the MPI calls the distributed commands use over MPI_COMM_WORLD: who this rank is, moving
 * byte strings between ranks (gather, broadcast, scatter, all-to-all) and summing vectors of whole
 * numbers. Each transfer is cut into pieces of at most kPiece elements because MPI counts are int.
 * Sizes travel first through a collective as uint64_t, so receivers can size their buffers before
 * the pieces arrive. Point-to-point pieces are posted nonblocking and finished together by
 * WaitAll, so no send blocks waiting for its receive. Every function except Rank and Ranks is
 * collective, so every rank must call them in the same order.
 */
#include "mpi/Ranks.h"

#include <mpi.h>

#include <algorithm>

namespace veldramor::mpi {

namespace {

// Large transfers go in pieces: MPI counts in int.
constexpr uint64_t kPiece = uint64_t{1} << 28;

// Only uint64_t and int64_t have a definition, so Sum can be used with those two element types
// only.
template <typename T> MPI_Datatype TypeOf();
template <> MPI_Datatype TypeOf<uint64_t>() {
    return MPI_UINT64_T;
}
template <> MPI_Datatype TypeOf<int64_t>() {
    return MPI_INT64_T;
}

// Posts the sends of a text in pieces, one message each, tagged by its number.
void SendPieces(const std::string& bytes, int to, std::vector<MPI_Request>& requests) {
    // The tag is the piece number. ReceivePieces derives the same offsets and tags from the same
    // size, so piece k of a send matches piece k of a receive. An empty text posts nothing, and
    // neither does the receive on the other side.
    for (uint64_t at = 0, tag = 0; at < bytes.size(); at += kPiece, ++tag) {
        const auto n = static_cast<int>(std::min<uint64_t>(kPiece, bytes.size() - at));
        requests.emplace_back();
        // The text is only borrowed, so it must stay alive and unchanged until WaitAll completes
        // these requests.
        MPI_Isend(bytes.data() + at, n, MPI_BYTE, to, static_cast<int>(tag), MPI_COMM_WORLD,
                  &requests.back());
    }
}

// The receiver must already have resized bytes to the sender's size, which each caller first
// learns through a collective.
void ReceivePieces(std::string& bytes, int from, std::vector<MPI_Request>& requests) {
    for (uint64_t at = 0, tag = 0; at < bytes.size(); at += kPiece, ++tag) {
        const auto n = static_cast<int>(std::min<uint64_t>(kPiece, bytes.size() - at));
        requests.emplace_back();
        MPI_Irecv(bytes.data() + at, n, MPI_BYTE, from, static_cast<int>(tag), MPI_COMM_WORLD,
                  &requests.back());
    }
}

void WaitAll(std::vector<MPI_Request>& requests) {
    MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE);
    // Cleared so the same vector can collect the next batch of requests.
    requests.clear();
}

// Each piece is its own element-wise reduction. Every rank must pass a vector of the same length
// so that all ranks make the same sequence of calls. Unsigned sums wrap modulo 2^64.
template <typename T> void Sum(std::vector<T>& values, bool everywhere) {
    for (uint64_t at = 0; at < values.size(); at += kPiece) {
        const auto n = static_cast<int>(std::min<uint64_t>(kPiece, values.size() - at));
        T* data = values.data() + at;
        if (everywhere) {
            MPI_Allreduce(MPI_IN_PLACE, data, n, TypeOf<T>(), MPI_SUM, MPI_COMM_WORLD);
        } else if (Rank() == 0) {
            // With MPI_IN_PLACE, rank 0's own values are both its contribution and where the sums
            // land.
            MPI_Reduce(MPI_IN_PLACE, data, n, TypeOf<T>(), MPI_SUM, 0, MPI_COMM_WORLD);
        } else {
            // The other ranks' values are only read; they keep their own numbers, not the sums.
            MPI_Reduce(data, nullptr, n, TypeOf<T>(), MPI_SUM, 0, MPI_COMM_WORLD);
        }
    }
}

} // namespace

int Rank() {
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

int Ranks() {
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    return size;
}

int RanksOnThisMachine() {
    MPI_Comm local = MPI_COMM_NULL;
    // Groups the ranks that share memory, that is, those on this machine; the group is freed once
    // counted. This is collective over every rank.
    MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &local);
    int size = 1;
    MPI_Comm_size(local, &size);
    MPI_Comm_free(&local);
    return size;
}

std::vector<std::string> GatherToRoot(const std::string& mine) {
    const int ranks = Ranks();
    const bool root = Rank() == 0;
    uint64_t size = mine.size();
    // Only rank 0 has room for the sizes; the receive buffer is ignored on the other ranks.
    std::vector<uint64_t> sizes(root ? static_cast<size_t>(ranks) : 0);
    MPI_Gather(&size, 1, MPI_UINT64_T, sizes.data(), 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
    std::vector<std::string> all;
    std::vector<MPI_Request> requests;
    if (!root) {
        SendPieces(mine, 0, requests);
        WaitAll(requests);
        return all;
    }
    all.resize(static_cast<size_t>(ranks));
    // Rank 0 copies its own text rather than sending it to itself.
    all[0] = mine;
    // All receives are posted before one wait, so the senders can complete in any order.
    for (int r = 1; r < ranks; ++r) {
        all[static_cast<size_t>(r)].resize(sizes[static_cast<size_t>(r)]);
        ReceivePieces(all[static_cast<size_t>(r)], r, requests);
    }
    WaitAll(requests);
    return all;
}

std::string Broadcast(std::string bytes, int from) {
    uint64_t size = bytes.size();
    // The size goes first, so non-root ranks can resize their buffer. Their own bytes argument is
    // overwritten, so only the contents on rank from matter.
    MPI_Bcast(&size, 1, MPI_UINT64_T, from, MPI_COMM_WORLD);
    bytes.resize(size);
    for (uint64_t at = 0; at < size; at += kPiece) {
        const auto n = static_cast<int>(std::min<uint64_t>(kPiece, size - at));
        MPI_Bcast(bytes.data() + at, n, MPI_BYTE, from, MPI_COMM_WORLD);
    }
    return bytes;
}

// out must hold one entry per rank. out[me] is left moved-from. In the example of 3 ranks sending
// 10, 0 and 5 bytes from rank 0, bytes is 5, since its own 10 are not counted.
std::vector<std::string> AllToAll(std::vector<std::string>& out, uint64_t& bytes) {
    const int ranks = Ranks();
    const int me = Rank();
    std::vector<uint64_t> sendSizes(static_cast<size_t>(ranks)), receiveSizes(sendSizes.size());
    bytes = 0;
    for (int r = 0; r < ranks; ++r) {
        sendSizes[static_cast<size_t>(r)] = out[static_cast<size_t>(r)].size();
        bytes += r == me ? 0 : sendSizes[static_cast<size_t>(r)];
    }
    MPI_Alltoall(sendSizes.data(), 1, MPI_UINT64_T, receiveSizes.data(), 1, MPI_UINT64_T,
                 MPI_COMM_WORLD);
    std::vector<std::string> in(static_cast<size_t>(ranks));
    std::vector<MPI_Request> requests;
    for (int r = 0; r < ranks; ++r) {
        if (r == me) {
            in[static_cast<size_t>(r)] = std::move(out[static_cast<size_t>(r)]);
            continue;
        }
        in[static_cast<size_t>(r)].resize(receiveSizes[static_cast<size_t>(r)]);
        // Receive and send for each peer are both nonblocking and finished together at 161, so two
        // ranks exchanging with each other cannot both wait on a send.
        ReceivePieces(in[static_cast<size_t>(r)], r, requests);
        SendPieces(out[static_cast<size_t>(r)], r, requests);
    }
    WaitAll(requests);
    return in;
}

// parts is read only on rank 0 and must hold one text per rank there. Non-root ranks pass zero
// sizes that MPI_Scatter ignores.
std::string Scatter(const std::vector<std::string>& parts) {
    const int ranks = Ranks();
    std::vector<uint64_t> sizes(static_cast<size_t>(ranks), 0);
    if (Rank() == 0) {
        for (int r = 0; r < ranks; ++r) {
            sizes[static_cast<size_t>(r)] = parts[static_cast<size_t>(r)].size();
        }
    }
    uint64_t size = 0;
    MPI_Scatter(sizes.data(), 1, MPI_UINT64_T, &size, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
    std::vector<MPI_Request> requests;
    if (Rank() == 0) {
        for (int r = 1; r < ranks; ++r) {
            SendPieces(parts[static_cast<size_t>(r)], r, requests);
        }
        WaitAll(requests);
        // Rank 0 keeps its own part as a copy, without a message.
        return parts.empty() ? std::string() : parts[0];
    }
    std::string mine(size, '\0');
    ReceivePieces(mine, 0, requests);
    WaitAll(requests);
    return mine;
}

void SumEverywhere(std::vector<uint64_t>& values) {
    Sum(values, true);
}

void SumToRoot(std::vector<uint64_t>& values) {
    Sum(values, false);
}

void SumToRoot(std::vector<int64_t>& values) {
    Sum(values, false);
}

} // namespace veldramor::mpi

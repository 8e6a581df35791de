#include "machine/committed_state.h"

#include <sqlite3.h>

namespace simhost::machine {
namespace {

// The index begins with two copies of the header. A commit writes the second copy and then
// the first, and a reader reads the first and then the second with the index's own barrier
// between them (as SQLite's own readers do), so two equal copies are a header that no commit
// was writing.
constexpr std::size_t kHeaderBytes = std::tuple_size_v<CommittedState::Stamp>;
// Zero until a connection has built the index from the log.
constexpr std::size_t kIsInitOffset = 12;
// The index is mapped in regions of this size; the header is in the first.
constexpr int kIndexRegionBytes = 32768;

}  // namespace

CommittedState::CommittedState(sqlite3* connection)
{
    // The connection's own mapping: a descriptor of our own on the index would drop the
    // connection's locks on it when closed (file locks belong to the process, per file).
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr ||
        file->pMethods->xShmBarrier == nullptr)
        return;
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kIndexRegionBytes, 0, &region) != SQLITE_OK) return;
    file_ = file;
    header_ = static_cast<const volatile std::byte*>(region);
}

std::optional<CommittedState::Stamp> CommittedState::stamp() const
{
    if (header_ == nullptr) return std::nullopt;
    Stamp first;
    Stamp second;
    for (std::size_t i = 0; i < kHeaderBytes; ++i) first[i] = header_[i];
    file_->pMethods->xShmBarrier(file_);
    for (std::size_t i = 0; i < kHeaderBytes; ++i) second[i] = header_[kHeaderBytes + i];
    if (first != second || first[kIsInitOffset] == std::byte{0}) return std::nullopt;
    return first;
}

}  // namespace simhost::machine

// Whether anything was committed to a machine database since a connection last looked,
// told without a read transaction: every commit rewrites the header of the database's
// write-ahead log index (its frame count and checksums; its salts when the log starts
// over), which all connections to the database share in memory.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

struct sqlite3;
struct sqlite3_file;

namespace simhost::machine {

class CommittedState {
public:
    using Stamp = std::array<std::byte, 48>;

    // Reads the log index as `connection` maps it, for as long as the connection is open;
    // a connection that has not mapped it (not in WAL mode) never knows a stamp.
    explicit CommittedState(sqlite3* connection);

    // The header as the last commit left it; nullopt while a commit is writing it, before a
    // connection has built the index, or when it is not mapped. Two equal stamps are one state.
    std::optional<Stamp> stamp() const;

private:
    sqlite3_file* file_ = nullptr;
    const volatile std::byte* header_ = nullptr;
};

}  // namespace simhost::machine

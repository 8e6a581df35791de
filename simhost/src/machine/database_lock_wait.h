// How a connection to the machine database waits for the write lock that another holds.
// A transaction says it is writing through the machine's writer mark, an advisory lock on
// a file beside the database that it holds exactly as long as the write lock: a writer that
// finds the lock taken by such a transaction waits until it ends, however long it runs (the
// load of a large organisation), since the holder is a live process at work (a process
// that dies lets go of both). Only when the holder is no transaction (a single statement,
// a checkpoint), or when the waiting thread itself holds a transaction on another
// connection (a wait that would never end), does the wait stop after a bounded time.
#pragma once

#include <chrono>
#include <filesystem>

struct sqlite3;

namespace simhost::machine {

class WriteLockWait {
public:
    // Installs itself as the connection's busy handler; DatabaseError when the mark file
    // cannot be opened or made.
    WriteLockWait(sqlite3* connection, const std::filesystem::path& markFile);
    WriteLockWait(const WriteLockWait&) = delete;
    WriteLockWait& operator=(const WriteLockWait&) = delete;
    ~WriteLockWait();

    // Called once the outermost transaction of the connection holds the write lock, and
    // once it has committed or rolled back.
    void transaction_began();
    void transaction_ended();

    // The bounded wait: 15 s unless a test shortens it (for connections of this process).
    static void set_bounded_wait(std::chrono::milliseconds limit);

private:
    static int on_busy(void* self, int attempt);
    bool transaction_of_another_writing() const;

    int markFile_ = -1;
    bool holding_ = false;
    std::chrono::steady_clock::time_point boundedSince_{};
};

// The file of the writer mark of a machine directory.
std::filesystem::path writer_mark_file(const std::filesystem::path& machineDirectory);

}  // namespace simhost::machine

#include "machine/database_lock_wait.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "machine/database.h"

namespace simhost::machine {
namespace {

using namespace std::chrono_literals;

// Long enough for any single statement of another process (a service report, a tool
// command outside a transaction) to finish.
std::atomic<std::chrono::milliseconds::rep> boundedWaitMs{15000};

// The outermost transactions this thread holds, on any connection: a thread that holds
// one and waits for the write lock on another connection may be waiting for itself.
thread_local int transactionsOfThisThread = 0;

void lock_file(int file, int operation)
{
    while (flock(file, operation) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::filesystem::path writer_mark_file(const std::filesystem::path& machineDirectory)
{
    return machineDirectory / "machine.db-writer";
}

WriteLockWait::WriteLockWait(sqlite3* connection, const std::filesystem::path& markFile)
{
    markFile_ = ::open(markFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (markFile_ < 0)
        throw DatabaseError("cannot open the writer mark " + markFile.string() + ": " + std::strerror(errno));
    sqlite3_busy_handler(connection, &WriteLockWait::on_busy, this);
}

WriteLockWait::~WriteLockWait()
{
    if (holding_) transaction_ended();
    ::close(markFile_);
}

void WriteLockWait::transaction_began()
{
    // The previous holder of the write lock may not have let go of the mark yet: it does so
    // right after its commit, so this wait is short.
    lock_file(markFile_, LOCK_EX);
    holding_ = true;
    ++transactionsOfThisThread;
}

void WriteLockWait::transaction_ended()
{
    if (!holding_) return;
    lock_file(markFile_, LOCK_UN);
    holding_ = false;
    --transactionsOfThisThread;
}

void WriteLockWait::set_bounded_wait(std::chrono::milliseconds limit)
{
    boundedWaitMs = limit.count();
}

bool WriteLockWait::transaction_of_another_writing() const
{
    if (flock(markFile_, LOCK_SH | LOCK_NB) == 0) {
        lock_file(markFile_, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

int WriteLockWait::on_busy(void* self, int attempt)
{
    auto& wait = *static_cast<WriteLockWait*>(self);
    auto now = std::chrono::steady_clock::now();
    if (attempt == 0) wait.boundedSince_ = now;
    // Checked in this order: the mark of a connection that holds it must not be probed, or
    // the probe would turn its own lock into a shared one.
    bool unbounded = !wait.holding_ && transactionsOfThisThread == 0 && wait.transaction_of_another_writing();
    if (unbounded) wait.boundedSince_ = now;  // the bounded time counts from when no transaction holds the lock
    else if (now - wait.boundedSince_ >= std::chrono::milliseconds(boundedWaitMs.load())) return 0;
    std::this_thread::sleep_for(attempt < 20 ? 1ms : 5ms);
    return 1;
}

}  // namespace simhost::machine

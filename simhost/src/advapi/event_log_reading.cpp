#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "advapi/event_log_store.h"
#include "advapi/event_record_layout.h"
#include "common/handle_registry.h"
#include "common/unsupported_call.h"
#include "machine/computers.h"
#include "machine/thread_database.h"
#include "simhost/eventlog_reading.h"
#include "simhost/faults.h"

namespace simhost::advapi {
namespace {

// One open log: where the next sequential read of each direction goes on.
struct LogReader {
    int64_t computer_id = 0;
    std::string log;
    std::mutex mutex;
    std::optional<uint32_t> last_backwards;  // the record last handed out by a backwards read
    uint32_t last_forwards = 0;              // likewise for a forwards read (0: none yet)
};

HandleRegistry<std::shared_ptr<LogReader>>& open_logs()
{
    static HandleRegistry<std::shared_ptr<LogReader>> registry(0x00C00000);
    return registry;
}

// A machine that cannot be reached is a broken set-up: said on standard error as well.
void report_machine_failure(const char* call, const std::exception& error)
{
    std::fprintf(stderr, "simhost: %s: %s\n", call, error.what());
    SetLastError(ERROR_PATH_NOT_FOUND);
}

bool computer_reachable(machine::Database& database, int64_t computerId)
{
    auto computer = machine::computer_by_id(database, computerId);
    return computer && computer->reachable;
}

// Fills the buffer with the records that follow the reader's position, read in one
// statement straight into it, up to the first that does not fit. The computer is asked
// after in the same read: each read takes and drops the database's locks, system calls
// that cost as much as many records, and a pass makes a read per buffer.
BOOL read_records(LogReader& reader, bool backwards, std::byte* buffer, DWORD size, DWORD& bytesRead,
                  DWORD& bytesNeeded)
{
    auto& database = machine::thread_database();
    EventLogStore store(database, reader.computer_id, reader.log);  // makes its table, which a read may not
    return database.reading([&]() -> BOOL {
        if (!computer_reachable(database, reader.computer_id)) {
            SetLastError(RPC_S_SERVER_UNAVAILABLE);
            return FALSE;
        }
        std::lock_guard guard(reader.mutex);
        bytesRead = 0;
        std::size_t tooBig = 0;  // the size of a first record that does not fit
        auto take = [&](const StoredEventRecord& record) {
            std::size_t length =
                lay_out_event_record(record, std::span<std::byte>(buffer + bytesRead, size - bytesRead));
            if (length > size - bytesRead) {
                if (bytesRead == 0) tooBig = length;
                return false;
            }
            bytesRead += static_cast<DWORD>(length);
            if (backwards) reader.last_backwards = record.record_number;
            else reader.last_forwards = record.record_number;
            return true;
        };
        // A backwards read starts above every record number.
        if (backwards)
            store.read_newest_below(reader.last_backwards ? int64_t{*reader.last_backwards} : int64_t{1} << 32, take);
        else
            store.read_oldest_above(reader.last_forwards, take);
        if (bytesRead > 0) return TRUE;
        if (tooBig > 0) {
            bytesNeeded = static_cast<DWORD>(tooBig);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        SetLastError(ERROR_HANDLE_EOF);
        return FALSE;
    });
}

}  // namespace
}  // namespace simhost::advapi

using namespace simhost::advapi;

HANDLE OpenEventLogA(LPCSTR serverName, LPCSTR sourceName)
{
    if (auto fault = simhost::faults::take("OpenEventLogA")) {
        SetLastError(fault->error);
        return nullptr;
    }
    if (sourceName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        auto& database = simhost::machine::thread_database();
        auto computer = simhost::machine::computer_of_server_name(database, serverName);
        if (!computer || !computer->reachable) {
            SetLastError(RPC_S_SERVER_UNAVAILABLE);
            return nullptr;
        }
        auto reader = std::make_shared<LogReader>();
        reader->computer_id = computer->id;
        reader->log = canonical_log_name(sourceName).value_or("Application");
        return reinterpret_cast<HANDLE>(open_logs().insert(std::move(reader)));
    } catch (const std::exception& error) {
        report_machine_failure("OpenEventLogA", error);
        return nullptr;
    }
}

BOOL ReadEventLogA(HANDLE eventLog, DWORD readFlags, DWORD, LPVOID buffer, DWORD numberOfBytesToRead,
                   LPDWORD bytesRead, LPDWORD minNumberOfBytesNeeded)
{
    if (auto fault = simhost::faults::take("ReadEventLogA")) {
        SetLastError(fault->error);
        return FALSE;
    }
    if ((readFlags & EVENTLOG_SEEK_READ) != 0) {
        simhost::report_unsupported("ReadEventLogA", "a seek read");
        return FALSE;
    }
    bool backwards = (readFlags & EVENTLOG_BACKWARDS_READ) != 0;
    bool forwards = (readFlags & EVENTLOG_FORWARDS_READ) != 0;
    if ((readFlags & EVENTLOG_SEQUENTIAL_READ) == 0 || backwards == forwards || buffer == nullptr ||
        bytesRead == nullptr || minNumberOfBytesNeeded == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto reader = open_logs().find(reinterpret_cast<uintptr_t>(eventLog));
    if (!reader) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *bytesRead = 0;
    *minNumberOfBytesNeeded = 0;
    try {
        return read_records(**reader, backwards, static_cast<std::byte*>(buffer), numberOfBytesToRead, *bytesRead,
                            *minNumberOfBytesNeeded);
    } catch (const std::exception& error) {
        report_machine_failure("ReadEventLogA", error);
        return FALSE;
    }
}

BOOL CloseEventLog(HANDLE eventLog)
{
    if (!open_logs().erase(reinterpret_cast<uintptr_t>(eventLog))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

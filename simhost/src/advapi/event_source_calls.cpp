/*
 * Event source handles for a simulated machine, and the ReportEvent calls that write through them.
 * RegisterEventSourceA resolves the named or local computer, checks it is reachable and keeps its
 * id, its name, the source name in UTF-8 and the "Application" log under a new handle.
 * ReportEventA and ReportEventW share one template that validates the handle and arguments,
 * converts the strings to UTF-8 and appends one record to that computer's log in the thread's
 * database. DeregisterEventSource drops the handle. Every call first takes any injected fault for
 * its own name.
 */
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "advapi/event_log_store.h"
#include "common/handle_registry.h"
#include "common/unsupported_call.h"
#include "common/utf16.h"
#include "machine/computers.h"
#include "machine/thread_database.h"
#include "simhost/eventlog.h"
#include "simhost/faults.h"

namespace simhost::advapi {
namespace {

// What a handle remembers from registration; the name and log are copied into each record it
// reports.
struct EventSource {
    int64_t computer_id = 0;
    std::string computer_name;
    std::string source;
    std::string log;
};

// One registry for the whole process, created on first use; each handle is a key into it, so
// handles stay valid until deregistered.
HandleRegistry<EventSource>& event_sources()
{
    static HandleRegistry<EventSource> registry(0x00B00000);
    return registry;
}

// A machine that cannot be reached is a broken set-up: said on standard error as well.
void report_machine_failure(const char* call, const std::exception& error)
{
    std::fprintf(stderr, "simhost: %s: %s\n", call, error.what());
    SetLastError(ERROR_PATH_NOT_FOUND);
}

// Only the six listed event types pass; any other value, including combined flags, is rejected.
bool valid_type(WORD type)
{
    switch (type) {
    case EVENTLOG_SUCCESS:
    case EVENTLOG_ERROR_TYPE:
    case EVENTLOG_WARNING_TYPE:
    case EVENTLOG_INFORMATION_TYPE:
    case EVENTLOG_AUDIT_SUCCESS:
    case EVENTLOG_AUDIT_FAILURE:
        return true;
    default:
        return false;
    }
}

// Checks run in a fixed order: injected fault, unknown handle, a user SID, then the type and
// pointers. So a bad handle reports ERROR_INVALID_HANDLE even when the arguments are also wrong.
template <typename Char>
BOOL report(const char* call, HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD numStrings,
            DWORD dataSize, const Char* const* strings, LPVOID rawData)
{
    if (auto fault = faults::take(call)) {
        SetLastError(fault->error);
        return FALSE;
    }
    auto source = event_sources().find(reinterpret_cast<uintptr_t>(eventLog));
    if (!source) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (userSid != nullptr) {
        report_unsupported(call, "a user SID");
        return FALSE;
    }
    if (!valid_type(type) || (numStrings > 0 && strings == nullptr) || (dataSize > 0 && rawData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EventRecord record;
    // A null entry anywhere in the array fails the whole call before anything is stored, since the
    // record is only appended at the end.
    for (WORD i = 0; i < numStrings; ++i) {
        if (strings[i] == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if constexpr (std::is_same_v<Char, char>) record.strings.push_back(utf8_from_ansi(strings[i]));
        else record.strings.push_back(utf8_from_utf16(strings[i]));
    }
    // Both times come from the same reading, so the generated and written times of a record are
    // always equal.
    record.time_generated = record.time_written = clock::now();
    record.event_id = eventId;
    record.event_type = type;
    record.category = category;
    record.source = source->source;
    record.computer = source->computer_name;
    auto bytes = static_cast<const std::byte*>(rawData);
    // With dataSize 0 the data stays empty and rawData is never read, even when it is non-null.
    if (dataSize > 0) record.data.assign(bytes, bytes + dataSize);
    try {
        EventLogStore(machine::thread_database(), source->computer_id, source->log).append(std::move(record));
    } catch (const std::exception& error) {
        report_machine_failure(call, error);
        return FALSE;
    }
    return TRUE;
}

}  // namespace
}  // namespace simhost::advapi

using namespace simhost::advapi;

HANDLE RegisterEventSourceA(LPCSTR serverName, LPCSTR sourceName)
{
    if (auto fault = simhost::faults::take("RegisterEventSourceA")) {
        SetLastError(fault->error);
        return nullptr;
    }
    if (sourceName == nullptr || *sourceName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Leading backslashes are stripped, so "\\\\HOST" and "HOST" name the same computer; a null or
    // empty name, or one of backslashes only, means the local computer.
    std::string_view server = serverName != nullptr ? serverName : "";
    while (server.starts_with('\\')) server.remove_prefix(1);
    try {
        auto& database = simhost::machine::thread_database();
        auto computer = server.empty() ? std::optional(simhost::machine::local_computer(database))
                                       : simhost::machine::find_computer(database, server);
        // An unknown computer and one marked unreachable give the same error.
        if (!computer || !computer->reachable) {
            SetLastError(RPC_S_SERVER_UNAVAILABLE);
            return nullptr;
        }
        auto handle = event_sources().insert({computer->id, computer->name, simhost::utf8_from_ansi(sourceName), "Application"});
        return reinterpret_cast<HANDLE>(handle);
    } catch (const std::exception& error) {
        report_machine_failure("RegisterEventSourceA", error);
        return nullptr;
    }
}

BOOL DeregisterEventSource(HANDLE eventLog)
{
    if (auto fault = simhost::faults::take("DeregisterEventSource")) {
        SetLastError(fault->error);
        return FALSE;
    }
    // An unknown or already deregistered handle fails; a handle works only once here.
    if (!event_sources().erase(reinterpret_cast<uintptr_t>(eventLog))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD numStrings,
                  DWORD dataSize, LPCSTR* strings, LPVOID rawData)
{
    return report("ReportEventA", eventLog, type, category, eventId, userSid, numStrings, dataSize, strings, rawData);
}

BOOL ReportEventW(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD numStrings,
                  DWORD dataSize, LPCWSTR* strings, LPVOID rawData)
{
    return report("ReportEventW", eventLog, type, category, eventId, userSid, numStrings, dataSize, strings, rawData);
}

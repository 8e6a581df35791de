// The process-wide record behind simhost/mapi_calls.h.
#include <atomic>
#include <mutex>

#include "mapi/recorded_calls.h"
#include "simhost/mapi_calls.h"

namespace simhost::mapi {
namespace {

// Process-wide state shared by every recording and reading function. The mutex guards `calls` and
// every change of `recording`.
struct Record {
    std::mutex mutex;
    // Read without the mutex by every call, which records nothing outside tests.
    std::atomic<bool> recording = false;
    std::vector<RecordedCall> calls;
};

Record& record()
{
    // A function-local static is built on first use, and that construction is thread-safe, so the
    // record is ready for calls from any thread.
    static Record instance;
    return instance;
}

}  // namespace

void record_call(std::string_view call, ULONG flags, std::string_view subject)
{
    Record& calls = record();
    // The unlocked check keeps calls cheap when nothing is recorded. It is repeated under the lock
    // because a stop may come in between, and a call made after a stop must not be added.
    if (!calls.recording) return;
    std::lock_guard lock(calls.mutex);
    if (calls.recording) calls.calls.push_back({std::string(call), flags, std::string(subject)});
}

bool recording_calls()
{
    return record().recording;
}

void start_recording_calls()
{
    Record& calls = record();
    std::lock_guard lock(calls.mutex);
    // Each start begins with an empty list, and each stop also discards what was recorded.
    calls.recording = true;
    calls.calls.clear();
}

void stop_recording_calls()
{
    Record& calls = record();
    std::lock_guard lock(calls.mutex);
    calls.recording = false;
    calls.calls.clear();
}

std::vector<RecordedCall> recorded_calls()
{
    Record& calls = record();
    std::lock_guard lock(calls.mutex);
    // Returns a copy taken under the lock, so callers read it without holding the mutex.
    return calls.calls;
}

std::vector<RecordedCall> recorded_calls(const std::string& call)
{
    std::vector<RecordedCall> matching;
    // Filters a private copy, so moving the strings out of it leaves the shared record untouched.
    for (auto& recorded : recorded_calls())
        if (recorded.call == call) matching.push_back(std::move(recorded));
    return matching;
}

}  // namespace simhost::mapi

// Mutexes. Every handle of one mutex in the process shares one state (owner thread and
// count). A named mutex adds two lock files in the machine directory: holding the first
// one exclusively is owning the mutex machine-wide, and every process with a handle open
// holds the second one shared, which is how "exists already" is told across processes.
#include "simhost/mutex.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/lock_file.h"
#include "kernel/clock_state.h"
#include "kernel/handle_table.h"
#include "kernel/scheduler.h"
#include "kernel/thread_exit_hooks.h"
#include "machine/machine_directory.h"
#include "simhost/clock.h"
#include "simhost/faults.h"

namespace {

// How often a wait looks again at a mutex held by another process, in real time.
constexpr auto kMachinePollInterval = std::chrono::milliseconds(2);

// What an owner leaves in the ownership file while it holds the mutex; a new owner that
// finds it knows the last one ended without releasing.
constexpr std::string_view kHeldNote = "held";

struct MutexState {
    std::mutex guard;
    std::condition_variable released;
    DWORD owner = 0;  // thread id, 0 when free in this process
    uint32_t count = 0;
    bool abandoned = false;  // its last owner thread ended while owning it
    std::optional<simhost::LockFile> ownership;  // named mutexes only
    std::optional<simhost::LockFile> presence;
};

class MutexObject final : public simhost::kernel::KernelObject {
public:
    explicit MutexObject(std::shared_ptr<MutexState> state) : state(std::move(state)) {}
    bool waitable() const override { return true; }
    std::optional<DWORD> wait_by_itself(DWORD milliseconds) override;

    const std::shared_ptr<MutexState> state;
};

struct Registry {
    std::mutex guard;
    std::map<std::string, std::weak_ptr<MutexState>> named;
    std::vector<std::weak_ptr<MutexState>> all;  // for the thread-exit hook
};

void abandon_owned_by(DWORD threadId);

Registry& registry()
{
    static Registry instance;
    static const bool hooked = (simhost::kernel::add_thread_exit_hook(abandon_owned_by), true);
    (void)hooked;
    return instance;
}

void remember(const std::shared_ptr<MutexState>& state)
{
    Registry& all = registry();
    std::lock_guard held(all.guard);
    std::erase_if(all.all, [](const auto& weak) { return weak.expired(); });
    all.all.push_back(state);
}

// With state.guard held: takes ownership when it is free in this process and, for a
// named mutex, on the machine. The result is the wait's result, nullopt when not free.
std::optional<DWORD> try_take(MutexState& state, DWORD thread)
{
    if (state.owner == thread) {
        ++state.count;
        return WAIT_OBJECT_0;
    }
    if (state.owner != 0) return std::nullopt;
    bool abandoned = std::exchange(state.abandoned, false);
    if (state.ownership) {
        if (!state.ownership->try_lock_exclusive()) return std::nullopt;
        abandoned = abandoned || state.ownership->read_text() == kHeldNote;
        state.ownership->write_text(kHeldNote);
    }
    state.owner = thread;
    state.count = 1;
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

// With state.guard held: the owner lets go completely. An abandoning owner leaves its
// note in the file for the next one.
void let_go(MutexState& state, bool abandoning)
{
    state.owner = 0;
    state.count = 0;
    state.abandoned = abandoning;
    if (state.ownership) {
        if (!abandoning) state.ownership->write_text("");
        state.ownership->unlock();
    }
    state.released.notify_all();
}

void abandon_owned_by(DWORD threadId)
{
    std::vector<std::shared_ptr<MutexState>> states;
    {
        Registry& all = registry();
        std::lock_guard held(all.guard);
        for (const auto& weak : all.all)
            if (auto state = weak.lock()) states.push_back(std::move(state));
    }
    for (const auto& state : states) {
        std::lock_guard held(state->guard);
        if (state->owner == threadId) let_go(*state, true);
    }
}

std::optional<DWORD> MutexObject::wait_by_itself(DWORD milliseconds)
{
    DWORD thread = GetCurrentThreadId();
    auto deadline = simhost::kernel::deadline_after(milliseconds);
    std::unique_lock held(state->guard);
    if (auto result = try_take(*state, thread)) return result;
    if (deadline && simhost::clock::now() >= *deadline) return WAIT_TIMEOUT;
    simhost::clock_state::TimedWaiter waiter(deadline.has_value());
    for (;;) {
        // A release in this process wakes the wait at once; one in another process is
        // seen at the next look.
        state->released.wait_for(held, kMachinePollInterval);
        if (auto result = try_take(*state, thread)) return result;
        if (deadline && simhost::clock::now() >= *deadline) return WAIT_TIMEOUT;
    }
}

// The state of the machine-wide mutex `name`, shared with the process's other handles
// to it; nullopt with the last error set when its files cannot be had.
std::shared_ptr<MutexState> named_state(const std::string& name, bool& existed)
{
    Registry& all = registry();
    std::lock_guard held(all.guard);
    if (auto found = all.named[name].lock()) {
        existed = true;
        return found;
    }
    auto machine = simhost::machine::directory();
    if (!machine) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    auto folder = *machine / "kernel_objects" / "mutex";
    auto state = std::make_shared<MutexState>();
    std::string file = simhost::file_name_for(name);
    state->ownership = simhost::LockFile::open(folder / (file + ".owner"));
    state->presence = simhost::LockFile::open(folder / (file + ".open"));
    if (!state->ownership || !state->presence) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    // Nobody else has it open when an exclusive lock can be had for a moment.
    existed = !state->presence->try_lock_exclusive();
    state->presence->unlock();
    state->presence->try_lock_shared();
    all.named[name] = state;
    return state;
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    if (auto fault = simhost::faults::take("CreateMutexA")) {
        SetLastError(fault->error);
        return nullptr;
    }
    bool existed = false;
    std::shared_ptr<MutexState> state;
    if (name == nullptr || *name == '\0') {
        state = std::make_shared<MutexState>();
    } else {
        std::string named(name);
        if (named.size() > MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        state = named_state(named, existed);
        if (!state) return nullptr;
    }
    remember(state);
    if (initialOwner && !existed) {
        std::lock_guard held(state->guard);
        // Another process may hold it though it did not show as open: then it is not ours.
        try_take(*state, GetCurrentThreadId());
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return simhost::kernel::insert_handle(std::make_shared<MutexObject>(std::move(state)));
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = simhost::kernel::find_handle_as<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    MutexState& state = *object->state;
    std::lock_guard held(state.guard);
    if (state.owner != GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--state.count == 0) let_go(state, false);
    return TRUE;
}

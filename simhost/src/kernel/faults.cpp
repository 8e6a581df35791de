#include "simhost/faults.h"

#include <atomic>
#include <map>
#include <mutex>

namespace simhost::faults {
namespace {

struct Pending {
    Fault fault;
    unsigned skip;
    unsigned times;
};

std::mutex g_mutex;
std::map<std::string, Pending, std::less<>> g_pending;
std::map<std::string, std::function<void()>, std::less<>> g_actions;
// Whether anything is pending at all: the calls ask on every use (a MAPI allocation
// among them), and almost always nothing is, so they need not take the lock.
std::atomic<bool> g_any{false};

void note_pending() { g_any.store(!g_pending.empty() || !g_actions.empty(), std::memory_order_release); }

}  // namespace

void inject(std::string call, Fault fault, unsigned skip, unsigned times)
{
    std::lock_guard guard(g_mutex);
    g_pending.insert_or_assign(std::move(call), Pending{fault, skip, times});
    note_pending();
}

void clear()
{
    std::lock_guard guard(g_mutex);
    g_pending.clear();
    g_actions.clear();
    note_pending();
}

std::optional<Fault> take(std::string_view call)
{
    if (!g_any.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard guard(g_mutex);
    auto found = g_pending.find(call);
    if (found == g_pending.end()) return std::nullopt;
    Pending& pending = found->second;
    if (pending.skip > 0) {
        --pending.skip;
        return std::nullopt;
    }
    Fault fault = pending.fault;
    if (--pending.times == 0) g_pending.erase(found);
    note_pending();
    return fault;
}

void before_call(std::string call, std::function<void()> action)
{
    std::lock_guard guard(g_mutex);
    g_actions.insert_or_assign(std::move(call), std::move(action));
    note_pending();
}

void run_before_call(std::string_view call)
{
    if (!g_any.load(std::memory_order_acquire)) return;
    std::function<void()> action;
    {
        std::lock_guard guard(g_mutex);
        auto found = g_actions.find(call);
        if (found == g_actions.end()) return;
        action = std::move(found->second);
        g_actions.erase(found);
        note_pending();
    }
    // Without the lock: the action may well make platform calls of its own.
    action();
}

}  // namespace simhost::faults

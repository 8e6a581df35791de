#include "simhost/faults.h"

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

}  // namespace

void inject(std::string call, Fault fault, unsigned skip, unsigned times)
{
    std::lock_guard guard(g_mutex);
    g_pending.insert_or_assign(std::move(call), Pending{fault, skip, times});
}

void clear()
{
    std::lock_guard guard(g_mutex);
    g_pending.clear();
}

std::optional<Fault> take(std::string_view call)
{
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
    return fault;
}

}  // namespace simhost::faults

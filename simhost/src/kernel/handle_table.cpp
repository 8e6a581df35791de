/*
 * Keeps the process's handles in a map from numeric value to shared object, under one mutex.
 * insert_handle hands out fresh values. find_handle returns shared ownership, so an object stays
 * alive for a caller even if another thread closes its handle. close_handle removes the table's
 * own reference.
 */
#include "kernel/handle_table.h"

#include <map>
#include <mutex>

namespace simhost::kernel {
namespace {

std::mutex g_mutex;
std::map<uintptr_t, std::shared_ptr<KernelObject>> g_handles;
// Values run 0x1000, 0x1004, 0x1008 and on, so no handle is null.
uintptr_t g_nextValue = 0x1000;

}  // namespace

HANDLE insert_handle(std::shared_ptr<KernelObject> object)
{
    std::lock_guard guard(g_mutex);
    uintptr_t value = g_nextValue;
    g_nextValue += 4;
    g_handles.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> find_handle(HANDLE handle)
{
    std::lock_guard guard(g_mutex);
    auto found = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    // An unknown value yields null rather than throwing, so find_handle_as can pass it on to its
    // callers.
    return found == g_handles.end() ? nullptr : found->second;
}

bool close_handle(HANDLE handle)
{
    std::shared_ptr<KernelObject> released;  // destroyed after the table lock is dropped
    std::lock_guard guard(g_mutex);
    auto found = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    if (found == g_handles.end()) return false;
    released = std::move(found->second);
    g_handles.erase(found);
    return true;
}

}  // namespace simhost::kernel

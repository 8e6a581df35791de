#include <memory>
#include <mutex>

#include "simhost/kernel.h"

// The section's storage is the caller's C struct, so the mutex lives behind its pointer
// from Initialize to Delete.

namespace {
std::recursive_mutex& mutex_of(LPCRITICAL_SECTION section)
{
    return *static_cast<std::recursive_mutex*>(section->impl);
}
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    section->impl = std::make_unique<std::recursive_mutex>().release();
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    mutex_of(section).lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    mutex_of(section).unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    std::unique_ptr<std::recursive_mutex>(static_cast<std::recursive_mutex*>(section->impl)).reset();
    section->impl = nullptr;
}

/*
 * Keeps one optional callback per thread in thread-local storage; before_blocking runs the calling
 * thread's callback when one is set and otherwise does nothing.
 */
#include "kernel/blocking.h"

#include <utility>

namespace simhost::kernel {
namespace {

std::function<void()>& thread_work()
{
    thread_local std::function<void()> work;
    return work;
}

}  // namespace

void before_blocking_run(std::function<void()> work)
{
    thread_work() = std::move(work);
}

void before_blocking()
{
    if (thread_work()) thread_work()();
}

}  // namespace simhost::kernel

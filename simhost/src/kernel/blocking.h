// What a thread does before a call of its blocks (a wait for an object that is not yet
// signalled, a sleep): a program that draws windows on that thread shows them as its
// handler left them, since nothing is drawn while the thread waits.
#pragma once

#include <functional>

namespace simhost::kernel {

// Sets what the calling thread runs before each of its blocking calls; nullptr for nothing.
void before_blocking_run(std::function<void()> work);

// Runs what the calling thread set, if anything.
void before_blocking();

}  // namespace simhost::kernel

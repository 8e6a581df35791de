// The live-object count behind simhost::mapi::live_objects().
#include <atomic>

#include "mapi/object_base.h"

namespace {
// Each ObjectBase constructor increments it and each destructor decrements it. It is atomic so
// creation and release on different threads keep the count exact.
std::atomic<std::size_t> live_count{0};
}

void simhost::mapi::detail::object_created() { ++live_count; }
void simhost::mapi::detail::object_destroyed() { --live_count; }
std::size_t simhost::mapi::live_objects() { return live_count; }

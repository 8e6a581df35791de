// MAPI buffers: chains freed whole, failures injected by count, stray frees caught.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/faults.h"
#include "simhost/mapi_memory.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

using MapiMemory = simhost::testing::MapiLeakCheck;

// Three allocations make one buffer here: `more` is chained to `buffer`, and `further` is chained
// to `more`, which attaches it to the same root. So live_buffers() reads 1 before the free and 0
// after it, and the freed `more` is then refused as a parent.
TEST_F(MapiMemory, FreeingABufferFreesEverythingChainedToIt)
{
    LPVOID buffer = nullptr;
    ASSERT_EQ(MAPIAllocateBuffer(16, &buffer), S_OK);
    LPVOID more = nullptr;
    ASSERT_EQ(MAPIAllocateMore(32, buffer, &more), S_OK);
    // A block chained to a chained block belongs to the same buffer.
    LPVOID further = nullptr;
    // A zero-sized chained block is still given an address of its own, distinct from the block it
    // was chained to.
    ASSERT_EQ(MAPIAllocateMore(0, more, &further), S_OK);
    EXPECT_NE(further, more);
    // live_buffers() counts root buffers only: the two chained blocks add nothing to the count of
    // 1.
    EXPECT_EQ(simhost::mapi::live_buffers(), 1u);

    EXPECT_EQ(MAPIFreeBuffer(buffer), 0u);
    EXPECT_EQ(simhost::mapi::live_buffers(), 0u);
    // The chained blocks went with their buffer: nothing can be chained to them any more.
    LPVOID late = reinterpret_cast<LPVOID>(1);
    EXPECT_EQ(MAPIAllocateMore(8, more, &late), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(late, nullptr);
}

// Freeing nullptr is a no-op that returns 0, but nullptr as a parent is refused, and the refusal
// still clears the output pointer.
TEST_F(MapiMemory, NullIsAcceptedByFreeAndRefusedAsParent)
{
    EXPECT_EQ(MAPIFreeBuffer(nullptr), 0u);
    LPVOID more = reinterpret_cast<LPVOID>(1);
    EXPECT_EQ(MAPIAllocateMore(8, nullptr, &more), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(more, nullptr);
}

// A size of 0 still yields a real, distinct buffer that counts as live, so both must be freed
// before the test ends.
TEST_F(MapiMemory, ZeroSizedBuffersAreDistinct)
{
    LPVOID first = nullptr;
    LPVOID second = nullptr;
    ASSERT_EQ(MAPIAllocateBuffer(0, &first), S_OK);
    ASSERT_EQ(MAPIAllocateBuffer(0, &second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(simhost::mapi::live_buffers(), 2u);
    MAPIFreeBuffer(first);
    MAPIFreeBuffer(second);
}

TEST_F(MapiMemory, InjectedFailureHitsTheNthAllocationOnly)
{
    // With a count of 2, the first two MAPIAllocateBuffer calls succeed, the third fails and the
    // fourth succeeds again; only that one call is hit.
    simhost::faults::inject("MAPIAllocateBuffer", {}, 2);
    std::vector<LPVOID> buffers(4);
    EXPECT_EQ(MAPIAllocateBuffer(4, &buffers[0]), S_OK);
    EXPECT_EQ(MAPIAllocateBuffer(4, &buffers[1]), S_OK);
    buffers[2] = reinterpret_cast<LPVOID>(1);
    EXPECT_EQ(MAPIAllocateBuffer(4, &buffers[2]), MAPI_E_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(buffers[2], nullptr);
    EXPECT_EQ(MAPIAllocateBuffer(4, &buffers[3]), S_OK);
    // Three are live because the failed call registered nothing.
    EXPECT_EQ(simhost::mapi::live_buffers(), 3u);

    // Without a count, the next MAPIAllocateMore call fails; it is the only call made here.
    simhost::faults::inject("MAPIAllocateMore");
    LPVOID more = reinterpret_cast<LPVOID>(1);
    EXPECT_EQ(MAPIAllocateMore(4, buffers[0], &more), MAPI_E_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(more, nullptr);
    // buffers[2] is nullptr after its failure, which MAPIFreeBuffer accepts, so all four can be
    // freed in one loop.
    for (LPVOID buffer : buffers) MAPIFreeBuffer(buffer);
}

// Four threads each run 500 allocate, chain and free rounds at once; a final count of 0 shows that
// concurrent registrations and removals are not lost. A failed allocation skips its round. The
// MAPIAllocateMore result is ignored because freeing the root releases any chained block.
TEST_F(MapiMemory, ConcurrentAllocationsKeepTheCountRight)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                LPVOID buffer = nullptr;
                LPVOID more = nullptr;
                if (MAPIAllocateBuffer(24, &buffer) != S_OK) continue;
                MAPIAllocateMore(8, buffer, &more);
                MAPIFreeBuffer(buffer);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(simhost::mapi::live_buffers(), 0u);
}

using MapiMemoryDeathTest = MapiMemory;

TEST_F(MapiMemoryDeathTest, FreeingAStrayPointerStopsTheProcess)
{
    // The threadsafe style re-runs the test binary for each death check, so the child does not
    // inherit the threads of a forked parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A double free aborts the process with a message matching "not a live MAPI buffer".
    EXPECT_DEATH(
        {
            LPVOID buffer = nullptr;
            MAPIAllocateBuffer(8, &buffer);
            MAPIFreeBuffer(buffer);
            MAPIFreeBuffer(buffer);
        },
        "not a live MAPI buffer");
    // Freeing a chained block directly, rather than its root, aborts with a message that names
    // MAPIAllocateMore.
    EXPECT_DEATH(
        {
            LPVOID buffer = nullptr;
            LPVOID more = nullptr;
            MAPIAllocateBuffer(8, &buffer);
            MAPIAllocateMore(8, buffer, &more);
            MAPIFreeBuffer(more);
        },
        "chained with MAPIAllocateMore");
}

}  // namespace

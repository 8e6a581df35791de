// MAPI buffers. Every live buffer and chained block is recorded, so a chain can be freed
// whole, a stray pointer is caught instead of corrupting memory, and tests can count
// what is left and how much was held at once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "simhost/faults.h"
#include "simhost/mapi_memory.h"

namespace {

// Fresh memory is filled with this byte so code that forgets to initialise a buffer
// shows it, as it would on the platform's heap.
constexpr unsigned char kFreshFill = 0xA5;

struct Block {
    std::unique_ptr<std::byte[]> storage;
    std::size_t size = 0;
    void* root = nullptr;          // the buffer this block is chained to; null for a buffer
    std::vector<void*> chained;    // blocks chained to this buffer
};

class Heap {
public:
    SCODE allocate(ULONG size, void* root, LPVOID* result)
    {
        std::unique_ptr<std::byte[]> storage;
        try {
            // At least one byte, so every buffer has an address of its own.
            storage = std::make_unique_for_overwrite<std::byte[]>(size == 0 ? 1 : size);
        } catch (const std::bad_alloc&) {
            return MAPI_E_NOT_ENOUGH_MEMORY;
        }
        std::memset(storage.get(), kFreshFill, size);
        void* address = storage.get();
        std::size_t held = size == 0 ? 1 : size;

        std::lock_guard lock(mutex_);
        if (root != nullptr) {
            auto parent = blocks_.find(root);
            if (parent == blocks_.end()) return MAPI_E_INVALID_PARAMETER;
            if (parent->second.root != nullptr) {
                root = parent->second.root;
                parent = blocks_.find(root);
            }
            parent->second.chained.push_back(address);
        } else {
            ++buffers_;
        }
        blocks_.emplace(address, Block{std::move(storage), held, root, {}});
        bytes_ += held;
        peak_bytes_ = std::max(peak_bytes_, bytes_);
        *result = address;
        return S_OK;
    }

    void free(void* buffer)
    {
        std::lock_guard lock(mutex_);
        auto found = blocks_.find(buffer);
        if (found == blocks_.end() || found->second.root != nullptr) {
            std::fprintf(stderr, "simhost: MAPIFreeBuffer(%p): %s\n", buffer,
                         found == blocks_.end() ? "not a live MAPI buffer"
                                                : "a block chained with MAPIAllocateMore, not a buffer");
            std::abort();
        }
        for (void* block : found->second.chained) {
            auto chained = blocks_.find(block);
            bytes_ -= chained->second.size;
            blocks_.erase(chained);
        }
        bytes_ -= found->second.size;
        blocks_.erase(found);
        --buffers_;
    }

    std::size_t buffers()
    {
        std::lock_guard lock(mutex_);
        return buffers_;
    }

    std::size_t peak_bytes()
    {
        std::lock_guard lock(mutex_);
        return peak_bytes_;
    }

    void reset_peak_bytes()
    {
        std::lock_guard lock(mutex_);
        peak_bytes_ = bytes_;
    }

private:
    std::mutex mutex_;
    // The record's entries come from a pool of their own (under mutex_), so that a buffer
    // costs one allocation of the process heap, its own, and not a second for its entry.
    // The buffers themselves stay on the process heap, where a checked build sees their misuse.
    std::pmr::unsynchronized_pool_resource entries_;
    std::pmr::unordered_map<void*, Block> blocks_{&entries_};
    std::size_t buffers_ = 0;
    std::size_t bytes_ = 0;       // held by live buffers and their chained blocks
    std::size_t peak_bytes_ = 0;  // the most bytes_ has been since the last reset
};

Heap& heap()
{
    static Heap instance;
    return instance;
}

}  // namespace

SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer)
{
    if (lppBuffer == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppBuffer = nullptr;
    if (simhost::faults::take("MAPIAllocateBuffer")) return MAPI_E_NOT_ENOUGH_MEMORY;
    return heap().allocate(cbSize, nullptr, lppBuffer);
}

SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer)
{
    if (lppBuffer == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppBuffer = nullptr;
    if (lpObject == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (simhost::faults::take("MAPIAllocateMore")) return MAPI_E_NOT_ENOUGH_MEMORY;
    return heap().allocate(cbSize, lpObject, lppBuffer);
}

ULONG MAPIFreeBuffer(LPVOID lpBuffer)
{
    if (lpBuffer != nullptr) heap().free(lpBuffer);
    return 0;
}

std::size_t simhost::mapi::live_buffers() { return heap().buffers(); }

std::size_t simhost::mapi::peak_bytes() { return heap().peak_bytes(); }

void simhost::mapi::reset_peak_bytes() { heap().reset_peak_bytes(); }

// A table of handles for objects that are not kernel objects (registry keys, event
// sources): values are never reused, so a closed handle stays invalid for good.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace simhost {

template <typename Object>
class HandleRegistry {
public:
    // `first` keeps each kind of handle in a range of its own, so that one kind passed
    // where another is expected is never found.
    explicit HandleRegistry(uintptr_t first) : next_(first) {}

    uintptr_t insert(Object object)
    {
        std::lock_guard guard(mutex_);
        uintptr_t handle = next_;
        next_ += 4;
        objects_.emplace(handle, std::move(object));
        return handle;
    }
    std::optional<Object> find(uintptr_t handle) const
    {
        std::lock_guard guard(mutex_);
        auto found = objects_.find(handle);
        if (found == objects_.end()) return std::nullopt;
        return found->second;
    }
    bool erase(uintptr_t handle)
    {
        std::lock_guard guard(mutex_);
        return objects_.erase(handle) == 1;
    }

private:
    mutable std::mutex mutex_;
    uintptr_t next_;
    std::map<uintptr_t, Object> objects_;
};

}  // namespace simhost

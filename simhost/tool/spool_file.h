// A private temporary file that data too large to keep in memory passes through: written
// from its start, then read back from its start. It is removed as soon as it is made, so
// that it goes with the process however it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace simhost::tool {

class SpoolFile {
public:
    // `owner` names what the data comes from in the ToolError "OWNER: cannot be read (...)"
    // that a temporary file that cannot be made, written or read gives.
    explicit SpoolFile(std::string owner);
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    ~SpoolFile();

    template <typename Value>
        requires std::is_trivially_copyable_v<Value>
    void put(const Value& value)
    {
        if (buffer_.size() - used_ < sizeof value) flush();
        std::memcpy(buffer_.data() + used_, &value, sizeof value);
        used_ += sizeof value;
    }
    void put_text(std::string_view text);

    // Ends the writing: what follows reads from the start.
    void rewind();

    // The next value; false at the end of what was written.
    template <typename Value>
        requires std::is_trivially_copyable_v<Value>
    bool get(Value& value)
    {
        if (filled_ - used_ < sizeof value) return get_bytes(&value, sizeof value);
        std::memcpy(&value, buffer_.data() + used_, sizeof value);
        used_ += sizeof value;
        return true;
    }
    void get_text(std::string& text);

private:
    void put_bytes(const void* bytes, std::size_t size);
    bool get_bytes(void* bytes, std::size_t size);
    void flush();
    [[noreturn]] void fail(std::string_view problem) const;

    std::string owner_;
    int descriptor_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;  // written into the buffer, or read from it
    std::size_t filled_ = 0;  // read into the buffer from the file
};

}  // namespace simhost::tool

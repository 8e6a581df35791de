#include "spool_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tool_command.h"

namespace simhost::tool {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

SpoolFile::SpoolFile(std::string owner) : owner_(std::move(owner)), buffer_(kBufferSize)
{
    std::error_code error;
    auto directory = std::filesystem::temp_directory_path(error);
    if (error) fail("no temporary directory");
    std::string name = (directory / "simhost-spool-XXXXXX").string();
    // mkstemp: a new file only this user may read, under a name no one else has taken; -1
    // and errno when none can be made.
    descriptor_ = mkstemp(name.data());
    if (descriptor_ < 0) fail("no temporary file");
    // unlink: the name goes at once; the open file stays until it is closed.
    unlink(name.c_str());
}

SpoolFile::~SpoolFile()
{
    close(descriptor_);
}

void SpoolFile::put_text(std::string_view text)
{
    put(static_cast<uint64_t>(text.size()));
    if (text.empty()) return;  // its data may be null, which memcpy must not be given
    if (buffer_.size() - used_ < text.size()) return put_bytes(text.data(), text.size());
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
}

void SpoolFile::put_bytes(const void* bytes, std::size_t size)
{
    const char* from = static_cast<const char*>(bytes);
    while (size > 0) {
        if (used_ == buffer_.size()) flush();
        std::size_t part = std::min(size, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, from, part);
        used_ += part;
        from += part;
        size -= part;
    }
}

void SpoolFile::flush()
{
    for (std::size_t written = 0; written < used_;) {
        // write: the bytes written (fewer when interrupted or short of room), or -1 and errno.
        ssize_t part = write(descriptor_, buffer_.data() + written, used_ - written);
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) fail("no room in the temporary directory");
        written += static_cast<std::size_t>(part);
    }
    used_ = 0;
}

void SpoolFile::rewind()
{
    flush();
    // lseek: the new offset, or -1 and errno.
    if (lseek(descriptor_, 0, SEEK_SET) < 0) fail("its temporary file cannot be read back");
    filled_ = 0;
}

void SpoolFile::get_text(std::string& text)
{
    uint64_t size = 0;
    if (!get(size)) fail("its temporary file ends early");
    text.resize(size);
    if (filled_ - used_ >= size) {
        std::memcpy(text.data(), buffer_.data() + used_, size);
        used_ += size;
    } else if (!get_bytes(text.data(), size)) {
        fail("its temporary file ends early");
    }
}

bool SpoolFile::get_bytes(void* bytes, std::size_t size)
{
    char* to = static_cast<char*>(bytes);
    std::size_t wanted = size;
    while (size > 0) {
        if (used_ == filled_) {
            // read: the bytes read, 0 at the end of the file, or -1 and errno.
            ssize_t part = read(descriptor_, buffer_.data(), buffer_.size());
            if (part < 0 && errno == EINTR) continue;
            if (part < 0) fail("its temporary file cannot be read back");
            if (part == 0) {
                if (size == wanted) return false;
                fail("its temporary file ends early");
            }
            used_ = 0;
            filled_ = static_cast<std::size_t>(part);
        }
        std::size_t part = std::min(size, filled_ - used_);
        std::memcpy(to, buffer_.data() + used_, part);
        used_ += part;
        to += part;
        size -= part;
    }
    return true;
}

void SpoolFile::fail(std::string_view problem) const
{
    throw ToolError(owner_ + ": cannot be read (" + std::string(problem) + ")");
}

}  // namespace simhost::tool

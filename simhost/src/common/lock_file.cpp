/*
 * Wraps a descriptor that simhost's processes lock with flock, plus a short note kept in the
 * locked file, and maps arbitrary names to safe file names. LockFile is move-only and closes its
 * descriptor when destroyed. Every lock call goes through flock_retrying, so a signal never ends a
 * wait early. read_text and write_text use positional I/O, so they ignore the descriptor's file
 * position. file_name_for escapes a name byte by byte and, past 200 characters, replaces the tail
 * with a hash of the whole name.
 */
#include "common/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace simhost {
namespace {

// A long name becomes 183 escaped characters plus "~" and 16 hex digits: exactly 200.
constexpr std::size_t kLongestFileName = 200;

bool flock_retrying(int descriptor, int operation)
{
    for (;;) {
        if (flock(descriptor, operation) == 0) return true;
        // Any other error returns false. With LOCK_NB that includes the lock being held elsewhere.
        if (errno != EINTR) return false;
    }
}

// The 64-bit FNV-1a hash.
uint64_t fnv1a(std::string_view text)
{
    uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    return hash;
}

}  // namespace

std::optional<LockFile> LockFile::open(const std::filesystem::path& file)
{
    std::error_code error;
    // The error is ignored: if the directories cannot be made, the open below fails and gives
    // nullopt.
    std::filesystem::create_directories(file.parent_path(), error);
    // O_CLOEXEC keeps spawned programs from inheriting the descriptor. A flock lock belongs to the
    // open file, so an inherited copy would keep it held after this process exits.
    int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) return std::nullopt;
    return LockFile(descriptor);
}

std::optional<LockFile> LockFile::open_directory(const std::filesystem::path& directory)
{
    int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    return LockFile(descriptor);
}

// The source is left at -1, so its destructor closes nothing.
LockFile::LockFile(LockFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

LockFile::~LockFile()
{
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool LockFile::try_lock_exclusive()
{
    return flock_retrying(descriptor_, LOCK_EX | LOCK_NB);
}

bool LockFile::try_lock_shared()
{
    return flock_retrying(descriptor_, LOCK_SH | LOCK_NB);
}

void LockFile::lock_exclusive()
{
    // The result is dropped, so a non-EINTR failure returns without the lock.
    flock_retrying(descriptor_, LOCK_EX);
}

void LockFile::unlock()
{
    flock_retrying(descriptor_, LOCK_UN);
}

std::string LockFile::read_text() const
{
    std::string text;
    char buffer[256];
    // Reads from offset 0 until end of file or the first error, keeping what was read so far.
    for (off_t offset = 0;;) {
        ssize_t got = ::pread(descriptor_, buffer, sizeof buffer, offset);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return text;
}

void LockFile::write_text(std::string_view text)
{
    // Truncating first means a shorter note leaves no tail of a longer earlier one. A failed
    // truncate or write stops without a report, possibly leaving partial text.
    if (::ftruncate(descriptor_, 0) != 0) return;
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t put = ::pwrite(descriptor_, text.data() + written, text.size() - written, static_cast<off_t>(written));
        if (put <= 0) return;
        written += static_cast<std::size_t>(put);
    }
}

std::string file_name_for(std::string_view name)
{
    // "." and ".." would name directories, and an empty name no file: a "%" that starts no
    // escape goes before them.
    std::string escaped = name.empty() || name == "." || name == ".." ? "%" : "";
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_') {
            escaped += static_cast<char>(c);
        } else {
            char hex[4];
            // A space becomes "%20" and '%' itself becomes "%25", so the lone leading '%' for "",
            // "." and ".." cannot come from any other name.
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    if (escaped.size() <= kLongestFileName) return escaped;
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(fnv1a(name)));
    // The hash is of the original name, so two long names sharing the first 183 escaped characters
    // still differ.
    return escaped.substr(0, kLongestFileName - 17) + hash;
}

}  // namespace simhost

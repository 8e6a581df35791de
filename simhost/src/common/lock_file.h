// A file locked with flock, the way simhost's processes on one machine keep out of each
// other's way: the lock goes with the open file, and a process that dies drops it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace simhost {

class LockFile {
public:
    // Opens (creating it and its directories when needed) the file; nullopt when that fails.
    static std::optional<LockFile> open(const std::filesystem::path& file);
    // Opens an existing directory for locking; nullopt when it cannot be opened. Only the
    // lock calls apply to it.
    static std::optional<LockFile> open_directory(const std::filesystem::path& directory);

    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

    // Takes the lock without blocking; false when another open file holds it (or, for
    // exclusive, any shared lock).
    bool try_lock_exclusive();
    bool try_lock_shared();
    // Blocks until the exclusive lock is had.
    void lock_exclusive();
    void unlock();

    // The file's text, for a holder to leave a note for the next one.
    std::string read_text() const;
    void write_text(std::string_view text);

private:
    explicit LockFile(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

// A file name made of `name` that any file system takes: characters other than letters,
// digits, '.', '-' and '_' are written as %XX; a long result is cut and ends in a hash
// of the whole name, so different names keep different files.
std::string file_name_for(std::string_view name);

}  // namespace simhost

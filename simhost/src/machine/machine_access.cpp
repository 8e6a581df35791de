/*
 * Examines, with stat, the machine directory, its drive_c, and the database together with its -wal
 * and -shm files. machine_trust_problem stops at the first of these paths that is owned by someone
 * other than the user or writable by group or others. machine_access_warning instead collects
 * every secret-keeping path that has any group or other bit set, with a chmod for each. A path
 * that does not exist is skipped by both.
 */
#include "machine/machine_access.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "machine/database.h"

namespace simhost::machine {
namespace {

// Any permission bit for group or others.
constexpr mode_t kOtherUsers = 0077;
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

struct MachinePath {
    std::string role;
    std::filesystem::path path;
    // Drive C: holds programs, which others may read; the rest holds mail and passwords.
    bool keepsSecrets = true;
};

std::vector<MachinePath> guarded_paths(const std::filesystem::path& machineDirectory)
{
    auto database = database_file(machineDirectory);
    // Paths are checked in this order, so the first listed path that fails is the one reported.
    // drive_c alone is marked as keeping no secrets, which leaves it out of the warning.
    return {{"the machine directory", machineDirectory},
            {"drive C: of the machine", machineDirectory / "drive_c", false},
            {"the machine database", database},
            {"the machine database's log", database.string() + "-wal"},
            {"the machine database's shared memory", database.string() + "-shm"}};
}

std::string octal_mode(mode_t mode)
{
    char text[8];
    // Keeps the permission and special bits and prints them as four octal digits, e.g. "0644".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::optional<std::string> machine_trust_problem(const std::filesystem::path& machineDirectory, uid_t user)
{
    constexpr char kWhy[] = ": they could change what the machine runs and keeps, so it is not used; ";
    for (const MachinePath& guarded : guarded_paths(machineDirectory)) {
        struct stat status{};
        // stat follows links, so the target is what gets judged. A missing path is skipped.
        if (stat(guarded.path.c_str(), &status) != 0) continue;
        std::string named = guarded.role + " " + guarded.path.string();
        // Ownership is tested first, so a path owned by another user is reported for that even if
        // it is also writable by others.
        if (status.st_uid != user)
            return named + " belongs to another user (uid " + std::to_string(status.st_uid) + ")" + kWhy +
                   "make the machine in a directory of your own";
        if ((status.st_mode & kWritableByOthers) != 0)
            return named + " is writable by other users (mode " + octal_mode(status.st_mode) + ")" + kWhy +
                   "chmod go-w " + guarded.path.string() + " if nobody else has changed it";
    }
    return std::nullopt;
}

std::optional<std::string> machine_access_warning(const std::filesystem::path& machineDirectory)
{
    std::string open;
    std::string fix;
    for (const MachinePath& guarded : guarded_paths(machineDirectory)) {
        struct stat status{};
        if (!guarded.keepsSecrets || stat(guarded.path.c_str(), &status) != 0 || (status.st_mode & kOtherUsers) == 0)
            continue;
        bool isDirectory = S_ISDIR(status.st_mode);
        if (!open.empty()) open += ", ";
        open += guarded.path.string() + " (mode " + octal_mode(status.st_mode) + ")";
        // Directories get 700, since they need the search bit; files get 600.
        fix += std::string(fix.empty() ? "" : "; ") + "chmod " + (isDirectory ? "700 " : "600 ") + guarded.path.string();
    }
    if (open.empty()) return std::nullopt;
    return "other users can reach " + open + "; " + fix + " keeps the machine to you";
}

}  // namespace simhost::machine

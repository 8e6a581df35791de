/*
 * Walks the machine's folders in platform form for the file dialog. Drives come from folders named
 * drive_ plus a letter in the machine directory. Each path is turned into a native path by
 * machine::to_native_path before the file system is asked. Listing, joining and going up work on
 * backslash paths, and folder_form brings any path back to the form the dialog shows.
 */
#include "display/machine_folders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "machine/machine_directory.h"
#include "machine/paths.h"

namespace simhost::display {
namespace {

namespace fs = std::filesystem;

bool before_without_case(const std::string& a, const std::string& b)
{
    return std::ranges::lexicographical_compare(a, b, [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

bool is_root(const std::string& folder)
{
    // A root is exactly three characters, a drive part and a backslash, as in "C:\".
    return folder.size() == 3 && machine::has_drive(folder) && folder[2] == '\\';
}

}  // namespace

std::vector<std::string> machine_drives()
{
    std::vector<std::string> drives;
    auto machineDirectory = machine::directory();
    if (!machineDirectory) return drives;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(*machineDirectory, error)) {
        const std::string name = entry.path().filename().string();
        // Only a folder whose name is drive_ plus one letter counts, seven characters in all;
        // drive_d gives "D:\".
        if (entry.is_directory() && name.size() == 7 && name.starts_with("drive_") &&
            std::isalpha(static_cast<unsigned char>(name[6])))
            drives.push_back(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[6])))) + ":\\");
    }
    std::ranges::sort(drives);
    return drives;
}

std::optional<FolderEntries> list_folder(const std::string& folder)
{
    auto native = machine::to_native_path(folder);
    std::error_code error;
    // A path with no native form, or one that is no folder, gives nullopt rather than an empty
    // listing.
    if (!native || !fs::is_directory(*native, error)) return std::nullopt;
    FolderEntries entries;
    for (const auto& entry : fs::directory_iterator(*native, error)) {
        (entry.is_directory(error) ? entries.folders : entries.files).push_back(entry.path().filename().string());
    }
    // Folders and files are sorted apart, each without regard to case, so "b" comes before "C".
    std::ranges::sort(entries.folders, before_without_case);
    std::ranges::sort(entries.files, before_without_case);
    return entries;
}

bool is_folder(const std::string& path)
{
    auto native = machine::to_native_path(path);
    std::error_code error;
    return native && fs::is_directory(*native, error);
}

std::string join_path(const std::string& folder, const std::string& name)
{
    return folder.ends_with('\\') ? folder + name : folder + "\\" + name;
}

std::string parent_folder(const std::string& folder)
{
    // Going up from a root stays there, so the dialog cannot climb above a drive.
    if (is_root(folder)) return folder;
    const std::size_t cut = folder.find_last_of('\\');
    if (cut == std::string::npos) return folder;
    // cut + 1 keeps the backslash: "C:\data" gives "C:\", which folder_form keeps as a root, and
    // "C:\data\x" gives "C:\data\", whose trailing backslash folder_form drops.
    return folder_form(folder.substr(0, cut + 1));
}

std::string folder_form(const std::string& folder)
{
    // "C:" alone names the drive's current folder on the platform; the dialog means its root.
    const bool driveOnly = folder.size() == 2 && machine::has_drive(folder);
    std::string shown = driveOnly ? folder + "\\" : folder;
    // A path that maps to a native path is replaced by the platform form of that native path; one
    // that does not map is kept as given.
    if (auto native = machine::to_native_path(shown)) shown = machine::to_platform_path(*native);
    while (shown.size() > 1 && shown.ends_with('\\') && !is_root(shown)) shown.pop_back();
    return shown;
}

}  // namespace simhost::display

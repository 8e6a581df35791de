/*
 * Builds the platform-form directory lists for SearchPathA and program lookup, and finds the first
 * regular file with a given name in them. Each candidate is joined in the platform's form,
 * translated with machine::to_native_path and checked on disk, so a FoundFile carries both forms.
 * A directory that could not be determined is an empty string, and search_file skips it.
 */
#include "kernel/file_search.h"

#include <cstdlib>
#include <system_error>

#include "kernel/program_path.h"
#include "machine/paths.h"

namespace simhost::kernel {
namespace {

std::string program_directory()
{
    auto native = program_native_path();
    // This is empty when the program's path is unknown.
    return native.empty() ? std::string() : machine::to_platform_path(native.parent_path());
}

std::string current_directory()
{
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    return error ? std::string() : machine::to_platform_path(current);
}

enum class PathEntries { all, absolute_only };

// PATH is the process's native PATH: directories separated by ':'.
void append_path_variable(std::vector<std::string>& directories, PathEntries which)
{
    // With no PATH set, nothing is added.
    const char* variable = std::getenv("PATH");
    if (variable == nullptr) return;
    std::string_view rest(variable);
    while (!rest.empty()) {
        auto end = rest.find(':');
        auto entry = rest.substr(0, end);
        // For example, PATH "/usr/bin::bin:/opt" adds "/usr/bin", "bin" and "/opt" for all, but
        // only "/usr/bin" and "/opt" for absolute_only. The empty entry is always dropped.
        bool wanted = !entry.empty() && (which == PathEntries::all || entry.front() == '/');
        if (wanted) directories.emplace_back(entry);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

std::vector<std::string> system_directories()
{
    return {std::string(machine::kSystemDirectory), std::string(machine::kWindowsDirectory) + "\\system",
            std::string(machine::kWindowsDirectory)};
}

std::string join(const std::string& directory, std::string_view name)
{
    // Native directories keep their own separator so the result reads naturally.
    char separator = machine::has_drive(directory) ? '\\' : '/';
    // A directory already ending in a separator gets none added: "C:\WINNT\" with NAME gives
    // "C:\WINNT\NAME", as does "C:\WINNT".
    if (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) separator = '\0';
    std::string joined = directory;
    if (separator != '\0') joined += separator;
    joined += name;
    return joined;
}

bool is_existing_file(const std::filesystem::path& file)
{
    std::error_code error;
    // The error_code overload never throws, so an unreadable path, a missing path or a directory
    // all count as no match.
    return std::filesystem::is_regular_file(file, error);
}

}  // namespace

std::vector<std::string> search_path_directories()
{
    std::vector<std::string> directories{program_directory()};
    for (auto& directory : system_directories()) directories.push_back(std::move(directory));
    directories.push_back(current_directory());
    append_path_variable(directories, PathEntries::all);
    return directories;
}

std::vector<std::string> program_search_directories()
{
    std::vector<std::string> directories{program_directory()};
    for (auto& directory : system_directories()) directories.push_back(std::move(directory));
    append_path_variable(directories, PathEntries::absolute_only);
    return directories;
}

std::optional<FoundFile> search_file(std::string_view name, std::span<const std::string> directories)
{
    if (name.empty()) return std::nullopt;
    // A name with a directory part ignores the list and is looked for only where it points.
    if (machine::has_directory_part(name)) {
        auto native = machine::to_native_path(name);
        if (!native || !is_existing_file(*native)) return std::nullopt;
        return FoundFile{machine::to_platform_path(*native), *native};
    }
    for (const auto& directory : directories) {
        if (directory.empty()) continue;
        auto candidate = join(directory, name);
        auto native = machine::to_native_path(candidate);
        // The first hit wins, so the list's order is the search order.
        if (native && is_existing_file(*native)) return FoundFile{std::move(candidate), *native};
    }
    return std::nullopt;
}

}  // namespace simhost::kernel

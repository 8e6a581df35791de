/*
 * SearchPathA looks for a file in the directories of a semicolon-separated path, or in the
 * process's search directories when the path is null. It first adds the default extension to a
 * name that has none. The found path is copied into the buffer, and filePart is pointed at its
 * file name there.
 */
#include <string>
#include <vector>

#include "kernel/file_search.h"
#include "kernel/out_string.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "simhost/paths.h"

namespace {

std::vector<std::string> split_search_path(std::string_view path)
{
    std::vector<std::string> directories;
    while (!path.empty()) {
        auto end = path.find(';');
        // Empty entries are dropped: a;;b gives a and b.
        if (auto entry = path.substr(0, end); !entry.empty()) directories.emplace_back(entry);
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return directories;
}

// The default extension applies only to a file name without one of its own.
std::string with_default_extension(std::string_view fileName, LPCSTR extension)
{
    std::string name(fileName);
    if (extension == nullptr || *extension == '\0') return name;
    auto nameStart = name.find_last_of("\\/:");
    // The dot is looked for only after the last \, / or :, so dir.d\file with .exe becomes
    // dir.d\file.exe.
    auto dot = name.find('.', nameStart == std::string::npos ? 0 : nameStart + 1);
    if (dot == std::string::npos) name += extension;
    return name;
}

}  // namespace

DWORD SearchPathA(LPCSTR path, LPCSTR fileName, LPCSTR extension, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (auto fault = simhost::faults::take("SearchPathA")) {
        SetLastError(fault->error);
        return 0;
    }
    if (fileName == nullptr || *fileName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto directories = path == nullptr ? simhost::kernel::search_path_directories() : split_search_path(path);
    auto found = simhost::kernel::search_file(with_default_extension(fileName, extension), directories);
    if (!found) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    DWORD result = simhost::kernel::copy_out_or_needed(found->platform_path, buffer, bufferLength);
    if (result < bufferLength && filePart != nullptr) {
        auto nameStart = found->platform_path.find_last_of("\\/");
        *filePart = buffer + (nameStart == std::string::npos ? 0 : nameStart + 1);
    }
    return result;
}

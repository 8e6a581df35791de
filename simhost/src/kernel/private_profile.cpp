/*
 * Implements private profile reads and writes on top of ProfileFile. A file name without a
 * directory part goes in the Windows directory and is turned into a native path. Writes check that
 * section, key and value stay within one line, then change the file through update_profile_file.
 * Reads load it through read_for_query and copy names, values or key=value lines into the caller's
 * buffer, cutting what does not fit. A null file name, which means the system file, is reported as
 * unsupported.
 */
#include "simhost/private_profile.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/unsupported_call.h"
#include "kernel/profile_file.h"
#include "machine/paths.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"

namespace {

using simhost::kernel::ProfileFile;
using simhost::kernel::ProfileFileError;

std::optional<std::filesystem::path> native_file(LPCSTR fileName)
{
    std::string path(fileName);
    // A bare name such as "app.ini" becomes the Windows directory followed by "\\app.ini".
    if (!simhost::machine::has_directory_part(path)) path = std::string(simhost::machine::kWindowsDirectory) + "\\" + path;
    return simhost::machine::to_native_path(path);
}

DWORD error_number(ProfileFileError error)
{
    switch (error) {
    case ProfileFileError::none: return ERROR_SUCCESS;
    case ProfileFileError::path_not_found: return ERROR_PATH_NOT_FOUND;
    // Every other ProfileFileError is given as ERROR_ACCESS_DENIED.
    default: return ERROR_ACCESS_DENIED;
    }
}

bool has_line_break(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Text that would change the file's lines instead of landing in one line of it.
bool fits_a_line(LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (section != nullptr) {
        std::string_view name(section);
        // A ']' would end the section header early.
        if (has_line_break(name) || name.find(']') != std::string_view::npos) return false;
    }
    if (key != nullptr) {
        std::string_view name(key);
        // A '=' would split the key, and a key starting with '[' or ';' after blanks would be read
        // back as a section header or a comment.
        if (has_line_break(name) || name.find('=') != std::string_view::npos) return false;
        auto first = name.find_first_not_of(" \t");
        if (first != std::string_view::npos && (name[first] == '[' || name[first] == ';')) return false;
    }
    if (value != nullptr) {
        std::string_view text(value);
        if (has_line_break(text) || text.find('[') != std::string_view::npos) return false;
    }
    return true;
}

DWORD copy_value(const std::string& value, LPSTR out, DWORD size)
{
    // Text that does not fit is cut without an error. The return is the number of characters
    // copied, without the NUL: "hello" in size 4 gives "hel" and returns 3.
    if (out == nullptr || size == 0) return 0;
    std::size_t copied = std::min<std::size_t>(value.size(), size - 1);
    value.copy(out, copied);
    out[copied] = '\0';
    return static_cast<DWORD>(copied);
}

// A list of strings, each with its NUL, and a second NUL at the end.
DWORD copy_list(const std::vector<std::string>& items, LPSTR out, DWORD size)
{
    if (out == nullptr || size == 0) return 0;
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    std::string list;
    for (const auto& item : items) list += item + '\0';
    // Example: {"a","bc"} makes "a\0bc\0", 5 characters, which fits when size is at least 6 and
    // returns 5. With size 4 only "a\0" is copied, two NULs follow, and 2 is returned.
    if (list.size() + 1 <= size) {
        list.copy(out, list.size());
        out[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    list.copy(out, size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

std::optional<ProfileFile> read_for_query(LPCSTR fileName, const char* call)
{
    if (fileName == nullptr) {
        simhost::report_unsupported(call, "the system initialization file (a null file name)");
        return std::nullopt;
    }
    auto file = native_file(fileName);
    if (!file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        // A file name that cannot be made native reads as an empty file, so queries give their
        // defaults.
        return ProfileFile{};
    }
    std::error_code ignored;
    // A missing file still goes on to be read, with the last error already set.
    if (!std::filesystem::is_regular_file(*file, ignored)) SetLastError(ERROR_FILE_NOT_FOUND);
    ProfileFileError error;
    return simhost::kernel::read_profile_file(*file, error);
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName)
{
    if (fileName == nullptr) {
        simhost::report_unsupported("WritePrivateProfileStringA", "the system initialization file (a null file name)");
        return FALSE;
    }
    if (auto fault = simhost::faults::take("WritePrivateProfileStringA")) {
        SetLastError(fault->error);
        return FALSE;
    }
    if (appName == nullptr && keyName == nullptr && string == nullptr) return TRUE;  // nothing is cached
    // A null section with a key or value to write has nowhere to go.
    if (appName == nullptr || !fits_a_line(appName, keyName, string)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto file = native_file(fileName);
    if (!file) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    ProfileFileError error = simhost::kernel::update_profile_file(*file, [&](ProfileFile& contents) {
        if (keyName == nullptr)
            contents.remove_section(appName);
        else if (string == nullptr)
            contents.remove_key(appName, keyName);
        else
            contents.set(appName, keyName, string);
    });
    if (error != ProfileFileError::none) {
        SetLastError(error_number(error));
        return FALSE;
    }
    return TRUE;
}

DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString, DWORD size,
                               LPCSTR fileName)
{
    auto contents = read_for_query(fileName, "GetPrivateProfileStringA");
    if (!contents) return 0;
    if (appName == nullptr) return copy_list(contents->section_names(), returnedString, size);
    if (keyName == nullptr) {
        std::vector<std::string> keys;
        for (auto& [key, value] : contents->entries(appName)) keys.push_back(key);
        return copy_list(keys, returnedString, size);
    }
    if (auto value = contents->value(appName, keyName)) return copy_value(*value, returnedString, size);
    // Trailing spaces of the default are dropped, so "abc  " gives "abc".
    std::string fallback = defaultValue != nullptr ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
    return copy_value(fallback, returnedString, size);
}

DWORD GetPrivateProfileSectionA(LPCSTR appName, LPSTR returnedString, DWORD size, LPCSTR fileName)
{
    auto contents = read_for_query(fileName, "GetPrivateProfileSectionA");
    if (!contents) return 0;
    std::vector<std::string> lines;
    // With a null section the list is empty, so the buffer gets a single NUL and 0 is returned.
    if (appName != nullptr)
        for (auto& [key, value] : contents->entries(appName)) lines.push_back(key + "=" + value);
    return copy_list(lines, returnedString, size);
}

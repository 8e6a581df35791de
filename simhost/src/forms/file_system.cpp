#include <filesystem>
#include <system_error>

#include "forms/control_names.h"
#include "machine/paths.h"
#include "simhost/forms_files.h"

// FileExists: TRUE only for an existing regular file; wildcards name none.
BOOL FileExists(const std::string& path)
{
    if (path.empty() || path.find_first_of("*?") != std::string::npos) return FALSE;
    auto native = simhost::machine::to_native_path(path);
    if (!native) return FALSE;
    std::error_code error;
    return std::filesystem::is_regular_file(*native, error) ? TRUE : FALSE;
}

// SameFile: the files themselves when both exist, else their full platform paths.
BOOL SameFile(const std::string& path, const std::string& otherPath)
{
    auto native = simhost::machine::to_native_path(path);
    auto otherNative = simhost::machine::to_native_path(otherPath);
    if (!native || !otherNative) return FALSE;
    std::error_code error;
    if (std::filesystem::exists(*native, error) && std::filesystem::exists(*otherNative, error))
        return std::filesystem::equivalent(*native, *otherNative, error) ? TRUE : FALSE;
    return simhost::forms::equal_ignoring_case(simhost::machine::to_platform_path(*native),
                                               simhost::machine::to_platform_path(*otherNative))
               ? TRUE
               : FALSE;
}

// CurDir: the process's current directory in the platform's form.
std::string CurDir()
{
    return simhost::machine::to_platform_path(std::filesystem::current_path());
}

// FullPath: the current directory in front of a relative path, so that the path names the
// same file wherever the program's later calls look for it.
std::string FullPath(const std::string& path)
{
    if (path.empty() || simhost::machine::has_drive(path) || path.front() == '\\' || path.front() == '/') return path;
    std::string directory = CurDir();
    const char separator = directory.starts_with('/') ? '/' : '\\';
    if (!directory.ends_with(separator)) directory += separator;
    return directory + path;
}

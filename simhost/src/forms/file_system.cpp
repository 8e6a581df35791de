#include <filesystem>
#include <system_error>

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

// CurDir: the process's current directory in the platform's form.
std::string CurDir()
{
    return simhost::machine::to_platform_path(std::filesystem::current_path());
}

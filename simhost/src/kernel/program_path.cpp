/*
 * Resolves /proc/self/exe to the running program's file and converts it to the platform's form. A
 * link that cannot be read gives an empty path in both forms.
 */
#include "kernel/program_path.h"

#include "machine/paths.h"

namespace simhost::kernel {

std::filesystem::path program_native_path()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::string program_platform_path()
{
    auto native = program_native_path();
    return native.empty() ? std::string() : machine::to_platform_path(native);
}

}  // namespace simhost::kernel

// Where the running program's file is, natively and in the platform's form.
#pragma once

#include <filesystem>
#include <string>

namespace simhost::kernel {

// The program file of this process (/proc/self/exe resolved).
std::filesystem::path program_native_path();
// The same path as GetModuleFileNameA gives it.
std::string program_platform_path();

}  // namespace simhost::kernel

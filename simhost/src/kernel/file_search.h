// The platform's file search over directories in the platform's form, shared by
// SearchPathA and the program lookup of CreateProcessA.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace simhost::kernel {

struct FoundFile {
    std::string platform_path;     // as the caller sees it: directory, separator, name as asked
    std::filesystem::path native;  // the file on disk
};

// The directories SearchPathA walks for a null path: the program's directory, the system
// directory, C:\WINNT\system, C:\WINNT, the current directory, then PATH.
std::vector<std::string> search_path_directories();
// The directories the bare program name of a command line is looked for in: the program's
// directory, the system directory, C:\WINNT\system, C:\WINNT, then the absolute entries of
// PATH. The current directory is left out, so that a program planted there cannot stand in
// for a system program; one named with a path (.\NAME) runs from there all the same.
std::vector<std::string> program_search_directories();

// The first regular file named `name` in `directories`, or where `name` says when it has
// a directory part.
std::optional<FoundFile> search_file(std::string_view name, std::span<const std::string> directories);

}  // namespace simhost::kernel

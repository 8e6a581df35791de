// The folders of the machine as a file dialog walks them: its drives as X:\ over the
// machine's drive mapping, and paths in the platform's form.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace simhost::display {

// The machine's drives ("C:\", "D:\" ...) in letter order; none without a machine.
std::vector<std::string> machine_drives();

struct FolderEntries {
    std::vector<std::string> folders;  // each in order without regard to case
    std::vector<std::string> files;
};
// What the folder holds, or nullopt when it is no folder.
std::optional<FolderEntries> list_folder(const std::string& folder);
bool is_folder(const std::string& path);

// "C:\data" and "x.csv" make "C:\data\x.csv"; a root keeps its one backslash.
std::string join_path(const std::string& folder, const std::string& name);
// The folder above, or the folder itself at a drive's root.
std::string parent_folder(const std::string& folder);
// The folder in the form the dialog shows: the names as they are on the disk, no trailing
// backslash except at a root.
std::string folder_form(const std::string& folder);

}  // namespace simhost::display

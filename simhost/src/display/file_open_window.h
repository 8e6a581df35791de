// The file-open dialog as a modal window: the machine's drives, the folders and files of
// the current folder that the chosen filter lets through, and a file name box.
#pragma once

#include <optional>
#include <string>

namespace simhost::display {

struct FileOpenRequest {
    std::string title;             // the dialog's caption ("Open" when empty)
    std::string filter;            // "description|pattern|..." (file_filter.h)
    std::string initialDirectory;  // a platform path; the current folder when empty or no folder
    std::string fileName;          // shown in the file name box at the start
};

// The file the person chose, as a platform path (X:\dir\file), or nullopt for Cancel.
// A typed name need not exist. Runs on the thread that owns the toolkit; only while drawing().
std::optional<std::string> choose_file_to_open(const FileOpenRequest& request);

}  // namespace simhost::display

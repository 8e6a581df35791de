// The filter of a file dialog as the program gives it: "description|pattern|..." pairs,
// a pattern being one or more wildcards separated by ';' ("*.csv", "*.txt;*.log").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace simhost::display {

struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// The pairs in order; an empty text or a trailing '|' adds none. A description without a
// pattern shows every file.
std::vector<FileFilter> parse_file_filter(std::string_view filter);

// Whether the file name matches one of the wildcards ('*' any run, '?' one character),
// without regard to case. "*.*" matches every name, with or without a dot, as the
// platform's dialogs do.
bool matches_any(const std::vector<std::string>& patterns, std::string_view name);

}  // namespace simhost::display

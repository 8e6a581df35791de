// A file opened to be read more than once from its start. One that cannot go back to its
// start (a pipe, a terminal) is first copied into a private temporary file, removed at once,
// so that the copy goes with the process however it ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>

namespace simhost::tool {

class RereadableFile {
public:
    // ToolError "FILE: cannot be read" when it cannot be opened or copied.
    explicit RereadableFile(const std::filesystem::path& file);

    std::istream& stream() { return in_; }
    // Whether the file has been written since it was opened (never for a copy).
    bool changed() const;

private:
    std::filesystem::path file_;
    std::optional<std::filesystem::file_time_type> written_;
    std::ifstream in_;
};

}  // namespace simhost::tool

#include "rereadable_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tool_command.h"

namespace simhost::tool {

RereadableFile::RereadableFile(const std::filesystem::path& file) : file_(file)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        written_ = std::filesystem::last_write_time(file, error);
        in_.open(file, std::ios::binary);
        if (!in_ || error) throw ToolError(file.string() + ": cannot be read");
        return;
    }
    std::ifstream source(file, std::ios::binary);
    if (!source) throw ToolError(file.string() + ": cannot be read");
    // mkstemp: a new file only this user may read, under a name no one else has taken.
    std::string copy = (std::filesystem::temp_directory_path() / "simhost-org-XXXXXX").string();
    int descriptor = mkstemp(copy.data());
    if (descriptor < 0) throw ToolError(file.string() + ": cannot be read (no temporary file for a copy)");
    close(descriptor);
    bool copied = static_cast<bool>(std::ofstream(copy, std::ios::binary | std::ios::trunc) << source.rdbuf());
    in_.open(copy, std::ios::binary);
    std::filesystem::remove(copy, error);
    // An empty source copies nothing, which the reader then reports as it would the file.
    if (!in_ || (!copied && source.bad())) throw ToolError(file.string() + ": cannot be read");
}

bool RereadableFile::changed() const
{
    if (!written_) return false;
    std::error_code error;
    auto written = std::filesystem::last_write_time(file_, error);
    return error || written != *written_;
}

}  // namespace simhost::tool

// The table of the program's open files under their numbers (1 to 511).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "forms/file_reader.h"

namespace simhost::forms {

// Which file an open file is, whatever path or link reached it: taken from the opened
// file itself, so a name that changes after the open cannot mislead a comparison.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct OpenFile {
    enum class Mode { Input, Output } mode = Mode::Input;
    FileIdentity identity;
    // Input: read as the lines are taken.
    std::optional<FileReader> input;
    // Output.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> output{nullptr, &std::fclose};
};

// The file open under the number in that mode, or null (also for a number out of range).
OpenFile* open_file(int fileNumber, OpenFile::Mode mode);

}  // namespace simhost::forms

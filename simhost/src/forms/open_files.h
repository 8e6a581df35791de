// The table of the program's open files under their numbers (1 to 511).
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace simhost::forms {

struct OpenFile {
    enum class Mode { Input, Output } mode = Mode::Input;
    std::filesystem::path native;
    // Input: the whole file, read at open, and how far the fields have been read.
    std::string content;
    std::size_t position = 0;
    // Output.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> output{nullptr, &std::fclose};
};

// The file open under the number in that mode, or null (also for a number out of range).
OpenFile* open_file(int fileNumber, OpenFile::Mode mode);

}  // namespace simhost::forms

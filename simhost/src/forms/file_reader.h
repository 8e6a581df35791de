// A file read from its start through a window of fixed size: however long the file is,
// reading it line by line holds no more of it than one window (and the line itself).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace simhost::forms {

class FileReader {
public:
    using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    // Reads the open file up to `length` bytes; a file that is shorter when read ends
    // where it ends.
    FileReader(Stream stream, uint64_t length);

    // The byte `ahead` places after the current one: -1 past the end and when the file
    // cannot be read (failed() tells which).
    int peek(uint64_t ahead = 0);
    void skip(uint64_t count) { position_ += count; }
    // Appends the bytes before the next CR or LF (or the end) and stops at it; false when
    // the file cannot be read.
    bool read_to_line_end(std::string& line);
    // Whether only CRs and LFs are left. Each byte is looked at once over a run of line
    // ends, however often this is asked while the run is being read.
    bool only_line_ends_left();
    bool failed() const { return failed_; }

private:
    bool load(uint64_t offset);

    Stream stream_;
    uint64_t length_ = 0;
    uint64_t position_ = 0;
    std::string window_;
    uint64_t windowStart_ = 0;
    // The run of line ends last found, from lineEndsFrom_ up to lineEndsTo_, and whether
    // the file ends there.
    uint64_t lineEndsFrom_ = 0;
    uint64_t lineEndsTo_ = 0;
    bool lineEndsEndFile_ = false;
    bool failed_ = false;
};

}  // namespace simhost::forms

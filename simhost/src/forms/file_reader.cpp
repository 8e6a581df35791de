/*
 * Reads a file through one window of up to 65536 bytes, loaded with pread at any offset. peek
 * loads the window that holds the wanted byte, and read_to_line_end copies text straight out of
 * that window. only_line_ends_left remembers the last run of CRs and LFs it scanned. Once a read
 * has failed, the failure stays set.
 */
#include "forms/file_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace simhost::forms {
namespace {

constexpr std::size_t kWindowSize = 65536;

bool is_line_end(int byte)
{
    return byte == '\r' || byte == '\n';
}

}  // namespace

FileReader::FileReader(Stream stream, uint64_t length) : stream_(std::move(stream)), length_(length) {}

// Reads the window that begins at the offset; a file found shorter than its length ends there.
bool FileReader::load(uint64_t offset)
{
    // The window never holds more than the bytes left before length_. At offset 100 of a 150-byte
    // file, the window is 50 bytes.
    auto wanted = static_cast<std::size_t>(std::min<uint64_t>(kWindowSize, length_ - offset));
    window_.resize(wanted);
    std::size_t filled = 0;
    while (filled < wanted) {
        ssize_t count = ::pread(fileno(stream_.get()), window_.data() + filled, wanted - filled,
                                static_cast<off_t>(offset + filled));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            failed_ = true;
            window_.clear();
            return false;
        }
        // The file ended before length_, so length_ shrinks to what was actually read and later
        // peeks stop there.
        if (count == 0) {
            length_ = offset + filled;
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    window_.resize(filled);
    windowStart_ = offset;
    return true;
}

int FileReader::peek(uint64_t ahead)
{
    uint64_t offset = position_ + ahead;
    if (failed_ || offset >= length_) return -1;
    if (offset < windowStart_ || offset >= windowStart_ + window_.size()) {
        // A load that found the file ending before this offset also gives -1.
        if (!load(offset) || offset >= length_) return -1;
    }
    return static_cast<unsigned char>(window_[offset - windowStart_]);
}

bool FileReader::read_to_line_end(std::string& line)
{
    for (int byte; (byte = peek()) >= 0 && !is_line_end(byte);) {
        // The rest of the window up to a line end goes in one piece.
        std::size_t from = position_ - windowStart_;
        std::size_t to = window_.find_first_of("\r\n", from);
        if (to == std::string::npos) to = window_.size();
        line.append(window_, from, to - from);
        position_ += to - from;
    }
    return !failed_;
}

bool FileReader::only_line_ends_left()
{
    // While the position is still inside the run found before, the answer is reused without
    // reading those bytes again. An empty run is always scanned anew.
    if (position_ >= lineEndsFrom_ && position_ <= lineEndsTo_ && lineEndsTo_ > lineEndsFrom_) return lineEndsEndFile_;
    lineEndsFrom_ = lineEndsTo_ = position_;
    int byte;
    while ((byte = peek(lineEndsTo_ - position_)) >= 0 && is_line_end(byte)) ++lineEndsTo_;
    // A -1 caused by a read error does not count as the end of the file.
    lineEndsEndFile_ = byte < 0 && !failed_;
    return lineEndsEndFile_;
}

}  // namespace simhost::forms

#include <string_view>

#include "forms/open_files.h"
#include "simhost/forms_files.h"

namespace {

bool is_line_end(char c)
{
    return c == '\r' || c == '\n';
}

bool only_line_ends_from(std::string_view text, std::size_t position)
{
    for (; position < text.size(); ++position) {
        if (!is_line_end(text[position])) return false;
    }
    return true;
}

}  // namespace

// EndOfFile: nothing but line ends left; TRUE too for a number not open for input.
BOOL EndOfFile(int fileNumber)
{
    using simhost::forms::OpenFile;
    const OpenFile* file = simhost::forms::open_file(fileNumber, OpenFile::Mode::Input);
    if (file == nullptr) return TRUE;
    return only_line_ends_from(file->content, file->position) ? TRUE : FALSE;
}

#include "forms/open_files.h"
#include "simhost/forms_files.h"

// LineInput: the rest of the line; errInputPastEndOfFile at the end.
int LineInput(int fileNumber, std::string& line)
{
    using simhost::forms::OpenFile;
    OpenFile* file = simhost::forms::open_file(fileNumber, OpenFile::Mode::Input);
    if (file == nullptr) return errBadFileNumber;
    const std::string& text = file->content;
    std::size_t& position = file->position;
    if (position >= text.size()) return errInputPastEndOfFile;
    std::size_t end = text.find_first_of("\r\n", position);
    if (end == std::string::npos) end = text.size();
    line = text.substr(position, end - position);
    position = end;
    // CR CR LF, what a second conversion to CR LF makes of CR LF, is one line end as well.
    if (text.compare(position, 3, "\r\r\n") == 0) {
        position += 3;
    } else {
        if (position < text.size() && text[position] == '\r') ++position;
        if (position < text.size() && text[position] == '\n') ++position;
    }
    return 0;
}

#include "forms/open_files.h"
#include "simhost/forms_files.h"

// LineInput: the rest of the line; errInputPastEndOfFile at the end, errDeviceIo when the
// file can no longer be read.
int LineInput(int fileNumber, std::string& line)
{
    using simhost::forms::OpenFile;
    OpenFile* file = simhost::forms::open_file(fileNumber, OpenFile::Mode::Input);
    if (file == nullptr) return errBadFileNumber;
    simhost::forms::FileReader& input = *file->input;
    if (input.peek() < 0) return input.failed() ? errDeviceIo : errInputPastEndOfFile;
    std::string read;
    if (!input.read_to_line_end(read)) return errDeviceIo;
    // CR CR LF, what a second conversion to CR LF makes of CR LF, is one line end as well.
    if (input.peek() == '\r' && input.peek(1) == '\r' && input.peek(2) == '\n') {
        input.skip(3);
    } else {
        if (input.peek() == '\r') input.skip(1);
        if (input.peek() == '\n') input.skip(1);
    }
    if (input.failed()) return errDeviceIo;
    line = std::move(read);
    return 0;
}

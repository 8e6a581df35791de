#include "forms/open_files.h"
#include "simhost/forms_files.h"

// EndOfFile: nothing but line ends left; TRUE too for a number not open for input. A file
// that can no longer be read has not ended: the next LineInput tells why.
BOOL EndOfFile(int fileNumber)
{
    using simhost::forms::OpenFile;
    OpenFile* file = simhost::forms::open_file(fileNumber, OpenFile::Mode::Input);
    if (file == nullptr) return TRUE;
    return file->input->only_line_ends_left() ? TRUE : FALSE;
}

#include <string_view>

#include "forms/open_files.h"
#include "simhost/forms_files.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_line_end(char c)
{
    return c == '\r' || c == '\n';
}

// Steps over the delimiter at the position: a comma, or one line end (CR LF, LF or CR).
void skip_delimiter(std::string_view text, std::size_t& position)
{
    if (position >= text.size()) return;
    if (text[position] == ',') {
        ++position;
    } else if (text[position] == '\r') {
        ++position;
        if (position < text.size() && text[position] == '\n') ++position;
    } else if (text[position] == '\n') {
        ++position;
    }
}

bool only_line_ends_from(std::string_view text, std::size_t position)
{
    for (; position < text.size(); ++position) {
        if (!is_line_end(text[position])) return false;
    }
    return true;
}

}  // namespace

// InputField: the next comma-separated field; errInputPastEndOfFile at the end.
int InputField(int fileNumber, std::string& field)
{
    using simhost::forms::OpenFile;
    OpenFile* file = simhost::forms::open_file(fileNumber, OpenFile::Mode::Input);
    if (file == nullptr) return errBadFileNumber;
    std::string_view text = file->content;
    std::size_t& position = file->position;
    if (only_line_ends_from(text, position)) return errInputPastEndOfFile;

    while (position < text.size() && is_blank(text[position])) ++position;
    std::string value;
    if (position < text.size() && text[position] == '"') {
        std::size_t closing = text.find('"', position + 1);
        std::size_t end = closing == std::string_view::npos ? text.size() : closing;
        value = text.substr(position + 1, end - position - 1);
        position = closing == std::string_view::npos ? text.size() : closing + 1;
        while (position < text.size() && text[position] != ',' && !is_line_end(text[position])) ++position;
    } else {
        std::size_t start = position;
        while (position < text.size() && text[position] != ',' && !is_line_end(text[position])) ++position;
        value = text.substr(start, position - start);
        while (!value.empty() && is_blank(value.back())) value.pop_back();
    }
    skip_delimiter(text, position);
    field = std::move(value);
    return 0;
}

// EndOfFile: nothing but line ends left; TRUE too for a number not open for input.
BOOL EndOfFile(int fileNumber)
{
    using simhost::forms::OpenFile;
    const OpenFile* file = simhost::forms::open_file(fileNumber, OpenFile::Mode::Input);
    if (file == nullptr) return TRUE;
    return only_line_ends_from(file->content, file->position) ? TRUE : FALSE;
}

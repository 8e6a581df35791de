// Message files: text files in the message compiler's source form, which stand for the
// message tables of the platform's libraries. Blocks of
//     MessageId=0x60000000
//     SymbolicName=NAME            (optional header lines: SymbolicName, Severity, Facility, Language)
//     text lines
//     .
// with ';' comment lines and blank lines between blocks. Each text line ends in "\r\n".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace simhost::kernel {

// A malformed message file: the message names the file and line at fault.
class MessageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using MessageTable = std::map<uint32_t, std::string>;

// `origin` names the file in error messages.
MessageTable parse_message_file(std::string_view text, std::string_view origin);
MessageTable load_message_file(const std::filesystem::path& file);

// Fills in a message's inserts the way FormatMessage does with an array of strings: %1 to
// %99 (a "!printf format!" after the number is taken as a string), %0 ends the text
// without its line end, %n a line break, %r, %t, %b, and %% %. %! %<blank> for the sign
// itself. An insert beyond the array is left as it stands.
std::string format_message_text(std::string_view message, std::span<const std::string> inserts);
// The same with the inserts given one at a time: `insert(n)` gives the text of %n, or
// nullopt to leave the insert as it stands.
std::string format_message_text(std::string_view message,
                                const std::function<std::optional<std::string>(std::size_t number)>& insert);

}  // namespace simhost::kernel

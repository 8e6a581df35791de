/*
 * Reads message files into MessageTable maps keyed by id, and expands inserts in message text.
 * parse_message_file walks the text line by line as a small state machine. Between blocks it skips
 * blank and ';' lines and wants MessageId=; inside a block it skips header lines until the first
 * text line, and a lone "." stores the body. load_message_file reads the whole file and hands the
 * text to the parser, and each error is a MessageFileError naming origin and line. Both
 * format_message_text overloads share one scanner; the span overload supplies inserts by index.
 */
#include "kernel/message_file.h"

#include <array>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/parse_number.h"

namespace simhost::kernel {
namespace {

constexpr std::array<std::string_view, 4> kHeaderNames{"SymbolicName=", "Severity=", "Facility=", "Language="};

bool starts_without_case(std::string_view line, std::string_view prefix)
{
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool is_header_line(std::string_view line)
{
    for (auto name : kHeaderNames) {
        if (starts_without_case(line, name)) return true;
    }
    return false;
}

// The value is whatever follows "MessageId=", as it stands; anything parse_uint32 rejects stops
// the whole file.
uint32_t parse_message_id(std::string_view value, const std::string& where)
{
    auto id = simhost::parse_uint32(value);
    if (!id) throw MessageFileError(where + ": MessageId wants a 32-bit number");
    return *id;
}

}  // namespace

MessageTable parse_message_file(std::string_view text, std::string_view origin)
{
    MessageTable table;
    // current holds the id of the open block, or nothing between blocks. inText turns true at the
    // first text line, and after that header-like lines are kept as text.
    std::optional<uint32_t> current;
    bool inText = false;
    std::string body;
    std::size_t lineNumber = 0;
    std::size_t blockLine = 0;
    auto where = [&] { return std::string(origin) + ":" + std::to_string(lineNumber); };

    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' takes the rest of the text, which empties it and ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++lineNumber;

        if (!current) {
            if (line.empty() || line.starts_with(';')) continue;
            if (!starts_without_case(line, "MessageId="))
                throw MessageFileError(where() + ": expected MessageId=, a comment or a blank line");
            // 10 is the length of "MessageId=", which is matched without case.
            current = parse_message_id(line.substr(10), where());
            if (table.contains(*current)) throw MessageFileError(where() + ": the MessageId is given twice");
            blockLine = lineNumber;
            inText = false;
            body.clear();
            continue;
        }
        if (line == ".") {
            table.emplace(*current, std::move(body));
            body.clear();
            current.reset();
            continue;
        }
        if (!inText && is_header_line(line)) continue;
        inText = true;
        body.append(line);
        body.append("\r\n");
    }
    // The error points at the MessageId line of the unclosed block, not at the end of the file.
    if (current)
        throw MessageFileError(std::string(origin) + ":" + std::to_string(blockLine) +
                               ": the message has no line holding only \".\"");
    return table;
}

MessageTable load_message_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw MessageFileError(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    return parse_message_file(text.str(), file.string());
}

std::string format_message_text(std::string_view message, std::span<const std::string> inserts)
{
    return format_message_text(message, [inserts](std::size_t number) -> std::optional<std::string> {
        // Numbers start at 1, so %1 is inserts[0]; with two inserts, %3 gives nullopt and stays as
        // "%3".
        if (number > inserts.size()) return std::nullopt;
        return inserts[number - 1];
    });
}

std::string format_message_text(std::string_view message,
                                const std::function<std::optional<std::string>(std::size_t number)>& insert)
{
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        char c = message[i];
        // A '%' as the last character is kept as it is.
        if (c != '%' || i + 1 == message.size()) {
            out += c;
            continue;
        }
        char next = message[i + 1];
        // At most two digits are read: "%123" is insert 12 followed by the text "3".
        if (next >= '1' && next <= '9') {
            std::size_t start = i;
            std::size_t number = static_cast<std::size_t>(next - '0');
            i += 1;
            if (i + 1 < message.size() && message[i + 1] >= '0' && message[i + 1] <= '9') {
                number = number * 10 + static_cast<std::size_t>(message[i + 1] - '0');
                i += 1;
            }
            // A format with no closing '!' is not taken: i stays on the last digit, and the '!' is
            // copied as text on the next pass.
            if (i + 1 < message.size() && message[i + 1] == '!') {
                auto close = message.find('!', i + 2);
                if (close != std::string_view::npos) i = close;
            }
            if (auto text = insert(number)) out += *text;
            else out.append(message.substr(start, i - start + 1));
            continue;
        }
        ++i;
        switch (next) {
        case '0': return out;
        case 'n': out += "\r\n"; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += ' '; break;
        default: out += next; break;  // %% %. %! and %<blank> give the character itself
        }
    }
    return out;
}

}  // namespace simhost::kernel

/*
 * Turns the text of an import file into address entries and numbered line errors.
 * parse_import_file cuts the text into lines, drops a trailing CR, skips empty lines and hands
 * each other line to parse_line. parse_line returns either a finished ImportEntry or the message
 * saying why the line is not one, and it stops at the first problem it finds. type_of matches the
 * text before the colon against type_name's spelling of each type.
 */
#include "import_file.h"

#include <optional>
#include <variant>
#include <strings.h>

namespace mailimport {
namespace {

// Matches without regard to case, so "smtp", "Smtp" and "SMTP" all give AddressType::smtp. The
// size check comes first so that a shorter prefix such as "SMT" does not pass strncasecmp.
std::optional<AddressType> type_of(std::string_view name)
{
    for (AddressType type : {AddressType::pcm, AddressType::x400, AddressType::smtp}) {
        auto known = type_name(type);
        if (name.size() == known.size() && strncasecmp(name.data(), known.data(), name.size()) == 0) return type;
    }
    return std::nullopt;
}

// True for an empty text or one made only of spaces; a tab or any other character makes it not
// blank.
bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The entry of one line, or the reason the line is not one.
std::variant<ImportEntry, std::string> parse_line(std::string_view line)
{
    if (!line.starts_with("A ")) return std::string("not an address transaction: a line starts with \"A \"");
    line.remove_prefix(2);
    auto tab = line.find('\t');
    if (tab == std::string_view::npos) return std::string("no tab between the display name and the address");
    ImportEntry entry;
    // The display name keeps its leading and trailing spaces and may hold anything but a tab. For
    // "A Ann Lee\tsmtp:a@b" it is "Ann Lee".
    entry.displayName = line.substr(0, tab);
    if (blank(entry.displayName)) return std::string("no display name");
    auto address = line.substr(tab + 1);
    // Splits at the first colon only, so the address may hold colons itself: "SMTP:a:b" gives type
    // SMTP and address "a:b".
    auto colon = address.find(':');
    if (colon == std::string_view::npos) return "no address type for " + entry.displayName;
    auto type = type_of(address.substr(0, colon));
    if (!type) return "unknown address type \"" + std::string(address.substr(0, colon)) + "\" for " + entry.displayName;
    entry.type = *type;
    entry.address = address.substr(colon + 1);
    if (blank(entry.address)) return "no " + type_name(entry.type) + " address for " + entry.displayName;
    return entry;
}

}  // namespace

ImportFileContent parse_import_file(std::string_view text)
{
    ImportFileContent content;
    // Counts every line read, the skipped empty ones too, so an error names the line as it stands
    // in the file, counting from 1.
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        // A last line with no newline is taken whole, and the loop ends once the text is used up.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Dropping one CR lets CR LF and a bare LF both end a line. A line made only of CR then
        // counts as empty.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        auto parsed = parse_line(line);
        if (auto* entry = std::get_if<ImportEntry>(&parsed)) content.entries.push_back(std::move(*entry));
        else content.errors.push_back({number, std::get<std::string>(parsed)});
    }
    return content;
}

}  // namespace mailimport

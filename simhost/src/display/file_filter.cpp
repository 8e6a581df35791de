/*
 * Turns a file dialog's filter text into description and pattern pairs, and tests file names
 * against one pair's wildcards. parse_file_filter cuts the text at '|' and takes the parts two at
 * a time; split then cuts each pattern part at ';' and drops the empty pieces. matches_any runs a
 * name through a case-blind wildcard match against each pattern.
 */
#include "display/file_filter.h"

#include <cctype>

namespace simhost::display {
namespace {

// Every separator ends a part, so "a||b" gives "a", "" and "b", a trailing separator gives a last
// empty part, and an empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool same_letter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool wildcard_match(std::string_view pattern, std::string_view name)
{
    // The usual greedy match with one back-up point for the last '*'.
    std::size_t p = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same_letter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Each new '*' replaces the back-up point. For "*.c" against "a.c", the star is noted
            // at n 0, '.' fails on 'a', and the retry from n 1 matches ".c".
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            // The star swallows one more character and the rest of the pattern is tried again from
            // there.
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::vector<FileFilter> parse_file_filter(std::string_view filter)
{
    std::vector<FileFilter> filters;
    if (filter.empty()) return filters;
    auto parts = split(filter, '|');
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        // A pair with an empty description and no pattern is skipped: "Text|*.txt|" splits into
        // "Text", "*.txt" and "", and the last part has no partner.
        if (parts[i].empty() && (i + 1 >= parts.size() || parts[i + 1].empty())) continue;
        FileFilter entry{parts[i], {}};
        if (i + 1 < parts.size()) {
            for (auto& pattern : split(parts[i + 1], ';')) {
                if (!pattern.empty()) entry.patterns.push_back(pattern);
            }
        }
        filters.push_back(std::move(entry));
    }
    return filters;
}

bool matches_any(const std::vector<std::string>& patterns, std::string_view name)
{
    // An empty list is what a description without patterns gets, and it shows every file.
    if (patterns.empty()) return true;
    for (const auto& pattern : patterns) {
        // "*.*" is taken before the wildcard match, which would need a dot in the name.
        if (pattern == "*.*" || wildcard_match(pattern, name)) return true;
    }
    return false;
}

}  // namespace simhost::display

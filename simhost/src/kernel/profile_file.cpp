/*
 * Keeps an initialization file as a list of lines. classify tags each line with the section it
 * falls under, whether it is a header, and its trimmed key and value when it has an equals sign.
 * parse builds that list, and text joins it back. The lookups and edits scan the list, matching
 * section and key names without regard to ASCII case. update_profile_file takes the directory's
 * lock, reads the file, applies the edit, and writes a temporary file beside it that is then
 * renamed over the original.
 */
#include "kernel/profile_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/lock_file.h"

namespace simhost::kernel {
namespace {

// Strips only spaces and tabs at either end, so a line holding other whitespace is not blank to
// set().
std::string trim(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Compares byte by byte after tolower, so under the default C locale only ASCII letters fold;
// strings of different lengths are never equal.
bool same(std::string_view first, std::string_view second)
{
    return std::ranges::equal(first, second, [](unsigned char a, unsigned char b) {
        return std::tolower(a) == std::tolower(b);
    });
}

// A value in matching single or double quotes is read without them.
std::string unquote(const std::string& value)
{
    // 'a' gives a, while a lone quote character or quotes that differ, such as "a', leave the
    // value unchanged.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

ProfileFile::Line ProfileFile::classify(std::string text, const std::string& currentSection)
{
    // The raw text is kept as it came, so text() writes untouched lines back exactly.
    Line line{std::move(text), currentSection, false, std::nullopt};
    std::string trimmed = trim(line.text);
    if (trimmed.starts_with('[')) {
        auto close = trimmed.find(']');
        line.header = true;
        // The name runs from after the [ up to the first ], or to the end of the line when there
        // is none, and is trimmed. For example, [ Main ] x gives Main.
        line.section = trim(std::string_view(trimmed).substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    // A line starting with ; is a comment even when it holds an equals sign.
    if (trimmed.starts_with(';')) return line;
    // The line is split at its first equals sign, so a=b=c gives key a and value b=c; a line
    // without one is kept as plain text.
    if (auto equals = trimmed.find('='); equals != std::string::npos)
        line.entry.emplace(trim(std::string_view(trimmed).substr(0, equals)), trim(std::string_view(trimmed).substr(equals + 1)));
    return line;
}

ProfileFile ProfileFile::parse(std::string_view text)
{
    ProfileFile file;
    std::string section;
    // Splits on LF and drops one CR before it, so CRLF and LF files both parse. A final line end
    // adds no empty line, because the loop stops once the text is used up.
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        Line line = classify(std::string(raw), section);
        // Later lines inherit the section of the last header. Lines before any header carry the
        // empty section.
        if (line.header) section = line.section;
        file.lines_.push_back(std::move(line));
    }
    return file;
}

std::string ProfileFile::text() const
{
    std::string out;
    // Every line, the last too, ends in CRLF, so a file read with LF endings is written back with
    // CRLF.
    for (const Line& line : lines_) out += line.text + "\r\n";
    return out;
}

std::vector<std::string> ProfileFile::section_names() const
{
    std::vector<std::string> names;
    for (const Line& line : lines_)
        if (line.header) names.push_back(line.section);
    return names;
}

bool ProfileFile::has_section(std::string_view section) const
{
    return std::ranges::any_of(lines_, [&](const Line& line) { return line.header && same(line.section, section); });
}

std::vector<std::pair<std::string, std::string>> ProfileFile::entries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const Line& line : lines_)
        if (line.entry && same(line.section, section)) found.push_back(*line.entry);
    return found;
}

std::optional<std::string> ProfileFile::value(std::string_view section, std::string_view key) const
{
    for (const Line& line : lines_)
        if (line.entry && same(line.section, section) && same(line.entry->first, key)) return unquote(line.entry->second);
    return std::nullopt;
}

void ProfileFile::set(std::string_view section, std::string_view key, std::string_view value)
{
    std::string text = std::string(key) + "=" + std::string(value);
    for (Line& line : lines_) {
        if (line.entry && same(line.section, section) && same(line.entry->first, key)) {
            // Only the first match is rewritten, through classify so the new text is parsed again;
            // later duplicates of the key stay.
            line = classify(std::move(text), line.section);
            return;
        }
    }
    auto header = std::ranges::find_if(lines_, [&](const Line& line) { return line.header && same(line.section, section); });
    if (header == lines_.end()) {
        // A missing section is appended under the name as given, followed by the entry.
        lines_.push_back(classify("[" + std::string(section) + "]", std::string(section)));
        lines_.push_back(classify(std::move(text), std::string(section)));
        return;
    }
    // After the section's last line that is not blank, so blank lines keep separating sections.
    auto insertAt = header + 1;
    // Scans up to the next header. For [A], x=1, a blank line and [B], the entry goes after x=1,
    // leaving the blank before [B]. Only the first header of the name is used.
    for (auto line = header + 1; line != lines_.end() && !line->header; ++line)
        if (!trim(line->text).empty()) insertAt = line + 1;
    // The new line takes the header's own spelling of the name, not the argument's case.
    std::string name = header->section;
    lines_.insert(insertAt, classify(std::move(text), name));
}

void ProfileFile::remove_key(std::string_view section, std::string_view key)
{
    std::erase_if(lines_, [&](const Line& line) {
        return line.entry && same(line.section, section) && same(line.entry->first, key);
    });
}

void ProfileFile::remove_section(std::string_view section)
{
    // For a named section, every line under each header of that name goes, comments and blanks
    // included. For the empty name, only headers written as [] go, and lines before any header
    // stay.
    std::erase_if(lines_, [&](const Line& line) { return same(line.section, section) && (line.header || !line.section.empty()); });
}

ProfileFile read_profile_file(const std::filesystem::path& file, ProfileFileError& error)
{
    error = ProfileFileError::none;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ignored;
        // Only a missing parent directory is an error. Otherwise the result is an empty file with
        // none, which is how a missing file reads.
        if (!std::filesystem::is_directory(file.parent_path(), ignored)) error = ProfileFileError::path_not_found;
        return ProfileFile{};
    }
    std::stringstream text;
    // Read in binary, so CR bytes reach parse, which strips them.
    text << in.rdbuf();
    return ProfileFile::parse(text.str());
}

ProfileFileError update_profile_file(const std::filesystem::path& file, const std::function<void(ProfileFile&)>& edit)
{
    // The directory's lock keeps writers of the machine's processes in turn; readers need
    // none, since the new contents arrive by rename.
    auto directoryLock = LockFile::open_directory(file.parent_path());
    if (!directoryLock) return ProfileFileError::path_not_found;
    directoryLock->lock_exclusive();
    ProfileFileError error;
    // The read happens under the lock, so each edit starts from the contents the previous writer
    // left.
    ProfileFile contents = read_profile_file(file, error);
    if (error != ProfileFileError::none) return error;
    edit(contents);
    // The temporary file sits in the same directory, so the rename stays on one file system, and
    // the process id in its name keeps two processes' temporary files apart.
    auto temporary = file.parent_path() / ("." + file.filename().string() + ".new" + std::to_string(getpid()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents.text();
        // When the write fails, the original file is untouched; the temporary file is removed and
        // access_denied returned.
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return ProfileFileError::access_denied;
        }
    }
    std::error_code renamed;
    // rename replaces the file in one step, so readers see either the old contents or the new.
    std::filesystem::rename(temporary, file, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, renamed);
        return ProfileFileError::access_denied;
    }
    return ProfileFileError::none;
}

}  // namespace simhost::kernel

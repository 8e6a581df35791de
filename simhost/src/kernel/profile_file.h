// Initialization files ("private profile" files): [section] lines followed by key=value
// lines. Sections and keys are matched without regard to case. Edits keep every other
// line of the file as it was, and a change reaches the disk whole or not at all.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simhost::kernel {

class ProfileFile {
public:
    static ProfileFile parse(std::string_view text);
    std::string text() const;

    std::vector<std::string> section_names() const;
    bool has_section(std::string_view section) const;
    // The section's key=value entries in file order, keys and values trimmed of blanks.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;
    // The value of the first entry with that key, trimmed of blanks.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Replaces the first entry of the key in place, or adds it after the section's last
    // entry, or adds the section at the end of the file.
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every entry of the key; removing what is not there changes nothing.
    void remove_key(std::string_view section, std::string_view key);
    // Removes the section's header and lines.
    void remove_section(std::string_view section);

private:
    struct Line {
        std::string text;
        std::string section;  // the section the line belongs to; for a header, its own name
        bool header = false;
        std::optional<std::pair<std::string, std::string>> entry;
    };
    static Line classify(std::string text, const std::string& currentSection);

    std::vector<Line> lines_;
};

// The problem a file or a directory along the path gives, as the platform's last error.
enum class ProfileFileError { none, path_not_found, access_denied };

// Reads the file (an empty one when it does not exist).
ProfileFile read_profile_file(const std::filesystem::path& file, ProfileFileError& error);
// Applies `edit` to the file's current contents and writes the result back, with the
// other processes of the machine kept out meanwhile. The file is made when missing, but
// not its directory.
ProfileFileError update_profile_file(const std::filesystem::path& file, const std::function<void(ProfileFile&)>& edit);

}  // namespace simhost::kernel

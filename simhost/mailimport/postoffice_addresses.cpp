/*
 * Keeps the postoffice's address list in memory between loading and saving. The constructor reads
 * the file into lines_, remove_type and put change only that vector, and save writes the whole
 * vector to a ".new" file beside the list and renames it over the list. Nothing reaches disk until
 * save is called.
 */
#include "postoffice_addresses.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <strings.h>

namespace mailimport {

PostofficeAddresses::PostofficeAddresses(std::filesystem::path file) : file_(std::move(file))
{
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.ends_with('\r')) line.pop_back();
        if (line.empty()) continue;
        auto tab = line.find('\t');
        // The colon is searched for only after the tab, so a colon in a display name does not
        // split the line. "Ann\tSMTP:a@b" gives {"Ann", "SMTP", "a@b"}.
        auto colon = line.find(':', tab == std::string::npos ? line.size() : tab);
        if (tab == std::string::npos || colon == std::string::npos) {
            // A line without a tab or a colon is kept whole as its display name with an empty
            // type, and save writes it back unchanged.
            lines_.push_back({line, "", ""});
            continue;
        }
        lines_.push_back({line.substr(0, tab), line.substr(tab + 1, colon - tab - 1), line.substr(colon + 1)});
    }
}

std::size_t PostofficeAddresses::remove_type(AddressType type)
{
    auto name = type_name(type);
    // Compares the type name exactly with type_name's spelling, so a line whose type is stored as
    // "smtp" is not removed.
    return std::erase_if(lines_, [&](const Line& line) { return line.typeName == name; });
}

bool PostofficeAddresses::put(const ImportEntry& entry)
{
    auto name = type_name(entry.type);
    auto same = std::find_if(lines_.begin(), lines_.end(), [&](const Line& line) {
        // When a display name matches, only the address is replaced; the stored spelling of the
        // name is kept.
        return line.typeName == name && strcasecmp(line.displayName.c_str(), entry.displayName.c_str()) == 0;
    });
    if (same != lines_.end()) {
        same->address = entry.address;
        return true;
    }
    lines_.push_back({entry.displayName, name, entry.address});
    return false;
}

void PostofficeAddresses::save() const
{
    auto temporary = file_;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const Line& line : lines_) {
            out << line.displayName;
            if (!line.typeName.empty()) out << '\t' << line.typeName << ':' << line.address;
            out << "\r\n";
        }
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    // rename replaces the old file in one step, so the list on disk is either the old one or the
    // whole new one.
    std::filesystem::rename(temporary, file_);
}

}  // namespace mailimport

// The postoffice's list of imported addresses, MAILDATA\IMPORT.TXT: one address a line,
// "<display name><TAB><TYPE>:<address>" CR LF, so that a person can read what was imported.
// An import replaces the address of the same display name and type and adds the others.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "import_file.h"

namespace mailimport {

class PostofficeAddresses {
public:
    // Reads the list; a missing file is an empty list.
    explicit PostofficeAddresses(std::filesystem::path file);

    // Removes every address of the type; gives how many there were.
    std::size_t remove_type(AddressType type);
    // Adds the entry, or replaces the address of the same display name (without regard to
    // case) and type; true when it replaced one.
    bool put(const ImportEntry& entry);
    // Writes the list in place of the file, whole or not at all.
    void save() const;

private:
    struct Line {
        std::string displayName;
        std::string typeName;  // empty for a line the list cannot read, which is kept as it is
        std::string address;
    };
    std::filesystem::path file_;
    std::vector<Line> lines_;
};

}  // namespace mailimport

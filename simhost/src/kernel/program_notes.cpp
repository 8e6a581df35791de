/*
 * Reads a program file's notes: the content of a section named simhost_program in a 64-bit
 * little-endian ELF file, split at NUL bytes. ProgramFile serves every read and checks each range
 * against the file's size. notes_section walks the section headers to find that section, and
 * read_program_notes turns each note into a field of ProgramNotes. A failed check leaves the notes
 * empty.
 */
#include "kernel/program_notes.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

#include "kernel/command_line_channel.h"

namespace simhost::kernel {
namespace {

constexpr std::string_view kNotesSection = "simhost_program";
// Far more than the few notes a program carries; a larger section is no section of ours.
constexpr uint64_t kLargestNotes = 64 * 1024;
constexpr uint64_t kLongestSectionName = 256;

// The program file, read piece by piece with every range checked against its size.
class ProgramFile {
public:
    explicit ProgramFile(const std::filesystem::path& path) : in_(path, std::ios::binary)
    {
        std::error_code error;
        size_ = std::filesystem::file_size(path, error);
        if (error) size_ = 0;
    }

    std::optional<std::string> bytes(uint64_t offset, uint64_t count)
    {
        // Written as count > size_ - offset, so offset plus count cannot overflow. With size 100,
        // offset 90 and count 20, 20 > 10 rejects the read. After a failed read, the stream's fail
        // state makes every later call return nullopt.
        if (!in_ || offset > size_ || count > size_ - offset) return std::nullopt;
        std::string read(count, '\0');
        in_.seekg(static_cast<std::streamoff>(offset));
        if (!in_.read(read.data(), static_cast<std::streamsize>(count))) return std::nullopt;
        return read;
    }

    template <typename Record>
    std::optional<Record> record(uint64_t offset)
    {
        auto read = bytes(offset, sizeof(Record));
        if (!read) return std::nullopt;
        Record value;
        // Copied with memcpy, because a std::string's bytes need not be aligned for Record.
        std::memcpy(&value, read->data(), sizeof(Record));
        return value;
    }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

std::optional<std::string> notes_section(ProgramFile& file)
{
    auto header = file.record<Elf64_Ehdr>(0);
    // e_shentsize must equal the size of Elf64_Shdr, since each section header is located by
    // multiplying its index by that size.
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_ident[EI_DATA] != ELFDATA2LSB || header->e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;
    auto section = [&](uint64_t index) {
        return file.record<Elf64_Shdr>(header->e_shoff + index * sizeof(Elf64_Shdr));
    };
    // With many sections the counts move into the first section header.
    auto first = section(0);
    if (!first) return std::nullopt;
    // An e_shnum of 0, or an e_shstrndx of SHN_XINDEX, means the real value sits in the first
    // header's sh_size or sh_link.
    uint64_t count = header->e_shnum != 0 ? header->e_shnum : first->sh_size;
    uint64_t namesIndex = header->e_shstrndx != SHN_XINDEX ? header->e_shstrndx : first->sh_link;
    auto names = section(namesIndex);
    if (!names || namesIndex >= count) return std::nullopt;
    for (uint64_t index = 1; index < count; ++index) {
        auto candidate = section(index);
        if (!candidate) return std::nullopt;
        if (candidate->sh_name >= names->sh_size) continue;
        // Reads at most 256 bytes and never past the end of the names section, since sh_name is
        // below sh_size; c_str ends the name at its first NUL.
        auto name = file.bytes(names->sh_offset + candidate->sh_name,
                               std::min(kLongestSectionName, names->sh_size - candidate->sh_name));
        if (!name || std::string_view(name->c_str()) != kNotesSection) continue;
        // Once the name matches, a section of the wrong type or over 64 KiB ends the search with
        // no notes, rather than looking further.
        if (candidate->sh_type != SHT_PROGBITS || candidate->sh_size > kLargestNotes) return std::nullopt;
        return file.bytes(candidate->sh_offset, candidate->sh_size);
    }
    return std::nullopt;
}

}  // namespace

ProgramNotes read_program_notes(const std::filesystem::path& program)
{
    ProgramNotes notes;
    ProgramFile file(program);
    auto section = notes_section(file);
    if (!section) return notes;
    std::string_view rest = *section;
    while (!rest.empty()) {
        auto end = rest.find('\0');
        std::string_view note = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Empty notes from doubled NULs match nothing and are skipped. A secret-option note with
        // nothing after its prefix adds no entry.
        if (note == kCommandLineChannelNote) notes.reads_command_line_channel = true;
        else if (note.starts_with(kSecretOptionNote) && note.size() > kSecretOptionNote.size())
            notes.secret_options.emplace_back(note.substr(kSecretOptionNote.size()));
    }
    return notes;
}

}  // namespace simhost::kernel

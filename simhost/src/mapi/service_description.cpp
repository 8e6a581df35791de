/*
 * Reads one message service's description from MAPISVC.INF in the system directory and turns it
 * into a MessageService with fresh identifiers. read_service_description checks that the service
 * is listed under [Services], reads its own section first, then each section named in its
 * Providers list and then its Sections list. read_section turns each row whose key is a
 * hexadecimal property tag into a property through row_value, which picks the parsing from the
 * tag's type. A row that cannot be parsed throws CorruptRow and an unsupported type throws
 * invalid_argument; both are caught only at the top and become MAPI errors.
 */
#include "mapi/service_description.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

#include "common/unsupported_call.h"
#include "common/utf16.h"
#include "kernel/profile_file.h"
#include "machine/paths.h"
#include "mapi/stored_value.h"
#include "simhost/mapi_admin.h"

namespace simhost::mapi {
namespace {

// A row whose value its type cannot hold.
class CorruptRow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FlagName {
    std::string_view name;
    ULONG value;
};
// The only flag names a PT_LONG row may use; long_value matches them exactly, case included, and
// any other name makes the row corrupt.
constexpr FlagName kFlagNames[] = {
    {"MAPI_STORE_PROVIDER", MAPI_STORE_PROVIDER},
    {"MAPI_AB_PROVIDER", MAPI_AB_PROVIDER},
    {"MAPI_TRANSPORT_PROVIDER", MAPI_TRANSPORT_PROVIDER},
    {"SERVICE_DEFAULT_STORE", SERVICE_DEFAULT_STORE},
    {"SERVICE_SINGLE_COPY", SERVICE_SINGLE_COPY},
    {"SERVICE_CREATE_WITH_STORE", SERVICE_CREATE_WITH_STORE},
    {"SERVICE_PRIMARY_IDENTITY", SERVICE_PRIMARY_IDENTITY},
    {"SERVICE_NO_PRIMARY_IDENTITY", SERVICE_NO_PRIMARY_IDENTITY},
    {"STATUS_DEFAULT_OUTBOUND", STATUS_DEFAULT_OUTBOUND},
    {"STATUS_DEFAULT_STORE", STATUS_DEFAULT_STORE},
    {"STATUS_PRIMARY_IDENTITY", STATUS_PRIMARY_IDENTITY},
    {"STATUS_SIMPLE_STORE", STATUS_SIMPLE_STORE},
    {"STATUS_NO_PRIMARY_IDENTITY", STATUS_NO_PRIMARY_IDENTITY},
    {"STATUS_NO_DEFAULT_STORE", STATUS_NO_DEFAULT_STORE},
    {"STATUS_PRIMARY_STORE", STATUS_PRIMARY_STORE},
    {"STATUS_SECONDARY_STORE", STATUS_SECONDARY_STORE},
};

std::string trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

// Splits on the separator, trims each item and drops empty ones: "a, ,b," with ',' gives {"a",
// "b"}, and empty text gives no items.
std::vector<std::string> split_list(std::string_view text, char separator)
{
    std::vector<std::string> items;
    while (true) {
        auto end = text.find(separator);
        if (auto item = trim(text.substr(0, end)); !item.empty()) items.push_back(std::move(item));
        if (end == std::string_view::npos) return items;
        text.remove_prefix(end + 1);
    }
}

// Two hexadecimal digits per byte, either case: "0aFF" gives bytes 0x0A, 0xFF. Odd length or any
// other character gives nullopt; empty text gives an empty blob.
std::optional<machine::Blob> hex_bytes(std::string_view text)
{
    if (text.size() % 2 != 0) return std::nullopt;
    machine::Blob bytes;
    for (std::size_t at = 0; at < text.size(); at += 2) {
        unsigned value = 0;
        for (char c : text.substr(at, 2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                           ? c - '0'
                                                           : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        bytes.push_back(static_cast<std::byte>(value));
    }
    return bytes;
}

// A key that is a property tag: hexadecimal digits, at most eight of them.
std::optional<ULONG> tag_of(std::string_view key)
{
    // An empty key or one longer than eight digits cannot be a 32-bit tag, so it is read as a
    // named key rather than an error.
    if (key.empty() || key.size() > 8) return std::nullopt;
    ULONG tag = 0;
    for (char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        tag = tag * 16 + static_cast<ULONG>(std::isdigit(static_cast<unsigned char>(c))
                                                ? c - '0'
                                                : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    return tag;
}

// Reads a PT_LONG row either as raw bytes or as flag names joined by '|', such as
// "MAPI_STORE_PROVIDER | SERVICE_DEFAULT_STORE", which are ORed together.
ULONG long_value(const std::string& section, std::string_view key, const std::string& text)
{
    // Eight hexadecimal digits are the value's four bytes in memory order.
    if (text.size() == 8) {
        if (auto bytes = hex_bytes(text)) {
            ULONG value = 0;
            // Builds the value from the last byte down, so "01000000" gives 1 and "00000001" gives
            // 0x01000000.
            for (int index = 3; index >= 0; --index) value = value << 8 | std::to_integer<ULONG>((*bytes)[index]);
            return value;
        }
    }
    // Eight characters that are not all hexadecimal fall through to here and are read as flag
    // names.
    ULONG value = 0;
    auto names = split_list(text, '|');
    if (names.empty()) throw CorruptRow("[" + section + "] " + std::string(key) + " has no value");
    for (const auto& name : names) {
        auto known = std::ranges::find(kFlagNames, name, &FlagName::name);
        if (known == std::end(kFlagNames))
            throw CorruptRow("[" + section + "] " + std::string(key) + ": unknown flag " + name);
        value |= known->value;
    }
    return value;
}

machine::Value row_value(const std::string& section, std::string_view key, ULONG tag, const std::string& text)
{
    // The low 16 bits of the tag choose how the text is parsed; strings are converted from the
    // ANSI code page to UTF-8.
    switch (PROP_TYPE(tag)) {
    case PT_STRING8: return utf8_from_ansi(text);
    // The value is taken as a signed 32-bit number before widening, so "FFFFFFFF" is stored as -1.
    case PT_LONG: return int64_t{static_cast<LONG>(long_value(section, key, text))};
    case PT_BINARY: {
        auto bytes = hex_bytes(text);
        if (!bytes) throw CorruptRow("[" + section + "] " + std::string(key) + " is not hexadecimal bytes");
        return *bytes;
    }
    case PT_MV_STRING8: {
        std::vector<machine::Blob> elements;
        // Each comma-separated item becomes one element of UTF-8 bytes with no terminator; an
        // empty list gives no elements.
        for (const auto& item : split_list(text, ',')) {
            std::string utf8 = utf8_from_ansi(item);
            elements.emplace_back(reinterpret_cast<const std::byte*>(utf8.data()),
                                  reinterpret_cast<const std::byte*>(utf8.data() + utf8.size()));
        }
        return pack_elements(elements);
    }
    default:
        // Any other property type is reported, then thrown as invalid_argument so the caller
        // answers MAPI_E_NO_SUPPORT instead of MAPI_E_CORRUPT_DATA.
        report_unsupported("IMsgServiceAdmin::CreateMsgService",
                           "a MAPISVC.INF row of property type " + std::to_string(PROP_TYPE(tag)));
        throw std::invalid_argument("unsupported row type");
    }
}

machine::Blob new_uid()
{
    // One generator per thread, seeded once from std::random_device; each byte keeps the low eight
    // bits of one 64-bit draw.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    machine::Blob uid(16);
    for (auto& byte : uid) byte = static_cast<std::byte>(random());
    return uid;
}

// The section's rows as properties; "UID" gives the section's identifier, other keys
// that are not tags ("Providers", "Sections") belong to the service's description.
machine::ProfileSection read_section(const kernel::ProfileFile& file, const std::string& name, machine::SectionRole role)
{
    // Starts with a fresh identifier that a UID row replaces; rows are read in the order
    // file.entries gives them.
    machine::ProfileSection section{new_uid(), name, role, {}};
    for (const auto& [key, text] : file.entries(name)) {
        if (key == "UID") {
            auto uid = hex_bytes(text);
            if (!uid || uid->size() != 16) throw CorruptRow("[" + name + "] UID is not 16 hexadecimal bytes");
            section.uid = *uid;
        } else if (auto tag = tag_of(key)) {
            section.properties.push_back({*tag, row_value(name, key, *tag, text)});
        }
    }
    return section;
}

}  // namespace

std::variant<machine::MessageService, SCODE> read_service_description(std::string_view name,
                                                                      std::string_view displayName)
{
    auto path = machine::to_native_path(std::string(machine::kSystemDirectory) + "\\MAPISVC.INF");
    if (!path) return MAPI_E_NOT_FOUND;
    kernel::ProfileFileError error;
    kernel::ProfileFile file = kernel::read_profile_file(*path, error);
    std::string service(name);
    // The service must be listed under [Services] and also have a section of its own; an
    // unreadable file gives the same MAPI_E_NOT_FOUND.
    if (error != kernel::ProfileFileError::none || !file.value("Services", service) || !file.has_section(service))
        return MAPI_E_NOT_FOUND;
    try {
        machine::MessageService description{new_uid(), utf8_from_ansi(service), utf8_from_ansi(displayName), {}};
        description.sections.push_back(read_section(file, service, machine::SectionRole::service));
        // The service section is always pushed first, so front() is it; a PR_DISPLAY_NAME row
        // there replaces the display name passed in.
        for (const auto& property : description.sections.front().properties)
            if (property.tag == PR_DISPLAY_NAME) description.display_name = std::get<std::string>(property.value);
        // Adds each section named in the service row's list; an absent or empty list adds none,
        // and a name without a section stops with false.
        auto addSections = [&](const char* key, machine::SectionRole role) {
            for (const auto& section : split_list(file.value(service, key).value_or(""), ',')) {
                if (!file.has_section(section)) return false;
                description.sections.push_back(read_section(file, section, role));
            }
            return true;
        };
        if (!addSections("Providers", machine::SectionRole::provider) || !addSections("Sections", machine::SectionRole::extra))
            return MAPI_E_NOT_FOUND;
        return description;
    } catch (const CorruptRow& problem) {
        std::fprintf(stderr, "simhost: MAPISVC.INF: %s\n", problem.what());
        return MAPI_E_CORRUPT_DATA;
    } catch (const std::invalid_argument&) {
        return MAPI_E_NO_SUPPORT;
    }
}

}  // namespace simhost::mapi

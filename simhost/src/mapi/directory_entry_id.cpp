/*
 * Builds and parses the directory's entry IDs. Each ID is a 32-bit flags word of zero, the
 * provider UID, a version word and the display type, all little-endian, followed by the DN in ANSI
 * and a terminating zero byte. directory_entry_id writes this layout, and directory_dn_of reads
 * the DN back after checking the UID, the version and the terminator; the flags and the display
 * type are not checked on reading. The two class mappings supply the display type and the object
 * type for a directory object's class.
 */
#include "mapi/directory_entry_id.h"

#include <algorithm>
#include <array>

#include "common/utf16.h"

namespace simhost::mapi {
namespace {

// The directory provider's UID, the same on every machine.
constexpr std::array<BYTE, 16> kDirectoryProviderUid = {0x5E, 0x6A, 0x1D, 0x40, 0x8C, 0x33, 0x4F, 0x1A,
                                                        0x9B, 0x27, 0x51, 0xD0, 0x6E, 0x48, 0xC2, 0x11};
constexpr ULONG kVersion = 1;
// 28 bytes in all: flags, UID, version and display type. The DN starts at offset 28.
constexpr std::size_t kHeaderSize = 4 + 16 + 4 + 4;

void put32(std::vector<BYTE>& bytes, ULONG value)
{
    // The low byte comes first, so the version 1 is written as 01 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(value >> shift));
}

ULONG get32(std::span<const BYTE> bytes, std::size_t at)
{
    // The caller must keep at + 3 within the span. directory_dn_of reads at offset 20 only after
    // checking that the ID is longer than 28 bytes.
    return ULONG{bytes[at]} | ULONG{bytes[at + 1]} << 8 | ULONG{bytes[at + 2]} << 16 | ULONG{bytes[at + 3]} << 24;
}

}  // namespace

ULONG display_type_of(std::string_view objectClass)
{
    if (objectClass == "distlist") return DT_DISTLIST;
    if (objectClass == "remote") return DT_REMOTE_MAILUSER;
    if (objectClass == "container") return DT_CONTAINER;
    // Any class not named here, including an unknown one, is shown as a mail user.
    return DT_MAILUSER;
}

ULONG object_type_of(std::string_view objectClass)
{
    if (objectClass == "distlist") return MAPI_DISTLIST;
    if (objectClass == "container") return MAPI_ABCONT;
    return MAPI_MAILUSER;
}

std::vector<BYTE> directory_entry_id(std::string_view dn, ULONG displayType)
{
    // When the DN cannot be converted to ANSI, its UTF-8 bytes are stored as they are.
    std::string ansi = ansi_from_utf8(dn).value_or(std::string(dn));
    std::vector<BYTE> bytes;
    bytes.reserve(kHeaderSize + ansi.size() + 1);
    put32(bytes, 0);  // the flags
    bytes.insert(bytes.end(), kDirectoryProviderUid.begin(), kDirectoryProviderUid.end());
    put32(bytes, kVersion);
    put32(bytes, displayType);
    bytes.insert(bytes.end(), ansi.begin(), ansi.end());
    bytes.push_back(0);
    return bytes;
}

std::optional<std::string> directory_dn_of(std::span<const BYTE> entryId)
{
    // An ID needs at least 29 bytes: the header and the terminator. A 29-byte ID whose last byte
    // is zero yields the empty DN.
    if (entryId.size() <= kHeaderSize) return std::nullopt;
    if (!std::equal(kDirectoryProviderUid.begin(), kDirectoryProviderUid.end(), entryId.begin() + 4)) return std::nullopt;
    if (get32(entryId, 20) != kVersion || entryId.back() != 0) return std::nullopt;
    auto dn = entryId.subspan(kHeaderSize, entryId.size() - kHeaderSize - 1);
    // A zero byte inside the DN is refused, so the DN is exactly the bytes before the single
    // terminator.
    if (std::ranges::find(dn, BYTE{0}) != dn.end()) return std::nullopt;
    return utf8_from_ansi(std::string(dn.begin(), dn.end()));
}

}  // namespace simhost::mapi

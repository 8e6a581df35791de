/*
 * Encodes and decodes the two entry-ID layouts, byte by byte in little-endian order, and moves
 * entry IDs between callers' buffers and new MAPI buffers. Both layouts have four flag bytes, a
 * 16-byte UID at offset 4 and a version at offset 20. The UID tells the two kinds apart, so one
 * kind's bytes fail to decode as the other. Object IDs have a fixed size, while store IDs add two
 * NUL-terminated strings after a 28-byte header.
 */
#include "mapi/store_entry_id.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "simhost/mapi_memory.h"

namespace simhost::mapi {
namespace {

// The store provider's UID for its folders and messages, and the UID of its store
// entry IDs; the same on every machine.
constexpr std::array<BYTE, 16> kObjectUid = {0x3C, 0x91, 0x0E, 0x7A, 0x52, 0xB4, 0x4D, 0x08,
                                             0xA6, 0x1F, 0x9E, 0x23, 0x77, 0xC5, 0x10, 0x6B};
constexpr std::array<BYTE, 16> kStoreUid = {0x3C, 0x91, 0x0E, 0x7A, 0x52, 0xB4, 0x4D, 0x08,
                                            0xA6, 0x1F, 0x9E, 0x23, 0x77, 0xC5, 0x10, 0x6C};
constexpr ULONG kVersion = 1;
constexpr BYTE kShortTerm = 0x80;
// The object layout: flags at 0, UID at 4, version at 20, object type at 24, store at 28 and
// object at 36, 44 bytes in all.
constexpr std::size_t kObjectSize = std::tuple_size_v<ObjectEntryIdBytes>;
// The store header: zero flags, the UID, the version, and the OPENSTORE flags at 24; the two DNs
// start at 28.
constexpr std::size_t kStoreHeaderSize = 4 + 16 + 4 + 4;

// Writes the value little-endian at `at`, giving the place after it.
std::size_t put32(std::span<BYTE> bytes, std::size_t at, ULONG value)
{
    for (int shift = 0; shift < 32; shift += 8) bytes[at++] = static_cast<BYTE>(value >> shift);
    return at;
}

// A signed value is written through its unsigned bits, so a negative id comes back unchanged from
// get64.
std::size_t put64(std::span<BYTE> bytes, std::size_t at, int64_t value)
{
    auto bits = static_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) bytes[at++] = static_cast<BYTE>(bits >> shift);
    return at;
}

// Reads from the highest byte down and shifts each earlier one up, so the bytes 01 00 00 00 give
// 1. The caller must have checked that four bytes are there.
ULONG get32(std::span<const BYTE> bytes, std::size_t at)
{
    ULONG value = 0;
    for (int index = 3; index >= 0; --index) value = value << 8 | bytes[at + static_cast<std::size_t>(index)];
    return value;
}

int64_t get64(std::span<const BYTE> bytes, std::size_t at)
{
    uint64_t value = 0;
    for (int index = 7; index >= 0; --index) value = value << 8 | bytes[at + static_cast<std::size_t>(index)];
    return static_cast<int64_t>(value);
}

// Reads 16 bytes from offset 4 with no bound check, so every caller tests the size first; the ||
// in each decode does this.
bool has_uid(std::span<const BYTE> bytes, const std::array<BYTE, 16>& uid)
{
    return std::equal(uid.begin(), uid.end(), bytes.begin() + 4);
}

}  // namespace

ObjectEntryIdBytes encode_object_entry_id(const ObjectEntryId& id, EntryIdForm form)
{
    ObjectEntryIdBytes bytes{};
    if (form == EntryIdForm::short_term) bytes[0] = kShortTerm;
    std::copy(kObjectUid.begin(), kObjectUid.end(), bytes.begin() + 4);
    std::size_t at = put32(bytes, 4 + kObjectUid.size(), kVersion);
    at = put32(bytes, at, id.object_type);
    at = put64(bytes, at, id.store_id);
    put64(bytes, at, id.object);
    return bytes;
}

std::optional<ObjectEntryId> decode_object_entry_id(std::span<const BYTE> bytes)
{
    if (bytes.size() != kObjectSize || !has_uid(bytes, kObjectUid)) return std::nullopt;
    // Only 0 or the short-term flag is allowed in the first byte, and zero in the other three, so
    // both forms decode to the same ObjectEntryId.
    if ((bytes[0] != 0 && bytes[0] != kShortTerm) || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0) return std::nullopt;
    if (get32(bytes, 20) != kVersion) return std::nullopt;
    ObjectEntryId id{get32(bytes, 24), get64(bytes, 28), get64(bytes, 36)};
    if (id.object_type != MAPI_FOLDER && id.object_type != MAPI_MESSAGE) return std::nullopt;
    return id;
}

std::vector<BYTE> encode_store_entry_id(const StoreEntryId& id)
{
    std::vector<BYTE> bytes(kStoreHeaderSize, 0);
    std::copy(kStoreUid.begin(), kStoreUid.end(), bytes.begin() + 4);
    // The inner put32 writes the version at 20 and returns 24, where the outer one writes the
    // flags.
    put32(bytes, put32(bytes, 4 + kStoreUid.size(), kVersion), id.flags);
    bytes.insert(bytes.end(), id.store_dn.begin(), id.store_dn.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), id.mailbox_dn.begin(), id.mailbox_dn.end());
    bytes.push_back(0);
    return bytes;
}

std::optional<StoreEntryId> decode_store_entry_id(std::span<const BYTE> bytes)
{
    // The header plus two NULs makes 30 bytes, which is the smallest valid ID: the one for two
    // empty DNs.
    if (bytes.size() < kStoreHeaderSize + 2 || !has_uid(bytes, kStoreUid) || get32(bytes, 20) != kVersion)
        return std::nullopt;
    if (bytes.back() != 0) return std::nullopt;
    // text leaves out the final NUL, and the first NUL inside it ends the store DN. The mailbox DN
    // may hold no other NUL, e.g. "a\0b\0" after the header gives store "a" and mailbox "b".
    auto text = bytes.subspan(kStoreHeaderSize, bytes.size() - kStoreHeaderSize - 1);
    auto separator = std::ranges::find(text, BYTE{0});
    if (separator == text.end()) return std::nullopt;
    auto mailbox = std::span<const BYTE>(separator + 1, text.end());
    if (std::ranges::find(mailbox, BYTE{0}) != mailbox.end()) return std::nullopt;
    return StoreEntryId{get32(bytes, 24), std::string(text.begin(), separator), std::string(mailbox.begin(), mailbox.end())};
}

std::span<const BYTE> entry_id_bytes(ULONG cb, const ENTRYID* lpEntryId)
{
    if (cb == 0 || lpEntryId == nullptr) return {};
    return {reinterpret_cast<const BYTE*>(lpEntryId), cb};
}

HRESULT copy_entry_id(std::span<const BYTE> bytes, ULONG* lpcb, LPENTRYID* lppEntryId)
{
    LPVOID buffer = nullptr;
    // On an allocation failure the out values are left as they were and that code is returned.
    // memcpy is skipped for empty bytes, whose data pointer may be null.
    if (SCODE sc = MAPIAllocateBuffer(static_cast<ULONG>(bytes.size()), &buffer); FAILED(sc)) return sc;
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    *lpcb = static_cast<ULONG>(bytes.size());
    *lppEntryId = static_cast<LPENTRYID>(buffer);
    return S_OK;
}

}  // namespace simhost::mapi

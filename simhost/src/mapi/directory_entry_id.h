// Entry IDs of directory objects: four zero flag bytes, the directory provider's UID, a
// version, the object's display type and its DN in the ANSI code page with a NUL. The
// address book reads the same entry IDs. DNs are UTF-8 on this side, as the database
// keeps them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/mapi_prop.h"

namespace simhost::mapi {

// Display types (PR_DISPLAY_TYPE) of directory objects.
inline constexpr ULONG DT_MAILUSER = 0x00000000;
inline constexpr ULONG DT_DISTLIST = 0x00000001;
inline constexpr ULONG DT_REMOTE_MAILUSER = 0x00000006;
inline constexpr ULONG DT_CONTAINER = 0x00000100;

// The display type and the object type of an object class.
ULONG display_type_of(std::string_view objectClass);
ULONG object_type_of(std::string_view objectClass);

std::vector<BYTE> directory_entry_id(std::string_view dn, ULONG displayType);
// The DN of a directory entry ID; nullopt for any other bytes.
std::optional<std::string> directory_dn_of(std::span<const BYTE> entryId);

}  // namespace simhost::mapi

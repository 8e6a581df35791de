// Interface identifiers and the reference-counted object root that every MAPI object
// derives from. The live-object count lets a test show that nothing was left unreleased.
#pragma once

#include <cstddef>
#include <cstring>

#include "simhost/wintypes.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCIID = const IID*;
using REFIID = const IID&;

inline bool IsEqualGUID(const GUID& first, const GUID& second)
{
    return std::memcmp(&first, &second, sizeof(GUID)) == 0;
}
inline bool operator==(const GUID& first, const GUID& second) { return IsEqualGUID(first, second); }

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The root of every interface. An object starts with one reference, held by whoever
// received it; Release of the last reference destroys it.
class IUnknown {
public:
    // QueryInterface: S_OK and a new reference in *object for a supported interface;
    // E_NOINTERFACE and null otherwise.
    virtual HRESULT QueryInterface(REFIID iid, LPVOID* object) = 0;
    // AddRef / Release: the reference count after the call.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

namespace simhost::mapi {

// Objects created and not yet destroyed in this process.
std::size_t live_objects();

}  // namespace simhost::mapi

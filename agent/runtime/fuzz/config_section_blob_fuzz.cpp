// Fuzz target for the section blob decoder: whatever the bytes, the decoder must neither
// read outside them nor leak, every pointer of a decoded array must be readable, and the
// memory a decode holds at once stays in proportion to the blob's own size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_section_blob.h"

namespace {

// Where the sums of the touched bytes go, so that the reads are not left out.
volatile size_t g_touched = 0;

// Touches every byte a decoded value points to, so the sanitizer checks them, and gives
// their sum.
size_t Touch(const SPropValue& prop)
{
    size_t sum = 0;
    const PV& v = prop.Value;
    switch (PROP_TYPE(prop.ulPropTag)) {
    case PT_STRING8: sum += std::strlen(v.lpszA); break;
    case PT_UNICODE: sum += std::char_traits<WCHAR>::length(v.lpszW); break;
    case PT_CLSID: sum += v.lpguid->Data1; break;
    case PT_BINARY: for (ULONG i = 0; i < v.bin.cb; ++i) sum += v.bin.lpb[i]; break;
    case PT_MV_STRING8: for (ULONG i = 0; i < v.MVszA.cValues; ++i) sum += std::strlen(v.MVszA.lppszA[i]); break;
    case PT_MV_UNICODE:
        for (ULONG i = 0; i < v.MVszW.cValues; ++i) sum += std::char_traits<WCHAR>::length(v.MVszW.lppszW[i]);
        break;
    case PT_MV_BINARY:
        for (ULONG i = 0; i < v.MVbin.cValues; ++i)
            for (ULONG j = 0; j < v.MVbin.lpbin[i].cb; ++j) sum += v.MVbin.lpbin[i].lpb[j];
        break;
    case PT_MV_CLSID: for (ULONG i = 0; i < v.MVguid.cValues; ++i) sum += v.MVguid.lpguid[i].Data1; break;
    case PT_MV_I2: case PT_MV_LONG: case PT_MV_R4: case PT_MV_DOUBLE: case PT_MV_CURRENCY:
    case PT_MV_APPTIME: case PT_MV_I8: case PT_MV_SYSTIME: {
        ULONG ulBase = PROP_TYPE(prop.ulPropTag) & ~MV_FLAG;
        size_t cbElement = ulBase == PT_I2 ? 2 : (ulBase == PT_LONG || ulBase == PT_R4) ? 4 : 8;
        // Every multi-valued member is a count and an array pointer.
        const auto* pb = reinterpret_cast<const BYTE*>(v.MVl.lpl);
        for (size_t i = 0; i < v.MVl.cValues * cbElement; ++i) sum += pb[i];
        break;
    }
    default: break;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so a read one byte past the blob is caught.
    std::vector<BYTE> blob(data, data + size);
    const BYTE* lpb = blob.empty() ? nullptr : blob.data();
    auto cb = static_cast<ULONG>(blob.size());

    for (bool fWithName : {false, true}) {
        simhost::mapi::reset_peak_bytes();
        LPSTR lpszName = nullptr;
        ULONG cValues = 0;
        LPSPropValue lpProps = nullptr;
        HRESULT hr = HrDecodeSectionBlobA(cb, lpb, fWithName ? &lpszName : nullptr, &cValues, &lpProps);
        if (SUCCEEDED(hr)) {
            if (lpszName != nullptr) (void)std::strlen(lpszName);
            for (ULONG i = 0; i < cValues; ++i) g_touched = Touch(lpProps[i]);
            MAPIFreeBuffer(lpProps);
            MAPIFreeBuffer(lpszName);
        } else if (lpszName != nullptr || lpProps != nullptr) {
            std::fprintf(stderr, "decoder wrote an output on failure\n");
            std::abort();
        }
        // Values take at most about twice their bytes in memory (pointers are twice the
        // size of the offsets they replace), the name three times its bytes.
        if (simhost::mapi::peak_bytes() > 3 * size + 64) {
            std::fprintf(stderr, "decoder held %zu bytes for a blob of %zu\n", simhost::mapi::peak_bytes(), size);
            std::abort();
        }
    }
    if (simhost::mapi::live_buffers() != 0) {
        std::fprintf(stderr, "decoder leaked a MAPI buffer\n");
        std::abort();
    }
    return 0;
}

// The blob comes from the directory, written by a tool outside this system, so every
// count and offset in it is checked against the value area before it is followed, with
// 64-bit arithmetic that cannot wrap. The values are built afresh in native layout; the
// blob itself is never written to.
#include "config_section_blob.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "simhost/code_page.h"

namespace {

const ULONG cbSectionHeaderFields = 12;  // marker, version, value count

WORD WReadLE16(const BYTE* pb) { return static_cast<WORD>(pb[0] | (pb[1] << 8)); }

ULONG UlReadLE32(const BYTE* pb)
{
    return static_cast<ULONG>(pb[0]) | (static_cast<ULONG>(pb[1]) << 8) | (static_cast<ULONG>(pb[2]) << 16) |
           (static_cast<ULONG>(pb[3]) << 24);
}

uint64_t UllReadLE64(const BYTE* pb) { return UlReadLE32(pb) | (static_cast<uint64_t>(UlReadLE32(pb + 4)) << 32); }

// What one element of a type takes in the wire image and in memory.
struct ElementLayout {
    ULONG cbWire;
    ULONG cbNative;
};

// Layouts of the single-valued types that multi-valued properties are made of. The
// elements of a GUID array are the GUIDs themselves, as in memory.
bool FGetElementLayout(ULONG ulBaseType, ElementLayout* pLayout)
{
    switch (ulBaseType) {
    case PT_I2: *pLayout = {2, sizeof(short)}; return true;
    case PT_LONG: *pLayout = {4, sizeof(LONG)}; return true;
    case PT_R4: *pLayout = {4, sizeof(float)}; return true;
    case PT_DOUBLE: *pLayout = {8, sizeof(double)}; return true;
    case PT_CURRENCY: *pLayout = {8, sizeof(CURRENCY)}; return true;
    case PT_APPTIME: *pLayout = {8, sizeof(double)}; return true;
    case PT_I8: *pLayout = {8, sizeof(int64_t)}; return true;
    case PT_SYSTIME: *pLayout = {8, sizeof(FILETIME)}; return true;
    case PT_CLSID: *pLayout = {16, sizeof(GUID)}; return true;
    case PT_STRING8: *pLayout = {4, sizeof(LPSTR)}; return true;
    case PT_UNICODE: *pLayout = {4, sizeof(LPWSTR)}; return true;
    case PT_BINARY: *pLayout = {8, sizeof(SBinary)}; return true;
    default: return false;
    }
}

// The value area and the buffer that the decoded values are chained to.
struct DecodeContext {
    const BYTE* pbArea;
    uint64_t cbArea;
    LPVOID lpvRoot;
    uint64_t cbOccupied;  // records and targets as the wire image counts them
};

// A target of cbTarget bytes at ibTarget lies inside the value area.
bool FInArea(const DecodeContext& ctx, uint64_t ibTarget, uint64_t cbTarget)
{
    return ibTarget <= ctx.cbArea && cbTarget <= ctx.cbArea - ibTarget;
}

// Bytes the value area has left for targets not yet counted.
uint64_t CbUnoccupied(const DecodeContext& ctx) { return ctx.cbArea - ctx.cbOccupied; }

// Counts a target of cbTarget bytes as occupied, before anything is allocated or copied
// for it. Targets that share bytes count once for each use, as the writer never shares
// them; so a blob whose values point many times at one large target is refused at the
// first use that no longer fits, and what decoding costs stays in proportion to the
// blob's own size.
HRESULT HrOccupy(DecodeContext& ctx, uint64_t cbTarget)
{
    if (cbTarget > CbUnoccupied(ctx)) return E_FAIL;
    ctx.cbOccupied += cbTarget;
    return S_OK;
}

HRESULT HrAllocateMore(DecodeContext& ctx, uint64_t cb, LPVOID* lppv)
{
    if (cb > UINT32_MAX) return E_FAIL;
    return MAPIAllocateMore(static_cast<ULONG>(cb), ctx.lpvRoot, lppv);
}

HRESULT HrDecodeString8(DecodeContext& ctx, ULONG ibString, LPSTR* lppsz)
{
    if (ibString >= ctx.cbArea) return E_FAIL;
    // The NUL is looked for only as far as the string could still fit.
    uint64_t cbSearch = std::min(ctx.cbArea - ibString, CbUnoccupied(ctx));
    const void* pvNul = std::memchr(ctx.pbArea + ibString, 0, static_cast<size_t>(cbSearch));
    if (pvNul == nullptr) return E_FAIL;
    uint64_t cbString = static_cast<const BYTE*>(pvNul) - (ctx.pbArea + ibString) + 1;
    if (HRESULT hr = HrOccupy(ctx, cbString); FAILED(hr)) return hr;
    LPVOID lpv = nullptr;
    if (HRESULT hr = HrAllocateMore(ctx, cbString, &lpv); FAILED(hr)) return hr;
    std::memcpy(lpv, ctx.pbArea + ibString, static_cast<size_t>(cbString));
    *lppsz = static_cast<LPSTR>(lpv);
    return S_OK;
}

HRESULT HrDecodeUnicode(DecodeContext& ctx, ULONG ibString, LPWSTR* lppwsz)
{
    uint64_t cch = 0;
    for (;; ++cch) {
        // The terminator is looked for only as far as the string could still fit.
        if (!FInArea(ctx, ibString + 2 * cch, 2) || 2 * (cch + 1) > CbUnoccupied(ctx)) return E_FAIL;
        if (WReadLE16(ctx.pbArea + ibString + 2 * cch) == 0) break;
    }
    if (HRESULT hr = HrOccupy(ctx, 2 * (cch + 1)); FAILED(hr)) return hr;
    LPVOID lpv = nullptr;
    if (HRESULT hr = HrAllocateMore(ctx, 2 * (cch + 1), &lpv); FAILED(hr)) return hr;
    auto* lpwsz = static_cast<LPWSTR>(lpv);
    for (uint64_t ich = 0; ich <= cch; ++ich) lpwsz[ich] = WReadLE16(ctx.pbArea + ibString + 2 * ich);
    *lppwsz = lpwsz;
    return S_OK;
}

HRESULT HrDecodeBinary(DecodeContext& ctx, ULONG cbData, ULONG ibData, SBinary* pbin)
{
    if (!FInArea(ctx, ibData, cbData)) return E_FAIL;
    if (HRESULT hr = HrOccupy(ctx, cbData); FAILED(hr)) return hr;
    LPVOID lpv = nullptr;
    if (HRESULT hr = HrAllocateMore(ctx, cbData, &lpv); FAILED(hr)) return hr;
    if (cbData != 0) std::memcpy(lpv, ctx.pbArea + ibData, cbData);
    pbin->cb = cbData;
    pbin->lpb = static_cast<LPBYTE>(lpv);
    return S_OK;
}

GUID GuidRead(const BYTE* pb)
{
    GUID guid;
    guid.Data1 = UlReadLE32(pb);
    guid.Data2 = WReadLE16(pb + 4);
    guid.Data3 = WReadLE16(pb + 6);
    std::memcpy(guid.Data4, pb + 8, sizeof(guid.Data4));
    return guid;
}

// Stores a value of a native type at pbNative, which may be any slot of the value union
// or an element of an array.
template <typename T>
void StoreNative(BYTE* pbNative, T value)
{
    std::memcpy(pbNative, &value, sizeof(T));
}

// Decodes one element of ulBaseType from its wire bytes into its native slot. Fixed-size
// values are read field by field; strings and binaries follow their offsets.
HRESULT HrDecodeElement(DecodeContext& ctx, ULONG ulBaseType, const BYTE* pbWire, BYTE* pbNative)
{
    switch (ulBaseType) {
    case PT_I2:
        StoreNative(pbNative, static_cast<short>(WReadLE16(pbWire)));
        return S_OK;
    case PT_BOOLEAN:
        StoreNative(pbNative, static_cast<unsigned short>(WReadLE16(pbWire)));
        return S_OK;
    case PT_LONG:
    case PT_ERROR:
    case PT_R4:
        StoreNative(pbNative, UlReadLE32(pbWire));
        return S_OK;
    case PT_DOUBLE:
    case PT_APPTIME:
    case PT_CURRENCY:
    case PT_I8:
        StoreNative(pbNative, UllReadLE64(pbWire));
        return S_OK;
    case PT_SYSTIME:
        StoreNative(pbNative, FILETIME{UlReadLE32(pbWire), UlReadLE32(pbWire + 4)});
        return S_OK;
    case PT_CLSID:
        StoreNative(pbNative, GuidRead(pbWire));
        return S_OK;
    case PT_STRING8: {
        LPSTR lpsz = nullptr;
        if (HRESULT hr = HrDecodeString8(ctx, UlReadLE32(pbWire), &lpsz); FAILED(hr)) return hr;
        StoreNative(pbNative, lpsz);
        return S_OK;
    }
    case PT_UNICODE: {
        LPWSTR lpwsz = nullptr;
        if (HRESULT hr = HrDecodeUnicode(ctx, UlReadLE32(pbWire), &lpwsz); FAILED(hr)) return hr;
        StoreNative(pbNative, lpwsz);
        return S_OK;
    }
    case PT_BINARY: {
        SBinary bin{};
        if (HRESULT hr = HrDecodeBinary(ctx, UlReadLE32(pbWire), UlReadLE32(pbWire + 4), &bin); FAILED(hr))
            return hr;
        StoreNative(pbNative, bin);
        return S_OK;
    }
    default:
        return E_FAIL;
    }
}

// A single-valued GUID is an offset to its 16 bytes.
HRESULT HrDecodeGuidValue(DecodeContext& ctx, ULONG ibGuid, LPGUID* lppguid)
{
    if (!FInArea(ctx, ibGuid, sizeof(GUID))) return E_FAIL;
    if (HRESULT hr = HrOccupy(ctx, sizeof(GUID)); FAILED(hr)) return hr;
    LPVOID lpv = nullptr;
    if (HRESULT hr = HrAllocateMore(ctx, sizeof(GUID), &lpv); FAILED(hr)) return hr;
    StoreNative(static_cast<BYTE*>(lpv), GuidRead(ctx.pbArea + ibGuid));
    *lppguid = static_cast<LPGUID>(lpv);
    return S_OK;
}

// A multi-valued value is an element count and the offset of the element array.
HRESULT HrDecodeMultiValue(DecodeContext& ctx, ULONG ulBaseType, const BYTE* pbValue, PV* ppv)
{
    ElementLayout layout{};
    if (!FGetElementLayout(ulBaseType, &layout)) return E_FAIL;
    ULONG cValues = UlReadLE32(pbValue);
    ULONG ibArray = UlReadLE32(pbValue + 4);
    uint64_t cbWireArray = static_cast<uint64_t>(cValues) * layout.cbWire;
    if (!FInArea(ctx, ibArray, cbWireArray)) return E_FAIL;
    if (HRESULT hr = HrOccupy(ctx, cbWireArray); FAILED(hr)) return hr;
    LPVOID lpvArray = nullptr;
    if (HRESULT hr = HrAllocateMore(ctx, static_cast<uint64_t>(cValues) * layout.cbNative, &lpvArray); FAILED(hr))
        return hr;
    auto* pbNative = static_cast<BYTE*>(lpvArray);
    for (ULONG iValue = 0; iValue < cValues; ++iValue) {
        const BYTE* pbElement = ctx.pbArea + ibArray + static_cast<uint64_t>(iValue) * layout.cbWire;
        HRESULT hr = HrDecodeElement(ctx, ulBaseType, pbElement, pbNative + static_cast<size_t>(iValue) * layout.cbNative);
        if (FAILED(hr)) return hr;
    }
    // Every multi-valued member of the union is a count followed by an array pointer.
    ppv->MVl.cValues = cValues;
    StoreNative(reinterpret_cast<BYTE*>(&ppv->MVl.lpl), lpvArray);
    return S_OK;
}

HRESULT HrDecodeRecord(DecodeContext& ctx, const BYTE* pbRecord, SPropValue* lpProp)
{
    ULONG ulPropTag = UlReadLE32(pbRecord);
    const BYTE* pbValue = pbRecord + 8;
    ULONG ulType = PROP_TYPE(ulPropTag);
    lpProp->ulPropTag = ulPropTag;
    lpProp->dwAlignPad = 0;
    std::memset(&lpProp->Value, 0, sizeof(lpProp->Value));
    auto* pbNative = reinterpret_cast<BYTE*>(&lpProp->Value);

    if ((ulType & MV_FLAG) != 0) return HrDecodeMultiValue(ctx, ulType & ~MV_FLAG, pbValue, &lpProp->Value);
    switch (ulType) {
    case PT_BOOLEAN:
    case PT_I2:
    case PT_LONG:
    case PT_R4:
    case PT_ERROR:
    case PT_I8:
    case PT_SYSTIME:
    case PT_DOUBLE:
    case PT_CURRENCY:
    case PT_APPTIME:
    case PT_STRING8:
    case PT_UNICODE:
    case PT_BINARY:
        return HrDecodeElement(ctx, ulType, pbValue, pbNative);
    case PT_CLSID:
        return HrDecodeGuidValue(ctx, UlReadLE32(pbValue), &lpProp->Value.lpguid);
    default:
        return E_FAIL;
    }
}

// Builds the native array of cValues values from the value area.
HRESULT HrDecodeValueArea(const BYTE* pbArea, uint64_t cbArea, ULONG cValues, LPSPropValue* lppProps)
{
    uint64_t cbRecords = static_cast<uint64_t>(cValues) * cbSectionBlobRecord;
    if (cbRecords > cbArea) return E_FAIL;
    uint64_t cbArray = static_cast<uint64_t>(cValues) * sizeof(SPropValue);
    if (cbArray > UINT32_MAX) return E_FAIL;

    LPVOID lpvArray = nullptr;
    if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(cbArray), &lpvArray); FAILED(hr)) return hr;
    DecodeContext ctx{pbArea, cbArea, lpvArray, cbRecords};
    auto* lpProps = static_cast<LPSPropValue>(lpvArray);
    HRESULT hr = S_OK;
    for (ULONG iValue = 0; iValue < cValues && SUCCEEDED(hr); ++iValue)
        hr = HrDecodeRecord(ctx, pbArea + static_cast<uint64_t>(iValue) * cbSectionBlobRecord, &lpProps[iValue]);
    if (FAILED(hr)) {
        MAPIFreeBuffer(lpvArray);
        return hr;
    }
    *lppProps = lpProps;
    return S_OK;
}

}  // namespace

HRESULT HrWideCopy(LPCWSTR lpwsz, LPWSTR* lppwszCopy)
{
    if (lpwsz == nullptr || lppwszCopy == nullptr) return E_INVALIDARG;
    uint64_t cb = (std::char_traits<WCHAR>::length(lpwsz) + 1) * uint64_t{sizeof(WCHAR)};
    if (cb > UINT32_MAX) return E_FAIL;
    LPVOID lpv = nullptr;
    if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(cb), &lpv); FAILED(hr)) return hr;
    std::memcpy(lpv, lpwsz, static_cast<size_t>(cb));
    *lppwszCopy = static_cast<LPWSTR>(lpv);
    return S_OK;
}

HRESULT HrWideToAnsiCopy(LPCWSTR lpwsz, LPSTR* lppszCopy)
{
    if (lpwsz == nullptr || lppszCopy == nullptr) return E_INVALIDARG;
    size_t cch = std::char_traits<WCHAR>::length(lpwsz);
    if (cch > INT32_MAX) return E_FAIL;
    const DWORD dwFlags = WC_COMPOSITECHECK | WC_SEPCHARS;
    int cbConverted = 0;
    if (cch != 0) {
        cbConverted = WideCharToMultiByte(CP_ACP, dwFlags, lpwsz, static_cast<int>(cch), nullptr, 0, nullptr, nullptr);
        if (cbConverted <= 0) return E_FAIL;
    }
    LPVOID lpv = nullptr;
    if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(cbConverted) + 1, &lpv); FAILED(hr)) return hr;
    auto* lpsz = static_cast<LPSTR>(lpv);
    if (cch != 0 &&
        WideCharToMultiByte(CP_ACP, dwFlags, lpwsz, static_cast<int>(cch), lpsz, cbConverted, nullptr, nullptr) !=
            cbConverted) {
        MAPIFreeBuffer(lpv);
        return E_FAIL;
    }
    lpsz[cbConverted] = '\0';
    *lppszCopy = lpsz;
    return S_OK;
}

HRESULT HrDecodeSectionBlob(ULONG cb, const BYTE* lpb, LPWSTR* lppwszName, ULONG* lpcValues, LPSPropValue* lppProps)
{
    if (lpcValues == nullptr || lppProps == nullptr || (lpb == nullptr && cb != 0)) return E_INVALIDARG;

    // The name ends at the first 0x0000 code unit that lies wholly inside the blob.
    uint64_t cchName = 0;
    for (;; ++cchName) {
        if (2 * cchName + 2 > cb) return E_FAIL;
        if (WReadLE16(lpb + 2 * cchName) == 0) break;
    }
    uint64_t ibFields = 2 * cchName + 2;
    if (ibFields + cbSectionHeaderFields > cb) return E_FAIL;

    LPWSTR lpwszName = nullptr;
    if (lppwszName != nullptr) {
        std::u16string wszName;
        for (uint64_t ich = 0; ich < cchName; ++ich) wszName.push_back(WReadLE16(lpb + 2 * ich));
        if (HRESULT hr = HrWideCopy(wszName.c_str(), &lpwszName); FAILED(hr)) return hr;
    }

    HRESULT hr = S_OK;
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    if (UlReadLE32(lpb + ibFields) != ulSectionBlobMarker || UlReadLE32(lpb + ibFields + 4) != ulSectionBlobVersion) {
        hr = E_FAIL;
    } else {
        cValues = UlReadLE32(lpb + ibFields + 8);
        uint64_t ibArea = ibFields + cbSectionHeaderFields;
        if (cValues != 0) hr = HrDecodeValueArea(lpb + ibArea, cb - ibArea, cValues, &lpProps);
    }
    if (FAILED(hr)) {
        MAPIFreeBuffer(lpwszName);
        return hr;
    }
    if (lppwszName != nullptr) *lppwszName = lpwszName;
    *lpcValues = cValues;
    *lppProps = lpProps;
    return S_OK;
}

HRESULT HrDecodeSectionBlobA(ULONG cb, const BYTE* lpb, LPSTR* lppszName, ULONG* lpcValues, LPSPropValue* lppProps)
{
    if (lppszName == nullptr) return HrDecodeSectionBlob(cb, lpb, nullptr, lpcValues, lppProps);

    LPWSTR lpwszName = nullptr;
    ULONG cValues = 0;
    LPSPropValue lpProps = nullptr;
    HRESULT hr = HrDecodeSectionBlob(cb, lpb, &lpwszName, &cValues, &lpProps);
    if (FAILED(hr)) return hr;
    LPSTR lpszName = nullptr;
    hr = HrWideToAnsiCopy(lpwszName, &lpszName);
    MAPIFreeBuffer(lpwszName);
    if (FAILED(hr)) {
        MAPIFreeBuffer(lpProps);
        return hr;
    }
    *lppszName = lpszName;
    *lpcValues = cValues;
    *lppProps = lpProps;
    return S_OK;
}

// The blob comes from the directory, written by a tool outside this system, so every
// count and offset in it is checked against the value area before it is followed, with
// 64-bit arithmetic that cannot wrap. The values are built afresh in native layout in one
// MAPI buffer: a first walk checks the blob and measures what the values take, a second
// walk fills the buffer. No value costs an allocation of its own, so a blob of millions
// of empty elements costs what its native array takes and no bookkeeping beside. The blob
// itself is never written to.
#include "config_section_blob.h"

#include <algorithm>
#include <cstddef>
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
    ULONG cbAlign;
};

// Layouts of the single-valued types that multi-valued properties are made of. The
// elements of a GUID array are the GUIDs themselves, as in memory.
bool FGetElementLayout(ULONG ulBaseType, ElementLayout* pLayout)
{
    switch (ulBaseType) {
    case PT_I2: *pLayout = {2, sizeof(short), alignof(short)}; return true;
    case PT_LONG: *pLayout = {4, sizeof(LONG), alignof(LONG)}; return true;
    case PT_R4: *pLayout = {4, sizeof(float), alignof(float)}; return true;
    case PT_DOUBLE: *pLayout = {8, sizeof(double), alignof(double)}; return true;
    case PT_CURRENCY: *pLayout = {8, sizeof(CURRENCY), alignof(CURRENCY)}; return true;
    case PT_APPTIME: *pLayout = {8, sizeof(double), alignof(double)}; return true;
    case PT_I8: *pLayout = {8, sizeof(int64_t), alignof(int64_t)}; return true;
    case PT_SYSTIME: *pLayout = {8, sizeof(FILETIME), alignof(FILETIME)}; return true;
    case PT_CLSID: *pLayout = {16, sizeof(GUID), alignof(GUID)}; return true;
    case PT_STRING8: *pLayout = {4, sizeof(LPSTR), alignof(LPSTR)}; return true;
    case PT_UNICODE: *pLayout = {4, sizeof(LPWSTR), alignof(LPWSTR)}; return true;
    case PT_BINARY: *pLayout = {8, sizeof(SBinary), alignof(SBinary)}; return true;
    default: return false;
    }
}

// The value area and the buffer the decoded values go to. While measuring, pbOut is null:
// nothing is written, and only cbOut, the bytes the values take, moves.
struct DecodeContext {
    const BYTE* pbArea;
    uint64_t cbArea;
    uint64_t cbOccupied;  // records and targets as the wire image counts them
    BYTE* pbOut;
    uint64_t cbOut;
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

// The next cb bytes of the buffer at the alignment their type needs; null while measuring.
BYTE* PbTake(DecodeContext& ctx, uint64_t cb, uint64_t cbAlign)
{
    ctx.cbOut = (ctx.cbOut + cbAlign - 1) / cbAlign * cbAlign;
    BYTE* pb = ctx.pbOut == nullptr ? nullptr : ctx.pbOut + ctx.cbOut;
    ctx.cbOut += cb;
    return pb;
}

// Writes into the buffer; does nothing while measuring.
void CopyOut(BYTE* pbNative, const void* pv, size_t cb)
{
    if (pbNative != nullptr && cb != 0) std::memcpy(pbNative, pv, cb);
}

// Stores a value of a native type at pbNative, which may be any slot of the value union
// or an element of an array.
template <typename T>
void StoreNative(BYTE* pbNative, T value)
{
    CopyOut(pbNative, &value, sizeof(T));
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
    BYTE* pb = PbTake(ctx, cbString, 1);
    CopyOut(pb, ctx.pbArea + ibString, static_cast<size_t>(cbString));
    *lppsz = reinterpret_cast<LPSTR>(pb);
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
    BYTE* pb = PbTake(ctx, 2 * (cch + 1), alignof(WCHAR));
    for (uint64_t ich = 0; pb != nullptr && ich <= cch; ++ich)
        StoreNative(pb + 2 * ich, static_cast<WCHAR>(WReadLE16(ctx.pbArea + ibString + 2 * ich)));
    *lppwsz = reinterpret_cast<LPWSTR>(pb);
    return S_OK;
}

HRESULT HrDecodeBinary(DecodeContext& ctx, ULONG cbData, ULONG ibData, SBinary* pbin)
{
    if (!FInArea(ctx, ibData, cbData)) return E_FAIL;
    if (HRESULT hr = HrOccupy(ctx, cbData); FAILED(hr)) return hr;
    BYTE* pb = PbTake(ctx, cbData, 1);
    CopyOut(pb, ctx.pbArea + ibData, cbData);
    pbin->cb = cbData;
    pbin->lpb = pb;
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

// A single-valued GUID is an offset to its 16 bytes; its slot gets a pointer to them.
HRESULT HrDecodeGuidValue(DecodeContext& ctx, ULONG ibGuid, BYTE* pbNative)
{
    if (!FInArea(ctx, ibGuid, sizeof(GUID))) return E_FAIL;
    if (HRESULT hr = HrOccupy(ctx, sizeof(GUID)); FAILED(hr)) return hr;
    BYTE* pb = PbTake(ctx, sizeof(GUID), alignof(GUID));
    StoreNative(pb, GuidRead(ctx.pbArea + ibGuid));
    StoreNative(pbNative, reinterpret_cast<LPGUID>(pb));
    return S_OK;
}

// A multi-valued value is an element count and the offset of the element array.
HRESULT HrDecodeMultiValue(DecodeContext& ctx, ULONG ulBaseType, const BYTE* pbValue, BYTE* pbNative)
{
    ElementLayout layout{};
    if (!FGetElementLayout(ulBaseType, &layout)) return E_FAIL;
    ULONG cValues = UlReadLE32(pbValue);
    ULONG ibArray = UlReadLE32(pbValue + 4);
    uint64_t cbWireArray = static_cast<uint64_t>(cValues) * layout.cbWire;
    if (!FInArea(ctx, ibArray, cbWireArray)) return E_FAIL;
    if (HRESULT hr = HrOccupy(ctx, cbWireArray); FAILED(hr)) return hr;
    BYTE* pbArray = PbTake(ctx, static_cast<uint64_t>(cValues) * layout.cbNative, layout.cbAlign);
    for (ULONG iValue = 0; iValue < cValues; ++iValue) {
        const BYTE* pbElement = ctx.pbArea + ibArray + static_cast<uint64_t>(iValue) * layout.cbWire;
        BYTE* pbNative = pbArray == nullptr ? nullptr : pbArray + static_cast<size_t>(iValue) * layout.cbNative;
        if (HRESULT hr = HrDecodeElement(ctx, ulBaseType, pbElement, pbNative); FAILED(hr)) return hr;
    }
    // Every multi-valued member of the union is a count followed by an array pointer.
    if (pbNative != nullptr) {
        StoreNative(pbNative + offsetof(SLongArray, cValues), cValues);
        StoreNative(pbNative + offsetof(SLongArray, lpl), pbArray);
    }
    return S_OK;
}

// Decodes one record into lpProp, or only checks and measures it when lpProp is null.
HRESULT HrDecodeRecord(DecodeContext& ctx, const BYTE* pbRecord, SPropValue* lpProp)
{
    ULONG ulPropTag = UlReadLE32(pbRecord);
    const BYTE* pbValue = pbRecord + 8;
    ULONG ulType = PROP_TYPE(ulPropTag);
    BYTE* pbNative = nullptr;
    if (lpProp != nullptr) {
        lpProp->ulPropTag = ulPropTag;
        lpProp->dwAlignPad = 0;
        std::memset(&lpProp->Value, 0, sizeof(lpProp->Value));
        pbNative = reinterpret_cast<BYTE*>(&lpProp->Value);
    }

    if ((ulType & MV_FLAG) != 0) return HrDecodeMultiValue(ctx, ulType & ~MV_FLAG, pbValue, pbNative);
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
        return HrDecodeGuidValue(ctx, UlReadLE32(pbValue), pbNative);
    default:
        return E_FAIL;
    }
}

// Walks the cValues records of the value area: into lpProps, the start of a buffer of
// cbOut bytes, or only checking and measuring when lpProps is null. The records come
// first in the buffer, their data after them.
HRESULT HrWalkValueArea(const BYTE* pbArea, uint64_t cbArea, ULONG cValues, LPSPropValue lpProps, uint64_t* lpcbOut)
{
    uint64_t cbRecords = static_cast<uint64_t>(cValues) * cbSectionBlobRecord;
    if (cbRecords > cbArea) return E_FAIL;
    DecodeContext ctx{pbArea, cbArea, cbRecords, reinterpret_cast<BYTE*>(lpProps), 0};
    PbTake(ctx, static_cast<uint64_t>(cValues) * sizeof(SPropValue), alignof(SPropValue));
    for (ULONG iValue = 0; iValue < cValues; ++iValue) {
        HRESULT hr = HrDecodeRecord(ctx, pbArea + static_cast<uint64_t>(iValue) * cbSectionBlobRecord,
                                    lpProps == nullptr ? nullptr : &lpProps[iValue]);
        if (FAILED(hr)) return hr;
    }
    *lpcbOut = ctx.cbOut;
    return S_OK;
}

// Builds the native array of cValues values from the value area, in one MAPI buffer.
HRESULT HrDecodeValueArea(const BYTE* pbArea, uint64_t cbArea, ULONG cValues, LPSPropValue* lppProps)
{
    uint64_t cbOut = 0;
    if (HRESULT hr = HrWalkValueArea(pbArea, cbArea, cValues, nullptr, &cbOut); FAILED(hr)) return hr;
    if (cbOut > UINT32_MAX) return E_FAIL;
    LPVOID lpvArray = nullptr;
    if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(cbOut), &lpvArray); FAILED(hr)) return hr;
    auto* lpProps = static_cast<LPSPropValue>(lpvArray);
    // The walk over a blob the first walk accepted accepts it again, in the same bytes.
    if (HRESULT hr = HrWalkValueArea(pbArea, cbArea, cValues, lpProps, &cbOut); FAILED(hr)) {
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

// MAPI property values and the lists built from them: tags and types, SPropValue and
// its union, tag arrays, rows, address lists, entry lists, names, restrictions, sorts.
// Laid out naturally for this machine; wire images are the business of their decoders.
#pragma once

#include <cstddef>

#include "simhost/kernel.h"
#include "simhost/mapi_unknown.h"
#include "simhost/wintypes.h"

using LPBYTE = BYTE*;
using LPULONG = ULONG*;

// Property tags: type in bits 0 to 15, identifier in bits 16 to 31.
inline constexpr ULONG PROP_TYPE_MASK = 0x0000FFFF;
// A tag keeps its type in the low 16 bits and its identifier in the high 16, so 0x0037001E splits
// into type 0x001E (PT_STRING8) and identifier 0x0037.
constexpr ULONG PROP_TYPE(ULONG ulPropTag) { return ulPropTag & PROP_TYPE_MASK; }
constexpr ULONG PROP_ID(ULONG ulPropTag) { return ulPropTag >> 16; }
// Neither argument is masked, so the caller keeps the type within 16 bits; PROP_TAG(PT_STRING8,
// 0x37) gives 0x0037001E.
constexpr ULONG PROP_TAG(ULONG ulPropType, ULONG ulPropID) { return (ulPropID << 16) | ulPropType; }
// Keeps the identifier and replaces the whole type: 0x0037001E with PT_ERROR becomes 0x0037000A,
// and with PT_UNSPECIFIED becomes 0x00370000.
constexpr ULONG CHANGE_PROP_TYPE(ULONG ulPropTag, ULONG ulPropType)
{
    return (ulPropTag & 0xFFFF0000u) | ulPropType;
}

// ORed onto a single-valued type to give its multi-valued form, which reads its value from the
// matching array member of PV: PT_LONG 0x0003 becomes PT_MV_LONG 0x1003.
inline constexpr ULONG MV_FLAG = 0x1000;

inline constexpr ULONG PT_UNSPECIFIED = 0x0000;
inline constexpr ULONG PT_NULL = 0x0001;
inline constexpr ULONG PT_I2 = 0x0002;
inline constexpr ULONG PT_SHORT = PT_I2;
inline constexpr ULONG PT_LONG = 0x0003;
inline constexpr ULONG PT_I4 = PT_LONG;
inline constexpr ULONG PT_R4 = 0x0004;
inline constexpr ULONG PT_FLOAT = PT_R4;
inline constexpr ULONG PT_DOUBLE = 0x0005;
inline constexpr ULONG PT_R8 = PT_DOUBLE;
inline constexpr ULONG PT_CURRENCY = 0x0006;
inline constexpr ULONG PT_APPTIME = 0x0007;
// A value of this type carries an SCODE in PV::err in place of the property's value.
inline constexpr ULONG PT_ERROR = 0x000A;
inline constexpr ULONG PT_BOOLEAN = 0x000B;
inline constexpr ULONG PT_OBJECT = 0x000D;
inline constexpr ULONG PT_I8 = 0x0014;
inline constexpr ULONG PT_STRING8 = 0x001E;
inline constexpr ULONG PT_UNICODE = 0x001F;
inline constexpr ULONG PT_SYSTIME = 0x0040;
inline constexpr ULONG PT_CLSID = 0x0048;
inline constexpr ULONG PT_BINARY = 0x0102;

inline constexpr ULONG PT_MV_I2 = MV_FLAG | PT_I2;
inline constexpr ULONG PT_MV_LONG = MV_FLAG | PT_LONG;
inline constexpr ULONG PT_MV_R4 = MV_FLAG | PT_R4;
inline constexpr ULONG PT_MV_DOUBLE = MV_FLAG | PT_DOUBLE;
inline constexpr ULONG PT_MV_CURRENCY = MV_FLAG | PT_CURRENCY;
inline constexpr ULONG PT_MV_APPTIME = MV_FLAG | PT_APPTIME;
inline constexpr ULONG PT_MV_I8 = MV_FLAG | PT_I8;
inline constexpr ULONG PT_MV_STRING8 = MV_FLAG | PT_STRING8;
inline constexpr ULONG PT_MV_UNICODE = MV_FLAG | PT_UNICODE;
inline constexpr ULONG PT_MV_SYSTIME = MV_FLAG | PT_SYSTIME;
inline constexpr ULONG PT_MV_CLSID = MV_FLAG | PT_CLSID;
inline constexpr ULONG PT_MV_BINARY = MV_FLAG | PT_BINARY;

// A 64-bit currency amount in units of 1/10000.
struct CURRENCY {
    int64_t int64;
};

struct SBinary {
    ULONG cb;
    LPBYTE lpb;
};
using LPSBinary = SBinary*;

struct SShortArray { ULONG cValues; short* lpi; };
struct SLongArray { ULONG cValues; LONG* lpl; };
struct SRealArray { ULONG cValues; float* lpflt; };
struct SDoubleArray { ULONG cValues; double* lpdbl; };
struct SCurrencyArray { ULONG cValues; CURRENCY* lpcur; };
struct SAppTimeArray { ULONG cValues; double* lpat; };
struct SDateTimeArray { ULONG cValues; FILETIME* lpft; };
struct SBinaryArray { ULONG cValues; SBinary* lpbin; };
struct SLPSTRArray { ULONG cValues; LPSTR* lppszA; };
struct SWStringArray { ULONG cValues; LPWSTR* lppszW; };
struct SGuidArray { ULONG cValues; GUID* lpguid; };
struct SLargeIntegerArray { ULONG cValues; int64_t* lpli; };

// Which member is valid is chosen by PROP_TYPE of the owning SPropValue's tag; each multi-valued
// member pairs a count with a pointer to that many elements.
union PV {
    short i;            // PT_I2
    LONG l;             // PT_LONG
    ULONG ul;           // PT_LONG, unsigned
    float flt;          // PT_R4
    double dbl;         // PT_DOUBLE
    unsigned short b;   // PT_BOOLEAN
    CURRENCY cur;       // PT_CURRENCY
    double at;          // PT_APPTIME
    FILETIME ft;        // PT_SYSTIME
    LPSTR lpszA;        // PT_STRING8
    SBinary bin;        // PT_BINARY
    LPWSTR lpszW;       // PT_UNICODE
    LPGUID lpguid;      // PT_CLSID
    int64_t li;         // PT_I8
    SShortArray MVi;
    SLongArray MVl;
    SRealArray MVflt;
    SDoubleArray MVdbl;
    SCurrencyArray MVcur;
    SAppTimeArray MVat;
    SDateTimeArray MVft;
    SBinaryArray MVbin;
    SLPSTRArray MVszA;
    SWStringArray MVszW;
    SGuidArray MVguid;
    SLargeIntegerArray MVli;
    SCODE err;          // PT_ERROR
    LONG x;             // PT_NULL, PT_OBJECT
};

// dwAlignPad puts Value after two ULONGs, so the union's 8-byte members (double, int64_t,
// pointers) start on an 8-byte boundary when ULONG is 32 bits.
struct SPropValue {
    ULONG ulPropTag;
    ULONG dwAlignPad;
    PV Value;
};
using LPSPropValue = SPropValue*;

// Arrays that end in a run of elements: allocate them with the CbNew... sizes.
struct SPropTagArray {
    ULONG cValues;
    // Declared with one element, but the run really holds cValues tags; allocate with
    // CbNewSPropTagArray so the memory matches the count.
    ULONG aulPropTag[1];
};
using LPSPropTagArray = SPropTagArray*;
// The size is counted in size_t, as size_t{cTags} widens the count before the multiply, so a large
// count cannot wrap in ULONG arithmetic; 0 tags gives just the offset of the run, which is less
// than sizeof(SPropTagArray).
constexpr size_t CbNewSPropTagArray(ULONG cTags)
{
    return offsetof(SPropTagArray, aulPropTag) + size_t{cTags} * sizeof(ULONG);
}
// A tag array of a fixed size that can stand where an LPSPropTagArray is expected.
template <ULONG N>
struct SizedSPropTagArray {
    ULONG cValues;
    ULONG aulPropTag[N];
    // The cast works because cValues and the tag run lie as in SPropTagArray; cValues must be set,
    // no higher than N, before the pointer is handed on.
    LPSPropTagArray get() { return reinterpret_cast<LPSPropTagArray>(this); }
};

struct SRow {
    ULONG ulAdrEntryPad;
    ULONG cValues;
    LPSPropValue lpProps;
};
using LPSRow = SRow*;

struct SRowSet {
    ULONG cRows;
    SRow aRow[1];
};
using LPSRowSet = SRowSet*;
// Sized as CbNewSPropTagArray is: the header's offset plus cRows rows, counted in size_t.
constexpr size_t CbNewSRowSet(ULONG cRows) { return offsetof(SRowSet, aRow) + size_t{cRows} * sizeof(SRow); }

struct ADRENTRY {
    ULONG ulReserved1;
    ULONG cValues;
    // Laid out as SRow, with a count and a pointer to that many property values.
    LPSPropValue rgPropVals;
};
using LPADRENTRY = ADRENTRY*;

struct ADRLIST {
    ULONG cEntries;
    ADRENTRY aEntries[1];
};
using LPADRLIST = ADRLIST*;
constexpr size_t CbNewADRLIST(ULONG cEntries)
{
    return offsetof(ADRLIST, aEntries) + size_t{cEntries} * sizeof(ADRENTRY);
}

using ENTRYLIST = SBinaryArray;
using LPENTRYLIST = ENTRYLIST*;

// Named properties.
inline constexpr ULONG MNID_ID = 0;
inline constexpr ULONG MNID_STRING = 1;
// ulKind picks the member of Kind that is valid: MNID_ID reads lID, MNID_STRING reads lpwstrName.
struct MAPINAMEID {
    LPGUID lpguid;
    ULONG ulKind;
    union {
        LONG lID;
        LPWSTR lpwstrName;
    } Kind;
};
using LPMAPINAMEID = MAPINAMEID*;

// Restrictions: only the property restriction is offered.
inline constexpr ULONG RES_PROPERTY = 0x00000004;
inline constexpr ULONG RELOP_LT = 0;
inline constexpr ULONG RELOP_LE = 1;
inline constexpr ULONG RELOP_GT = 2;
inline constexpr ULONG RELOP_GE = 3;
inline constexpr ULONG RELOP_EQ = 4;
inline constexpr ULONG RELOP_NE = 5;

struct SPropertyRestriction {
    // One of the RELOP_ values, comparing the property under ulPropTag with the value that lpProp
    // points to.
    ULONG relop;
    ULONG ulPropTag;
    LPSPropValue lpProp;
};

struct SRestriction {
    // rt picks the member of res; RES_PROPERTY is the only kind declared, so res holds just
    // resProperty.
    ULONG rt;
    union {
        SPropertyRestriction resProperty;
    } res;
};
using LPSRestriction = SRestriction*;

// Sort orders.
inline constexpr ULONG TABLE_SORT_ASCEND = 0x00000000;
inline constexpr ULONG TABLE_SORT_DESCEND = 0x00000001;

struct SSortOrder {
    ULONG ulPropTag;
    // TABLE_SORT_ASCEND or TABLE_SORT_DESCEND.
    ULONG ulOrder;
};

struct SSortOrderSet {
    ULONG cSorts;
    ULONG cCategories;
    ULONG cExpanded;
    // The run holds cSorts entries; allocate with CbNewSSortOrderSet(cSorts).
    SSortOrder aSort[1];
};
using LPSSortOrderSet = SSortOrderSet*;
constexpr size_t CbNewSSortOrderSet(ULONG cSorts)
{
    return offsetof(SSortOrderSet, aSort) + size_t{cSorts} * sizeof(SSortOrder);
}
template <ULONG N>
struct SizedSSortOrderSet {
    ULONG cSorts;
    ULONG cCategories;
    ULONG cExpanded;
    SSortOrder aSort[N];
    // Valid where an LPSSortOrderSet is expected because the three counts and the run lie as in
    // SSortOrderSet; cSorts must be no higher than N.
    LPSSortOrderSet get() { return reinterpret_cast<LPSSortOrderSet>(this); }
};

// Property objects: the IMAPIProp interface that every MAPI object with properties offers
// (directory objects now; stores, folders and messages derive from it), with entry IDs,
// the common flags and object types, and the shapes its calls use.
#pragma once

#include "simhost/mapi_codes.h"
#include "simhost/mapi_props.h"
#include "simhost/mapi_unknown.h"

constexpr IID mapi_iid(uint32_t first)
{
    return {first, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}
inline constexpr IID IID_IMAPIProp = mapi_iid(0x00020303);
inline constexpr IID IID_IMailUser = mapi_iid(0x0002030A);

inline constexpr SCODE MAPI_E_INVALID_ENTRYID = simhost::mapi_detail::make_error(0x107);
inline constexpr SCODE MAPI_E_UNKNOWN_ENTRYID = simhost::mapi_detail::make_error(0x201);
inline constexpr SCODE MAPI_E_BAD_CHARWIDTH = simhost::mapi_detail::make_error(0x103);

// Flags shared by many calls.
inline constexpr ULONG MAPI_MODIFY = 0x00000001;
inline constexpr ULONG MAPI_CREATE = 0x00000002;
inline constexpr ULONG MAPI_DEFERRED_ERRORS = 0x00000008;
inline constexpr ULONG MAPI_BEST_ACCESS = 0x00000010;
inline constexpr ULONG MAPI_UNICODE = 0x80000000;

// Object types, as OpenEntry reports them.
inline constexpr ULONG MAPI_STORE = 0x00000001;
inline constexpr ULONG MAPI_ADDRBOOK = 0x00000002;
inline constexpr ULONG MAPI_FOLDER = 0x00000003;
inline constexpr ULONG MAPI_ABCONT = 0x00000004;
inline constexpr ULONG MAPI_MESSAGE = 0x00000005;
inline constexpr ULONG MAPI_MAILUSER = 0x00000006;
inline constexpr ULONG MAPI_DISTLIST = 0x00000008;
inline constexpr ULONG MAPI_PROFSECT = 0x00000009;
inline constexpr ULONG MAPI_SESSION = 0x0000000B;

// An entry ID: four flag bytes, then bytes only its provider reads.
struct ENTRYID {
    BYTE abFlags[4];
    BYTE ab[1];
};
using LPENTRYID = ENTRYID*;

// The 16-byte identifier of a provider, a service or a profile section.
struct MAPIUID {
    BYTE ab[16];
};
using LPMAPIUID = MAPIUID*;

struct MAPIERROR {
    ULONG ulVersion;
    LPSTR lpszError;
    LPSTR lpszComponent;
    ULONG ulLowLevelError;
    ULONG ulContext;
};
using LPMAPIERROR = MAPIERROR*;

struct SPropProblem {
    ULONG ulIndex;
    ULONG ulPropTag;
    SCODE scode;
};
struct SPropProblemArray {
    ULONG cProblem;
    SPropProblem aProblem[1];
};
using LPSPropProblemArray = SPropProblemArray*;

class IMAPIProgress;
using LPMAPIPROGRESS = IMAPIProgress*;

class IMAPIProp : public IUnknown {
public:
    // GetLastError: S_OK with no extended error information (*lppMAPIError null).
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
    virtual HRESULT SaveChanges(ULONG ulFlags) = 0;
    // GetProps: the values of the tags in order (null: every property), in one MAPI buffer.
    // A property the object lacks comes back as PT_ERROR with MAPI_E_NOT_FOUND, and the
    // result is then MAPI_W_ERRORS_RETURNED. A tag of type PT_UNSPECIFIED takes the
    // property's own type.
    virtual HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                             LPSPropValue* lppPropArray) = 0;
    virtual HRESULT GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) = 0;
    virtual HRESULT OpenProperty(ULONG ulPropTag, LPCIID lpiid, ULONG ulInterfaceOptions, ULONG ulFlags,
                                 LPUNKNOWN* lppUnk) = 0;
    virtual HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray, LPSPropProblemArray* lppProblems) = 0;
    virtual HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) = 0;
    virtual HRESULT CopyTo(ULONG ciidExclude, LPCIID rgiidExclude, LPSPropTagArray lpExcludeProps,
                           ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, LPCIID lpInterface, LPVOID lpDestObj,
                           ULONG ulFlags, LPSPropProblemArray* lppProblems) = 0;
    virtual HRESULT CopyProps(LPSPropTagArray lpIncludeProps, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                              LPCIID lpInterface, LPVOID lpDestObj, ULONG ulFlags,
                              LPSPropProblemArray* lppProblems) = 0;
    virtual HRESULT GetNamesFromIDs(LPSPropTagArray* lppPropTags, LPGUID lpPropSetGuid, ULONG ulFlags,
                                    ULONG* lpcPropNames, LPMAPINAMEID** lpppPropNames) = 0;
    // GetIDsFromNames: one tag per name, in one MAPI buffer, each of type PT_UNSPECIFIED.
    // A name without an identifier gets one with MAPI_CREATE; without it, its tag is
    // PROP_TAG(PT_ERROR, 0) and the result MAPI_W_ERRORS_RETURNED.
    virtual HRESULT GetIDsFromNames(ULONG cPropNames, LPMAPINAMEID* lppPropNames, ULONG ulFlags,
                                    LPSPropTagArray* lppPropTags) = 0;

protected:
    ~IMAPIProp() = default;
};
using LPMAPIPROP = IMAPIProp*;

// MAPI start and end in a process, and the administration of profiles and of the message
// services in them. Profiles live in the machine database, so every process of the
// machine sees the same ones; a message service is described by its rows in the system
// directory's MAPISVC.INF, read when the service is added to a profile.
#pragma once

#include "simhost/mapi_prop.h"
#include "simhost/mapi_table.h"

inline constexpr IID IID_IProfAdmin = mapi_iid(0x0002031C);
inline constexpr IID IID_IMsgServiceAdmin = mapi_iid(0x0002031D);

inline constexpr SCODE MAPI_E_NOT_INITIALIZED = simhost::mapi_detail::make_error(0x605);
inline constexpr SCODE MAPI_E_VERSION = simhost::mapi_detail::make_error(0x110);

// Properties of the profile table and the message service table.
inline constexpr ULONG PR_DISPLAY_NAME = 0x3001001E;
inline constexpr ULONG PR_DEFAULT_PROFILE = 0x3D04000B;
inline constexpr ULONG PR_SERVICE_NAME = 0x3D09001E;
inline constexpr ULONG PR_SERVICE_UID = 0x3D0C0102;
inline constexpr ULONG PR_RESOURCE_FLAGS = 0x30090003;
inline constexpr ULONG PR_RESOURCE_TYPE = 0x3E030003;
inline constexpr ULONG PR_PROVIDER_DISPLAY = 0x3006001E;
inline constexpr ULONG PR_PROVIDER_DLL_NAME = 0x300A001E;
inline constexpr ULONG PR_SERVICE_DLL_NAME = 0x3D0A001E;
inline constexpr ULONG PR_SERVICE_ENTRY_NAME = 0x3D0B001E;
inline constexpr ULONG PR_SERVICE_SUPPORT_FILES = 0x3D0F101E;
inline constexpr ULONG PR_MDB_PROVIDER = 0x34140102;

// PR_RESOURCE_TYPE values.
inline constexpr ULONG MAPI_STORE_PROVIDER = 33;
inline constexpr ULONG MAPI_AB_PROVIDER = 34;
inline constexpr ULONG MAPI_TRANSPORT_PROVIDER = 35;
// PR_RESOURCE_FLAGS bits of a service and of a provider.
inline constexpr ULONG SERVICE_DEFAULT_STORE = 0x00000001;
inline constexpr ULONG SERVICE_SINGLE_COPY = 0x00000002;
inline constexpr ULONG SERVICE_CREATE_WITH_STORE = 0x00000004;
inline constexpr ULONG SERVICE_PRIMARY_IDENTITY = 0x00000008;
inline constexpr ULONG SERVICE_NO_PRIMARY_IDENTITY = 0x00000020;
inline constexpr ULONG STATUS_DEFAULT_OUTBOUND = 0x00000001;
inline constexpr ULONG STATUS_DEFAULT_STORE = 0x00000002;
inline constexpr ULONG STATUS_PRIMARY_IDENTITY = 0x00000004;
inline constexpr ULONG STATUS_SIMPLE_STORE = 0x00000008;
inline constexpr ULONG STATUS_NO_PRIMARY_IDENTITY = 0x00000020;
inline constexpr ULONG STATUS_NO_DEFAULT_STORE = 0x00000040;
inline constexpr ULONG STATUS_PRIMARY_STORE = 0x00001000;
inline constexpr ULONG STATUS_SECONDARY_STORE = 0x00002000;

// MAPIInitialize's optional argument.
inline constexpr ULONG MAPI_INIT_VERSION = 0;
inline constexpr ULONG MAPI_MULTITHREAD_NOTIFICATIONS = 0x00000001;
inline constexpr ULONG MAPI_NT_SERVICE = 0x00010000;
struct MAPIINIT_0 {
    ULONG ulVersion;
    ULONG ulFlags;
};

// MAPIInitialize: S_OK; MAPI is usable in the process until the matching MAPIUninitialize
// (calls nest and are counted). The argument may be null; a version other than
// MAPI_INIT_VERSION gives MAPI_E_VERSION. An injected fault gives its result, else
// MAPI_E_CALL_FAILED, and counts no initialisation.
HRESULT MAPIInitialize(LPVOID lpMapiInit);
// MAPIUninitialize: gives back one MAPIInitialize; without one it does nothing.
void MAPIUninitialize();

class IMsgServiceAdmin;
using LPSERVICEADMIN = IMsgServiceAdmin*;
class IProfSect;
using LPPROFSECT = IProfSect*;
class IProviderAdmin;
using LPPROVIDERADMIN = IProviderAdmin*;

class IProfAdmin : public IUnknown {
public:
    // GetLastError: S_OK with no extended error information.
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
    // GetProfileTable: a table of the machine's profiles as they are now, one row each
    // with PR_DISPLAY_NAME and PR_DEFAULT_PROFILE (always FALSE: there is no default).
    virtual HRESULT GetProfileTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // CreateProfile: S_OK and an empty profile of that name. MAPI_E_NO_ACCESS when a
    // profile of the name exists (names are compared without regard to case);
    // MAPI_E_INVALID_PARAMETER for a null or empty name. Passwords are not kept.
    virtual HRESULT CreateProfile(LPSTR lpszProfileName, LPSTR lpszPassword, ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
    // DeleteProfile: S_OK and the profile gone; MAPI_E_NOT_FOUND when none has the name.
    // Sessions logged on with it stay logged on.
    virtual HRESULT DeleteProfile(LPSTR lpszProfileName, ULONG ulFlags) = 0;
    virtual HRESULT ChangeProfilePassword(LPSTR lpszProfileName, LPSTR lpszOldPassword, LPSTR lpszNewPassword,
                                          ULONG ulFlags) = 0;
    virtual HRESULT CopyProfile(LPSTR lpszOldProfileName, LPSTR lpszOldPassword, LPSTR lpszNewProfileName,
                                ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
    virtual HRESULT RenameProfile(LPSTR lpszOldProfileName, LPSTR lpszOldPassword, LPSTR lpszNewProfileName,
                                  ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
    virtual HRESULT SetDefaultProfile(LPSTR lpszProfileName, ULONG ulFlags) = 0;
    // AdminServices: S_OK and the message service administration object of the profile;
    // MAPI_E_NOT_FOUND when no profile has the name.
    virtual HRESULT AdminServices(LPSTR lpszProfileName, LPSTR lpszPassword, ULONG_PTR ulUIParam, ULONG ulFlags,
                                  LPSERVICEADMIN* lppServiceAdmin) = 0;

protected:
    ~IProfAdmin() = default;
};
using LPPROFADMIN = IProfAdmin*;

class IMsgServiceAdmin : public IUnknown {
public:
    // GetLastError: S_OK with no extended error information.
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
    // GetMsgServiceTable: the profile's services, one row each with PR_SERVICE_NAME,
    // PR_DISPLAY_NAME, PR_SERVICE_UID and PR_RESOURCE_FLAGS.
    virtual HRESULT GetMsgServiceTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // CreateMsgService: adds the service to the profile as MAPISVC.INF describes it now.
    // The service must be listed in the file's [Services] section; its own section gives
    // its properties (hexadecimal tag keys), its "Providers" and its "Sections", each a
    // section of the file read the same way ("UID" gives a section's identifier). A
    // service's PR_DISPLAY_NAME row wins over lpszDisplayName. MAPI_E_NOT_FOUND when the
    // file, the [Services] key or a named section is missing; MAPI_E_CORRUPT_DATA for a
    // row whose value its type cannot hold (the message names it on standard error); the
    // profile is unchanged on any failure. Rows are read by type: PT_STRING8 as written,
    // PT_MV_STRING8 split at commas, PT_BINARY as hexadecimal digits, PT_LONG as eight
    // hexadecimal digits of its bytes in memory order or as flag names joined by "|". A
    // row of another type is not built: MAPI_E_NO_SUPPORT, reported on standard error.
    virtual HRESULT CreateMsgService(LPSTR lpszService, LPSTR lpszDisplayName, ULONG_PTR ulUIParam,
                                     ULONG ulFlags) = 0;
    virtual HRESULT DeleteMsgService(LPMAPIUID lpUID) = 0;
    virtual HRESULT CopyMsgService(LPMAPIUID lpUID, LPSTR lpszDisplayName, LPCIID lpInterfaceToCopy,
                                   LPCIID lpInterfaceDst, LPVOID lpObjectDst, ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
    virtual HRESULT RenameMsgService(LPMAPIUID lpUID, ULONG ulFlags, LPSTR lpszDisplayName) = 0;
    virtual HRESULT ConfigureMsgService(LPMAPIUID lpUID, ULONG_PTR ulUIParam, ULONG ulFlags, ULONG cValues,
                                        LPSPropValue lpProps) = 0;
    virtual HRESULT OpenProfileSection(LPMAPIUID lpUID, LPCIID lpInterface, ULONG ulFlags, LPPROFSECT* lppProfSect) = 0;
    virtual HRESULT MsgServiceTransportOrder(ULONG cUID, LPMAPIUID lpUIDList, ULONG ulFlags) = 0;
    virtual HRESULT AdminProviders(LPMAPIUID lpUID, ULONG ulFlags, LPPROVIDERADMIN* lppProviderAdmin) = 0;
    virtual HRESULT SetPrimaryIdentity(LPMAPIUID lpUID, ULONG ulFlags) = 0;
    virtual HRESULT GetProviderTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;

protected:
    ~IMsgServiceAdmin() = default;
};

// MAPIAdminProfiles: S_OK and a profile administration object; MAPI_E_NOT_INITIALIZED
// without MAPIInitialize.
HRESULT MAPIAdminProfiles(ULONG ulFlags, LPPROFADMIN* lppProfAdmin);

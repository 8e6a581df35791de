// Setup: the launcher of the installer TWSETUP.BIN. It checks that the system directory can
// be found and that every library the installer needs is on the search path, then starts it.
#include <cstdio>

#include "simhost/kernel.h"
#include "simhost/message_box.h"
#include "simhost/paths.h"
#include "simhost/process.h"
#include "simhost/user.h"
#include "simhost/winmain.h"

namespace {

// The libraries in the order they are checked; the exit code of a missing one is its
// position + 1.
LPCSTR rgpszDLLs[] = {
    "MAPI32.DLL",  "CTL3D32.DLL", "KERNEL32.DLL", "USER32.DLL",  "ADVAPI32.DLL",
    "MSCOMSTF.DLL", "MSSHLSTF.DLL", "DAPI.DLL",     "LIBXDS.DLL",  "MPR.DLL",
    "RPCDCE4.DLL", "RPCRT4.DLL",  "MSDETSTF.DLL", "MSINSSTF.DLL", "MSUILSTF.DLL",
    nullptr,
};
constexpr int cDLLs = 15;

const char szCaption[] = "Setup Failed";
const char szPayload[] = "TWSETUP.BIN";
char szPayloadCommandLine[] = "TWSETUP.BIN";

// The size field keeps the value the installer was built against.
STARTUPINFOA StartupInfo = {
    68, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, STARTF_USESHOWWINDOW, SW_SHOWMAXIMIZED, 0, nullptr,
    nullptr, nullptr, nullptr,
};

void ShowFailure(LPCSTR pszText)
{
    MessageBoxA(nullptr, pszText, szCaption, MB_ICONEXCLAMATION | MB_OK);
}

}  // namespace

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR szCmdLineArgs, int nCmdShow)
{
    char szSystemDir[MAX_PATH + 1];
    char szDLLPath[MAX_PATH + 1];
    LPSTR lpszFilePart = nullptr;
    DWORD cchDLLPath = 0;
    char szErrMsg[1025];
    WORD wExitCode = 1;
    PROCESS_INFORMATION ProcessInfo = {};

    if (GetSystemDirectoryA(szSystemDir, MAX_PATH) == 0) {
        ShowFailure("Unable to locate system directory!");
        goto cleanup;
    }

    for (int i = 0; i < cDLLs; i++) {
        wExitCode++;
        cchDLLPath = SearchPathA(nullptr, rgpszDLLs[i], nullptr, sizeof(szDLLPath), szDLLPath, &lpszFilePart);
        if (cchDLLPath == 0) {
            BOOL fMapiPart = lstrcmpA(rgpszDLLs[i], "CTL3D32.DLL") == 0 || lstrcmpA(rgpszDLLs[i], "MAPI32.DLL") == 0;
            std::snprintf(szErrMsg, sizeof(szErrMsg),
                          fMapiPart ? "Unable to locate %s. Please install MAPI first." : "Unable to locate %s.",
                          rgpszDLLs[i]);
            ShowFailure(szErrMsg);
            goto cleanup;
        }
    }

    wExitCode++;
    if (!CreateProcessA(nullptr, szPayloadCommandLine, nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &StartupInfo,
                        &ProcessInfo)) {
        std::snprintf(szErrMsg, sizeof(szErrMsg), "Unable to run %s.", szPayload);
        ShowFailure(szErrMsg);
        goto cleanup;
    }
    // The payload runs on its own; Setup keeps nothing of it.
    CloseHandle(ProcessInfo.hThread);
    CloseHandle(ProcessInfo.hProcess);
    wExitCode = 0;

cleanup:
    return wExitCode;
}

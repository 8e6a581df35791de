/*
 * Runs a command line through CreateProcessA and turns its outcome into WinExec's result codes.
 */
#include <string>

#include "simhost/process.h"

UINT WinExec(LPCSTR cmdLine, UINT cmdShow)
{
    if (cmdLine == nullptr) return ERROR_FILE_NOT_FOUND;
    // CreateProcessA takes a writable buffer, so the text is copied first.
    std::string commandLine = cmdLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(cmdShow);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
        case ERROR_PATH_NOT_FOUND: return ERROR_PATH_NOT_FOUND;
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_ACCESS_DENIED: return ERROR_BAD_FORMAT;
        default: return 0;
        }
    }
    // The caller never receives these handles, so both are closed here.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The platform returns a value above 31 for a started program.
    return 33;
}

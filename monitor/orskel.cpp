// Orskel: watches the Application event logs of a list of servers and answers configured
// events with alerts and service actions, pass after pass until the process is ended.
#include <cstdio>

#include "config_file.h"
#include "print_error.h"
#include "scan_loop.h"
#include "scan_options.h"

int main(int argc, char** argv)
{
    // Progress shows line by line even when the output goes to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Kept for the life of the process, the configuration list included, which is never freed.
    static ScanOptions options;
    static ScanState state;
    static ConfigEntry* pConfig = nullptr;
    if (!ParseArgs(argc, argv, &options)) {
        PrintUsage();
        return 1;
    }
    if (!ReadConfigFile(options.szConfigFile, &pConfig)) {
        char szContext[cchConfigFile + 32];
        std::snprintf(szContext, sizeof(szContext), "reading config file '%s'", options.szConfigFile);
        PrintError(szContext);
        return 1;
    }
    InitScanState(&state);
    for (;;) {
        for (DWORD iServer = 0; iServer < options.cServers; ++iServer) {
            if (!ScanServer(&options, iServer, pConfig, &state) && options.cServers == 1) return 1;
        }
        std::printf("Sleeping for %lu seconds...\n", static_cast<unsigned long>(options.dwDelay / 1000));
        Sleep(options.dwDelay);
    }
}

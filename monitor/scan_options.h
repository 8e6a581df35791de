// Orskel's command line: the configuration file, the pause between passes and the
// servers to watch, and the usage text shown when the line is wrong.
#pragma once

#include "simhost/wintypes.h"

inline constexpr DWORD cMaxServers = 16;
inline constexpr DWORD cchConfigFile = 260;

struct ScanOptions {
    char szConfigFile[cchConfigFile];
    DWORD dwDelay;                      // milliseconds between passes
    char* rgpszServers[cMaxServers];   // point into the argument that held the list
    DWORD cServers;
};

// Fills *pOptions from the arguments; TRUE when a configuration file and a server list
// were both given and no argument was bad. Splitting the server list cuts that argument.
BOOL ParseArgs(int argc, char** argv, ScanOptions* pOptions);

// Writes the three usage lines to standard error.
void PrintUsage();

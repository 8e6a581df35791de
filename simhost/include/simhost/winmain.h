// The program entry of a windowed program. simhost's runtime start-up (the simhost_winmain
// library) splits the command line into __argc/__argv and calls WinMain; its result is the
// process exit code.
#pragma once

#include "simhost/wintypes.h"

extern int __argc;       // NOLINT(bugprone-reserved-identifier): the runtime library's own names
extern char** __argv;    // NOLINT(bugprone-reserved-identifier)

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

/*
 * Defines the process-wide __argc and __argv, which start at zero and null.
 */
#include "simhost/winmain.h"

int __argc = 0;
char** __argv = nullptr;

// The identifiers of the wizard's resources: its program icon, its picture and the
// icons of the name lists, registered by resources/wizard_resources.cpp.
#pragma once

#include "simhost/wintypes.h"

// The lowest icon group is the program's own icon.
inline constexpr WORD IDI_PROGRAM = 1;
inline constexpr WORD IDI_GLOBE = 2;
inline constexpr WORD IDI_PEOPLE = 3;
inline constexpr WORD IDI_TRAY = 4;
inline constexpr WORD IDB_WIZARD = 101;

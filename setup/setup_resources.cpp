// Setup's resources: its icon group, shown with its message boxes.
#include "simhost/resources.h"

#include "resources/setup_icon.xpm.h"

namespace {

constexpr WORD IDI_SETUP = 101;

const simhost::resources::IconGroup g_setupIcon(IDI_SETUP, {kSetupIconMono, kSetupIconColour, kSetupIconColourBright});

}  // namespace

#include "machine/machine_directory.h"

namespace simhost::machine {

// Replaced by the machine database's clock table.
std::optional<VirtualClockSetting> virtual_clock_setting()
{
    return std::nullopt;
}

}  // namespace simhost::machine

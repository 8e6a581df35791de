#include <filesystem>

#include "machine/clock_setting.h"
#include "machine/machine_directory.h"

namespace simhost::machine {

std::optional<VirtualClockSetting> virtual_clock_setting()
{
    auto machine = directory();
    // A process outside any machine, or on one not yet made, runs on real time.
    if (!machine || !std::filesystem::exists(database_file(*machine))) return std::nullopt;
    auto database = Database::open(*machine);
    return read_clock_setting(database);
}

}  // namespace simhost::machine

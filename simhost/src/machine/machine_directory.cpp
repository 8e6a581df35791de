#include "machine/machine_directory.h"

#include <cstdlib>

namespace simhost::machine {

std::optional<std::filesystem::path> directory()
{
    const char* dir = std::getenv("SIMHOST_DIR");
    if (dir == nullptr || *dir == '\0') return std::nullopt;
    return std::filesystem::path(dir);
}

}  // namespace simhost::machine

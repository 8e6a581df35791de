#include "machine/machine_directory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "machine/machine_access.h"
#include "simhost/process_end.h"

namespace simhost::machine {
namespace {

// Every program reaches its machine through here, before it runs anything from the machine's
// drive C: or opens its database: a machine that another user could change ends the program
// with the reason. Checked once per machine a process names; a machine that is not there
// yet is checked again when it is reached next.
void refuse_untrusted(const std::filesystem::path& machine)
{
    struct Checked {
        std::mutex guard;
        std::filesystem::path trusted;
    };
    // Never destroyed: a thread may still reach the machine while the process ends.
    static Checked& checked = *new Checked;
    std::lock_guard lock(checked.guard);
    auto& trusted = checked.trusted;
    if (machine == trusted) return;
    if (auto problem = machine_trust_problem(machine)) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem->c_str());
        end_process_now(1);
    }
    std::error_code error;
    if (std::filesystem::is_directory(machine, error)) trusted = machine;
}

}  // namespace

std::optional<std::filesystem::path> directory()
{
    const char* dir = std::getenv("SIMHOST_DIR");
    if (dir == nullptr || *dir == '\0') return std::nullopt;
    std::filesystem::path machine(dir);
    refuse_untrusted(machine);
    return machine;
}

}  // namespace simhost::machine

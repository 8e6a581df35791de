// The process of a started service: spawned detached from whoever started it (no shell, a
// session of its own, output to a log file), and later recognised as still alive or gone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace simhost::services {

struct ServiceProcess {
    int64_t pid = 0;
    int64_t start_time = 0;  // the kernel's start time of the process, 0 when it was gone already
};

// Runs `program` with `argv` (argv[0] first) and the caller's environment plus `environment`,
// standard input from /dev/null and standard output and error appended to `log`. The call
// returns once the program has been executed; ServiceError with the platform's error
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...) when it could not be.
ServiceProcess spawn_detached(const std::string& program, const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& environment,
                              const std::filesystem::path& log);

// Whether the process is alive and the same one (its start time matches when known).
bool process_alive(const ServiceProcess& process);

}  // namespace simhost::services

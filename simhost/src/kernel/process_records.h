// The machine's record of the processes that programs started, for `simhost processes list`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/database.h"
#include "simhost/clock.h"

namespace simhost::kernel {

struct ProcessRecord {
    int64_t id = 0;
    std::string started_by;    // the starting program's path in the platform's form
    std::string command_line;  // as the program passed it
    std::string program;       // the file that was started, in the platform's form
    uint32_t creation_flags = 0;
    uint32_t startup_flags = 0;
    std::optional<uint32_t> show_window;  // only with STARTF_USESHOWWINDOW
    int64_t process_id = 0;
    clock::TimePoint time{};
    std::optional<uint32_t> exit_code;  // known once the starting process saw it end
};

// Records a start on the machine of this process; nullopt when no machine is set.
std::optional<int64_t> record_process_start(const ProcessRecord& record);
void record_process_exit(int64_t id, uint32_t exitCode);

// Every recorded start, oldest first.
std::vector<ProcessRecord> list_process_records(machine::Database& database);

}  // namespace simhost::kernel

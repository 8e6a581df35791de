// The computers of a machine: the local one, named at `simhost init`, and simulated remote
// ones that may be made unreachable. Every per-computer table of other areas refers to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"

namespace simhost::machine {

// The machine's own tables: computers and the clock setting.
void ensure_machine_schema(Database& database);

struct Computer {
    int64_t id = 0;
    std::string name;
    bool local = false;
    bool reachable = true;
};

// A computer name as the platform allows it: 1 to 63 characters, no blanks, control
// characters or any of \ / : * ? " < > | ,. An empty result means valid, else the reason.
std::string computer_name_problem(std::string_view name);

// Computers are found without regard to case.
std::optional<Computer> find_computer(Database& database, std::string_view name);
// The computer of that id (one indexed look-up), or nullopt when there is none.
std::optional<Computer> computer_by_id(Database& database, int64_t id);
// The local computer; DatabaseError when the machine has none (not initialised).
Computer local_computer(Database& database);
// The named computer, or the local one for an empty name; DatabaseError "unknown computer".
Computer computer_or_local(Database& database, std::string_view name);
std::vector<Computer> list_computers(Database& database);
// The computer a platform call names: null or empty for the local one, else the name with
// any leading backslashes ("\\SRV1" as well as "SRV1"); nullopt when there is none.
std::optional<Computer> computer_of_server_name(Database& database, const char* serverName);

// Adds a computer (reachable); DatabaseError when the name is taken or invalid.
Computer add_computer(Database& database, std::string_view name, bool local = false);
// DatabaseError for an unknown computer.
void set_computer_reachable(Database& database, std::string_view name, bool reachable);

}  // namespace simhost::machine

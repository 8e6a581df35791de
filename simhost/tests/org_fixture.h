// A machine with the example organisation loaded by the tool, and a MAPISVC.INF service
// whose default store is the agent's mailbox, for tests of sessions and the directory.
#pragma once

#include <string>

#include "simhost/private_profile.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace simhost::testing {

inline constexpr char kAgentDn[] = "/o=Org/ou=Site/cn=Recipients/cn=Tarnwick";
inline constexpr char kMapiSvcInf[] = "C:\\WINNT\\system32\\MAPISVC.INF";

// Loads examples/organisation.json; false (with the tool's message in `problem`) on failure.
inline bool load_example_organisation(const TempMachine& machine, std::string& problem)
{
    auto result = run_tool(machine.directory(), {"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
    problem = result.err;
    return result.exit_code == 0;
}

// A service "AGENTSVC" whose private store names the mailbox `dn`.
inline void write_mailbox_service(const char* dn)
{
    const char* rows[][3] = {
        {"Services", "AGENTSVC", "Agent Service"},
        {"AGENTSVC", "Providers", "AGENTSVC_MDB"},
        {"AGENTSVC_MDB", "3E030003", "MAPI_STORE_PROVIDER"},
        {"AGENTSVC_MDB", "30090003", "STATUS_DEFAULT_STORE|STATUS_PRIMARY_STORE"},
        {"AGENTSVC_MDB", "660C001E", "SRV1"},
        {"AGENTSVC_MDB", "660B001E", dn},
    };
    for (const auto& row : rows) WritePrivateProfileStringA(row[0], row[1], row[2], kMapiSvcInf);
}

}  // namespace simhost::testing

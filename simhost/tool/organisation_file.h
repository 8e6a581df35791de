// The organisation file of `simhost org load`, read and checked: the organisation, its
// site and servers, the agent, and the recipient containers with their mailboxes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "organisation_containers.h"

namespace simhost::tool {

struct AgentPart {
    std::string service;
    std::string server;
    std::string common_name;
    std::string object_guid;
};

struct OrganisationFile {
    std::string organisation;
    std::string site;
    std::vector<std::string> servers;
    std::optional<AgentPart> agent;
    std::vector<ContainerPart> containers;
};

// ToolError naming the file and the JSON path for anything malformed.
OrganisationFile read_organisation_file(const std::filesystem::path& file);

}  // namespace simhost::tool

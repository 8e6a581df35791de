// The organisation file of `simhost org load`, read and checked: the organisation, its
// site and servers, and the agent.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
};

// ToolError naming the file and the JSON path for anything malformed.
OrganisationFile read_organisation_file(const std::filesystem::path& file);

}  // namespace simhost::tool

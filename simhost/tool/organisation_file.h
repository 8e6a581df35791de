// The organisation file of `simhost org load`, read and checked: the organisation, its
// site and servers, the agent, and the recipient containers with their mailboxes.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "organisation_containers.h"
#include "organisation_items.h"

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

// Reads `in` (the file named `file`) once, to its end: the folders' items go into `items`,
// everything else into what it gives. ToolError naming the file and the line or the JSON
// path for anything malformed.
OrganisationFile read_organisation_file(std::istream& in, const std::string& file, OrganisationItems& items);

}  // namespace simhost::tool

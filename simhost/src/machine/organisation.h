// The mail organisations of the machine: each with one site and its servers, and the
// agents installed in it (a service of the local computer, its home server and its own
// directory object). Names are matched without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"

namespace simhost::machine {

void ensure_organisation_schema(Database& database);

// Names of organisations, servers and services compare without regard to ASCII case.
bool same_name(std::string_view first, std::string_view second);
// The name with ASCII letters in lower case: two names are the same name when these are equal.
std::string folded_name(std::string_view name);

struct Site {
    int64_t id = 0;
    std::string organisation;
    std::string name;
    std::vector<std::string> servers;
};

// Replaces the organisation of that name, with everything in it (directory objects and
// agents included, however deep its containers and folders nest), by a new one with the
// site and servers; gives the new site. Objects with an agent configuration are held
// aside instead (see hold_configured_objects): the caller ends the replace with
// drop_unclaimed_configurations.
// "/o=Org/ou=Site/cn=Recipients/cn=": the DNs of the site's recipients (the agent's own
// object among them) are this followed by their common name. It is also the agent's
// "SiteDN" registry value.
std::string recipients_dn_prefix(std::string_view organisation, std::string_view site);

Site replace_organisation(Database& database, std::string_view organisation, std::string_view site,
                          const std::vector<std::string>& servers);
std::optional<Site> find_site(Database& database, int64_t siteId);

struct Agent {
    std::string service;
    int64_t site_id = 0;
    std::string server;
    std::string common_name;
    std::string object_guid;
    int64_t object_id = 0;  // its directory object
};

// DatabaseError when another organisation has an agent of that service.
void add_agent(Database& database, const Agent& agent);
std::vector<Agent> list_agents(Database& database);

}  // namespace simhost::machine

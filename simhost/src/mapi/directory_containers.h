// The containers of the address book over the directory: the root, an organisation, its
// site and the site's recipient containers as the organisation file nests them. Each is
// named by a DN ("" for the root, "/o=Org", "/o=Org/ou=Site", then the containers' own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"

namespace simhost::mapi {

struct ContainerNode {
    enum class Kind { root, organisation, site, container };
    Kind kind = Kind::root;
    std::string dn;
    std::string display_name;
    std::string organisation;          // an organisation's name
    int64_t site_id = 0;               // a site's, or the site of a container
    std::optional<int64_t> object_id;  // a container's directory object
};

ContainerNode root_container();
// The container the DN names, matched without regard to case; nullopt when none.
std::optional<ContainerNode> find_container(machine::Database& database, std::string_view dn);
// The direct child containers, in the order they were made.
std::vector<ContainerNode> child_containers(machine::Database& database, const ContainerNode& parent);

}  // namespace simhost::mapi

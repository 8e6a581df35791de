/*
 * Maps address-book DNs to ContainerNode values. The root is the empty DN. Organisation and site
 * nodes are built from the machine's site list, and deeper containers come from directory objects
 * of class "container". find_container turns a DN back into a node. child_containers walks one
 * level down, so a client browsing the tree starts from root_container and asks for children node
 * by node. Organisation and site nodes have no object_id, while container nodes carry their
 * directory object's id and site.
 */
#include "mapi/directory_containers.h"

#include <algorithm>

#include "machine/organisation.h"
#include "machine/recipient_directory.h"

namespace simhost::mapi {
namespace {

// For an organisation "Org" this gives "/o=Org"; site_dn then appends the site, so site "Site" of
// "Org" becomes "/o=Org/ou=Site".
std::string organisation_dn(std::string_view organisation) { return "/o=" + std::string(organisation); }

std::string site_dn(const machine::SiteName& site) { return organisation_dn(site.organisation) + "/ou=" + site.site; }

ContainerNode container_node(const machine::DirectoryObject& object)
{
    return {ContainerNode::Kind::container, object.dn, object.display_name, {}, object.site_id, object.id};
}

}  // namespace

ContainerNode root_container() { return {}; }

std::optional<ContainerNode> find_container(machine::Database& database, std::string_view dn)
{
    // The empty DN is how an empty entry ID reaches the root in open_directory_entry.
    if (dn.empty()) return root_container();
    if (auto object = machine::find_directory_object(database, dn)) {
        // A directory object with this DN but another class is not a container, and the site names
        // are not tried for it.
        if (object->object_class != "container") return std::nullopt;
        return container_node(*object);
    }
    // Organisation and site DNs are built, not stored, so each site's pair is compared in turn.
    // The first match wins, and an organisation node carries site_id 0 and no object_id.
    for (const auto& site : machine::list_sites(database)) {
        if (machine::same_name(dn, organisation_dn(site.organisation)))
            return ContainerNode{ContainerNode::Kind::organisation, organisation_dn(site.organisation), site.organisation,
                                 site.organisation, 0, std::nullopt};
        if (machine::same_name(dn, site_dn(site)))
            return ContainerNode{ContainerNode::Kind::site, site_dn(site), site.site, site.organisation, site.id,
                                 std::nullopt};
    }
    return std::nullopt;
}

std::vector<ContainerNode> child_containers(machine::Database& database, const ContainerNode& parent)
{
    std::vector<ContainerNode> children;
    switch (parent.kind) {
    case ContainerNode::Kind::root:
        for (const auto& site : machine::list_sites(database)) {
            // Several sites can share one organisation, so each organisation is listed once, at
            // its first site.
            bool listed = std::ranges::any_of(
                children, [&](const ContainerNode& child) { return machine::same_name(child.organisation, site.organisation); });
            if (!listed)
                children.push_back({ContainerNode::Kind::organisation, organisation_dn(site.organisation), site.organisation,
                                    site.organisation, 0, std::nullopt});
        }
        break;
    case ContainerNode::Kind::organisation:
        for (const auto& site : machine::list_sites(database))
            if (machine::same_name(site.organisation, parent.organisation))
                children.push_back({ContainerNode::Kind::site, site_dn(site), site.site, site.organisation, site.id,
                                    std::nullopt});
        break;
    case ContainerNode::Kind::site:
    case ContainerNode::Kind::container:
        // A site passes no object_id, which the machine lookup uses to mean its top-level
        // containers.
        for (const auto& object : machine::child_containers(database, parent.site_id, parent.object_id))
            children.push_back(container_node(object));
        break;
    }
    return children;
}

}  // namespace simhost::mapi

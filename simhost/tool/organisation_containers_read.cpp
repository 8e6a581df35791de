// Reading the "containers" of an organisation file: every value is checked, and a
// mistake names the file and the JSON path at fault.
#include <algorithm>

#include "machine/organisation.h"
#include "organisation_containers.h"
#include "simhost/mapi_addressbook.h"

namespace simhost::tool {
namespace {

// Pairs a name accepted in a "withhold" array with the tag it stands for.
struct NamedTag {
    std::string_view name;
    uint32_t tag;
};

// The address-book names that a recipient's "withhold" accepts.
constexpr NamedTag kAddressBookValues[] = {
    {"PR_ENTRYID", PR_ENTRYID},           {"PR_DISPLAY_NAME", PR_DISPLAY_NAME}, {"PR_EMAIL_ADDRESS", PR_EMAIL_ADDRESS},
    {"PR_ADDRTYPE", PR_ADDRTYPE},         {"PR_DISPLAY_TYPE", PR_DISPLAY_TYPE}, {"PR_OBJECT_TYPE", PR_OBJECT_TYPE},
};
// The store names that a store's "withhold" accepts.
constexpr NamedTag kStoreValues[] = {
    {"PR_ENTRYID", PR_ENTRYID},
    {"PR_DISPLAY_NAME", PR_DISPLAY_NAME},
    {"PR_VALID_FOLDER_MASK", PR_VALID_FOLDER_MASK},
    {"PR_IPM_SUBTREE_ENTRYID", PR_IPM_SUBTREE_ENTRYID},
    {"PR_IPM_OUTBOX_ENTRYID", PR_IPM_OUTBOX_ENTRYID},
    {"PR_IPM_WASTEBASKET_ENTRYID", PR_IPM_WASTEBASKET_ENTRYID},
    {"PR_IPM_SENTMAIL_ENTRYID", PR_IPM_SENTMAIL_ENTRYID},
};
// Names accepted in a store's "without". They are matched with machine::same_name, and the
// spelling kept is the one from this list.
constexpr std::string_view kSpecialFolders[] = {"Top of Information Store", "Inbox", "Outbox", "Sent Items",
                                                "Deleted Items"};

std::string index_path(std::string_view path, std::size_t index)
{
    // For example, index_path("x", 2) gives "x[2]", which error messages use to point at one array
    // element.
    return std::string(path) + "[" + std::to_string(index) + "]";
}

// The array at `key` (an empty one when the key is absent).
const nlohmann::json& array_at(const JsonReader& reader, const nlohmann::json& parent, std::string_view key,
                               std::string_view path)
{
    // The empty array is static so a reference to it can be returned. An absent key reads as no
    // elements, while a present non-array value is refused.
    static const nlohmann::json empty = nlohmann::json::array();
    auto found = parent.find(std::string(key));
    if (found == parent.end()) return empty;
    if (!found->is_array()) reader.fail(child_path(path, key), "must be an array");
    return *found;
}

// A name that becomes part of a DN.
std::string dn_part(const JsonReader& reader, const nlohmann::json& parent, std::string_view key, std::string_view path)
{
    std::string name = reader.name(parent, key, path);
    // DNs are built by joining names with "/cn=". A name such as "a/cn=b" would otherwise give the
    // same DN as a "b" nested inside an "a".
    if (name.find('/') != std::string::npos) reader.fail(child_path(path, key), "must not hold \"/\"");
    return name;
}

void claim_dn(const JsonReader& reader, TakenDns& takenDns, const std::string& dn, std::string_view path)
{
    // DNs are compared in their machine::folded_name form, so two DNs that fold alike clash. A
    // false insert result means an earlier entry already holds the DN.
    if (!takenDns.insert(machine::folded_name(dn)).second)
        reader.fail(path, "gives the DN " + dn + ", which another entry of the file has");
}

std::vector<uint32_t> read_tags(const JsonReader& reader, const nlohmann::json& parent, std::string_view path,
                                std::span<const NamedTag> known)
{
    std::vector<uint32_t> tags;
    const auto& names = array_at(reader, parent, "withhold", path);
    std::string at = child_path(path, "withhold");
    for (std::size_t index = 0; index < names.size(); ++index) {
        const auto& name = names[index];
        // A non-string entry, or a name not spelled exactly as in `known`, is refused. The message
        // lists every accepted name in table order. Repeated names are accepted and kept.
        auto found = name.is_string() ? std::ranges::find(known, name.get<std::string>(), &NamedTag::name) : known.end();
        if (found == known.end()) {
            std::string choices;
            for (const auto& tag : known) choices += (choices.empty() ? "" : ", ") + std::string(tag.name);
            reader.fail(index_path(at, index), "must be one of " + choices);
        }
        tags.push_back(found->tag);
    }
    return tags;
}

// The folders below `parent`, which is `depth` levels deep (a mailbox is 0).
std::vector<FolderPart> read_folders(const JsonReader& reader, const nlohmann::json& parent, const std::string& path,
                                     std::size_t depth)
{
    std::vector<FolderPart> folders;
    const auto& values = array_at(reader, parent, "folders", path);
    std::string at = child_path(path, "folders");
    for (std::size_t index = 0; index < values.size(); ++index) {
        std::string folderPath = index_path(at, index);
        // `depth` is the parent's level, and a mailbox is level 0, so top-level folders are level
        // 1. A folder whose parent is at level 200 is refused, which allows 200 levels. The check
        // only runs when the parent actually has children.
        if (depth == kMaxNesting)
            reader.fail(folderPath, "nests folders deeper than " + std::to_string(kMaxNesting) + " levels");
        const auto& value = reader.object(values[index], folderPath);
        reader.only_keys(value, {"name", "items", "folders"}, folderPath);
        FolderPart folder{reader.name(value, "name", folderPath), folderPath, {}};
        // Names must differ, by machine::same_name, only among siblings. The same name in
        // different folders is allowed.
        if (std::ranges::any_of(folders, [&](const FolderPart& other) { return machine::same_name(other.name, folder.name); }))
            reader.fail(child_path(folderPath, "name"), folder.name + " is named twice in one folder");
        // Only checked to be an array here; the item elements themselves are not looked at.
        array_at(reader, value, "items", folderPath);  // its elements were taken as the file streamed by
        // Children are read before the folder is added, so the paths recorded below it are
        // complete when it is stored.
        folder.folders = read_folders(reader, value, folderPath, depth + 1);
        folders.push_back(std::move(folder));
    }
    return folders;
}

StorePart read_store(const JsonReader& reader, const nlohmann::json& parent, const std::string& path)
{
    StorePart store;
    auto found = parent.find("store");
    // Without a "store" key the store gets the defaults: no folders left out, no mask and nothing
    // withheld.
    if (found == parent.end()) return store;
    std::string at = child_path(path, "store");
    reader.object(*found, at);
    reader.only_keys(*found, {"without", "valid_folder_mask", "withhold"}, at);
    const auto& without = array_at(reader, *found, "without", at);
    for (std::size_t index = 0; index < without.size(); ++index) {
        const auto& name = without[index];
        auto special = name.is_string() ? std::ranges::find_if(kSpecialFolders,
                                                               [&](std::string_view known) {
                                                                   return machine::same_name(known, name.get<std::string>());
                                                               })
                                        : std::end(kSpecialFolders);
        if (special == std::end(kSpecialFolders))
            reader.fail(index_path(child_path(at, "without"), index),
                        "must be Top of Information Store, Inbox, Outbox, Sent Items or Deleted Items");
        store.without.emplace_back(*special);
    }
    if (auto mask = found->find("valid_folder_mask"); mask != found->end()) {
        // The value must be a JSON integer from 0 to 0xFFFFFFFF. For example, -1 and 4294967296
        // both fail.
        if (!mask->is_number_integer() || mask->get<int64_t>() < 0 || mask->get<int64_t>() > 0xFFFFFFFF)
            reader.fail(child_path(at, "valid_folder_mask"), "must be a whole number from 0 to 4294967295");
        store.valid_folder_mask = static_cast<uint32_t>(mask->get<int64_t>());
    }
    store.withhold = read_tags(reader, *found, at, kStoreValues);
    return store;
}

RecipientPart read_recipient(const JsonReader& reader, const nlohmann::json& value, const std::string& path,
                             const std::string& containerDn, const std::vector<std::string>& servers,
                             TakenDns& takenDns)
{
    reader.object(value, path);
    // The DN is claimed for every type. Only the mailbox keys depend on the type.
    reader.only_keys(value, {"display_name", "alias", "type", "server", "folders", "withhold", "store"}, path);
    RecipientPart recipient;
    recipient.display_name = reader.name(value, "display_name", path);
    recipient.alias = dn_part(reader, value, "alias", path);
    recipient.type = reader.name(value, "type", path);
    if (recipient.type != "mailuser" && recipient.type != "distlist" && recipient.type != "remote")
        reader.fail(child_path(path, "type"), "must be mailuser, distlist or remote");
    recipient.dn = containerDn + "/cn=" + recipient.alias;
    claim_dn(reader, takenDns, recipient.dn, child_path(path, "alias"));
    recipient.withhold = read_tags(reader, value, path, kAddressBookValues);
    // Distribution lists and remote recipients get a directory entry only, so a server, folders or
    // store given for them is refused.
    if (recipient.type != "mailuser") {
        for (std::string_view key : {"server", "folders", "store"})
            if (value.contains(std::string(key)))
                reader.fail(child_path(path, key), "only a mailuser has a mailbox");
        return recipient;
    }
    // A mail user without "server" gets the first listed server, so `servers` must not be empty. A
    // named server is matched with machine::same_name and stored in its listed spelling.
    recipient.server = servers.front();
    if (value.contains("server")) {
        std::string server = reader.name(value, "server", path);
        auto known = std::ranges::find_if(servers, [&](const std::string& name) { return machine::same_name(name, server); });
        if (known == servers.end()) reader.fail(child_path(path, "server"), server + " is not one of the servers");
        recipient.server = *known;
    }
    recipient.folders = read_folders(reader, value, path, 0);
    recipient.store = read_store(reader, value, path);
    return recipient;
}

// Declared ahead because containers and container lists read each other recursively.
std::vector<ContainerPart> read_container_list(const JsonReader& reader, const nlohmann::json& values,
                                               const std::string& path, const std::string& parentDn,
                                               const std::vector<std::string>& servers, TakenDns& takenDns,
                                               std::size_t depth);

// A container at `depth` levels below the site (1 directly in it).
ContainerPart read_container(const JsonReader& reader, const nlohmann::json& value, const std::string& path,
                             const std::string& parentDn, const std::vector<std::string>& servers,
                             TakenDns& takenDns, std::size_t depth)
{
    // Top-level containers are at depth 1, so up to 200 levels are accepted, and a container at
    // depth 201 fails. The check comes before the value is looked at.
    if (depth > kMaxNesting)
        reader.fail(path, "nests containers deeper than " + std::to_string(kMaxNesting) + " levels");
    reader.object(value, path);
    reader.only_keys(value, {"name", "containers", "recipients"}, path);
    ContainerPart container;
    container.name = dn_part(reader, value, "name", path);
    // For a parent DN D and the name "Sales", the DN is D + "/cn=Sales", and a recipient with
    // alias "kim" in it gets D + "/cn=Sales/cn=kim".
    container.dn = parentDn + "/cn=" + container.name;
    claim_dn(reader, takenDns, container.dn, child_path(path, "name"));
    // Recipients are read and claim their DNs before the child containers do. If a recipient alias
    // and a child container name give the same DN, the error points at the container.
    const auto& recipients = array_at(reader, value, "recipients", path);
    for (std::size_t index = 0; index < recipients.size(); ++index)
        container.recipients.push_back(read_recipient(reader, recipients[index],
                                                      index_path(child_path(path, "recipients"), index), container.dn,
                                                      servers, takenDns));
    container.containers = read_container_list(reader, array_at(reader, value, "containers", path),
                                               child_path(path, "containers"), container.dn, servers, takenDns,
                                               depth + 1);
    return container;
}

std::vector<ContainerPart> read_container_list(const JsonReader& reader, const nlohmann::json& values,
                                               const std::string& path, const std::string& parentDn,
                                               const std::vector<std::string>& servers, TakenDns& takenDns,
                                               std::size_t depth)
{
    std::vector<ContainerPart> containers;
    for (std::size_t index = 0; index < values.size(); ++index)
        containers.push_back(
            read_container(reader, values[index], index_path(path, index), parentDn, servers, takenDns, depth));
    return containers;
}

}  // namespace

std::vector<ContainerPart> read_containers(const JsonReader& reader, const nlohmann::json& containers,
                                           const std::string& siteDn, const std::vector<std::string>& servers,
                                           TakenDns& takenDns)
{
    if (!containers.is_array()) reader.fail("containers", "must be an array");
    // The site DN is the parent of the top-level containers, and "containers" is the root of every
    // error path.
    return read_container_list(reader, containers, "containers", siteDn, servers, takenDns, 1);
}

}  // namespace simhost::tool

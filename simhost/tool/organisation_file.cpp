/*
 * Reads an organisation file in one pass and checks it. OrganisationStream passes each element of
 * an "items" array inside "folders" to OrganisationItems member by member, and builds everything
 * else into a JSON tree. read_organisation_file then checks that tree in order: organisation and
 * site names, distinct server names, an optional agent that must name one of those servers, and
 * then the containers. reader.fail ends the read with an error, so no step after a failed check
 * runs.
 */
#include "organisation_file.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "common/utf16.h"
#include "json_input.h"
#include "json_stream.h"
#include "machine/organisation.h"

namespace simhost::tool {
namespace {

// 36 characters: hexadecimal digits in groups of 8, 4, 4, 4 and 12, joined by hyphens.
bool registry_guid(std::string_view text)
{
    if (text.size() != 36) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // The groups of 8, 4, 4 and 4 digits put hyphens at indexes 8, 13, 18 and 23: digits fill
        // 0–7, a hyphen is at 8, digits fill 9–12, a hyphen is at 13, and so on.
        bool hyphen = index == 8 || index == 13 || index == 18 || index == 23;
        // The cast to unsigned char keeps isxdigit defined for bytes above 0x7F, such as the bytes
        // of UTF-8 text.
        if (hyphen ? text[index] != '-' : !std::isxdigit(static_cast<unsigned char>(text[index]))) return false;
    }
    return true;
}

// A name that the platform's ANSI calls (registry values, DNs) can carry.
std::string ansi_name(const JsonReader& reader, const nlohmann::json& parent, std::string_view key, std::string_view path)
{
    std::string name = reader.name(parent, key, path);
    // The name stays in UTF-8; the conversion only checks that every character has an ANSI form.
    if (!ansi_from_utf8(name)) reader.fail(child_path(path, key), "holds a character the ANSI code page does not have");
    return name;
}

// A DN component: the separators of a DN cannot be part of a name.
std::string dn_name(const JsonReader& reader, const nlohmann::json& parent, std::string_view key, std::string_view path)
{
    std::string name = ansi_name(reader, parent, key, path);
    // DNs are built as "/o=…/ou=…", so a "/" inside a name would add a component.
    if (name.find('/') != std::string::npos) reader.fail(child_path(path, key), "must not hold \"/\"");
    return name;
}

AgentPart read_agent(const JsonReader& reader, const nlohmann::json& value, const std::vector<std::string>& servers)
{
    reader.object(value, "agent");
    reader.only_keys(value, {"service", "server", "common_name", "object_guid"}, "agent");
    // A braced initialiser evaluates left to right, so the first missing or bad key is reported in
    // the order service, server, common_name, object_guid.
    AgentPart agent{ansi_name(reader, value, "service", "agent"), ansi_name(reader, value, "server", "agent"),
                    dn_name(reader, value, "common_name", "agent"), reader.name(value, "object_guid", "agent")};
    if (agent.service.find_first_of("\\/") != std::string::npos)
        reader.fail("agent.service", "a service name must not hold \"\\\" or \"/\"");
    auto server = std::ranges::find_if(servers, [&](const std::string& name) { return machine::same_name(name, agent.server); });
    if (server == servers.end()) reader.fail("agent.server", agent.server + " is not one of the servers");
    // The server matched by machine::same_name replaces the given name, so the agent carries the
    // spelling used in the servers list.
    agent.server = *server;
    if (!registry_guid(agent.object_guid))
        reader.fail("agent.object_guid", "must be a GUID like 01234567-89ab-cdef-0123-456789abcdef");
    return agent;
}

// Builds the whole file but the items of its folders, which are what a file has most of:
// those are checked and kept one at a time as they are read.
class OrganisationStream final : public JsonStream {
public:
    OrganisationStream(const std::string& file, OrganisationItems& items) : JsonStream(file), items_(items) {}

private:
    // Only an "items" array that is an element of "folders" is handed over. Every other array
    // stays in the tree. begin_folder records the folder's path first, so the items spooled after
    // it can be matched to their folder later.
    ArrayElements elements_of(std::string_view key) override
    {
        if (key != "items" || !element_of("folders")) return ArrayElements::keep;
        items_.begin_folder(path());
        return ArrayElements::hand_over;
    }
    void take(nlohmann::json&&) override { items_.not_an_object(element_path()); }
    void take_member(std::string_view key, nlohmann::json&& value) override { items_.member(key, std::move(value)); }
    void take_end() override { items_.end_item(elementPath_); }

    OrganisationItems& items_;
    // The item's path is built only if end_item calls this function on a mistake, so correct items
    // never pay for making the path string.
    const std::function<std::string()> elementPath_ = [this] { return element_path(); };
};

}  // namespace

OrganisationFile read_organisation_file(std::istream& in, const std::string& file, OrganisationItems& items)
{
    JsonReader reader(file);
    nlohmann::json root;
    {
        // The inner block ends the stream's life once its tree has been moved out, before any
        // checking starts.
        OrganisationStream stream(file, items);
        stream.read(in);
        root = std::move(stream.root());
    }
    reader.object(root, "");
    reader.only_keys(root, {"organisation", "site", "servers", "agent", "containers"}, "");
    OrganisationFile organisation{dn_name(reader, root, "organisation", ""), dn_name(reader, root, "site", ""), {}, {}, {}};

    auto servers = root.find("servers");
    // An empty array is rejected along with a missing key or a non-array value.
    if (servers == root.end() || !servers->is_array() || servers->empty())
        reader.fail("servers", "must be an array of at least one server name");
    for (std::size_t index = 0; index < servers->size(); ++index) {
        std::string path = "servers[" + std::to_string(index) + "]";
        const auto& server = (*servers)[index];
        if (!server.is_string() || server.get<std::string>().empty()) reader.fail(path, "must be a server name");
        std::string name = server.get<std::string>();
        // A server name is refused if it holds a backslash, a slash, a space, a control byte
        // (below 0x20 or 0x7F), or a character with no ANSI form.
        if (name.find_first_of("\\/ ") != std::string::npos || !ansi_from_utf8(name) ||
            std::ranges::any_of(name, [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
            reader.fail(path, "is not a valid server name");
        // Duplicates are matched with machine::same_name, not byte equality, and every earlier
        // name is compared.
        if (std::ranges::any_of(organisation.servers, [&](const std::string& other) { return machine::same_name(other, name); }))
            reader.fail(path, name + " is named twice");
        organisation.servers.push_back(name);
    }

    // The agent is read only after the servers, because it has to name one of them.
    if (auto agent = root.find("agent"); agent != root.end()) organisation.agent = read_agent(reader, *agent, organisation.servers);

    TakenDns takenDns;
    // The agent's recipient DN is folded and reserved first, so read_containers starts with that
    // DN already taken.
    if (organisation.agent)
        takenDns.insert(machine::folded_name(machine::recipients_dn_prefix(organisation.organisation, organisation.site) +
                                             organisation.agent->common_name));
    if (auto containers = root.find("containers"); containers != root.end())
        organisation.containers = read_containers(
            reader, *containers, "/o=" + organisation.organisation + "/ou=" + organisation.site, organisation.servers,
            takenDns);
    return organisation;
}

}  // namespace simhost::tool

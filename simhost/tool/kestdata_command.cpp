// simhost kestdata set|show: a configuration section on the agent's directory object.
#include <iostream>
#include <sstream>

#include "common/utf16.h"
#include "json_input.h"
#include "kestdata_values.h"
#include "machine/agent_configuration.h"
#include "machine/organisation.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

// Picks the agent whose directory object receives or holds the section. With a service name, the
// first agent matching it by machine::same_name is taken, and the call fails even if other agents
// exist. Without one, exactly one agent must be present, so a machine with two agents always needs
// --service.
machine::Agent chosen_agent(machine::Database& database, const std::optional<std::string>& service)
{
    auto agents = machine::list_agents(database);
    if (service) {
        for (auto& agent : agents)
            if (machine::same_name(agent.service, *service)) return agent;
        throw ToolError("no agent of the service " + *service + " (simhost org load)");
    }
    if (agents.empty()) throw ToolError("no agent: load an organisation with an agent first (simhost org load)");
    if (agents.size() > 1) throw ToolError("the machine has several agents: name one with --service");
    return agents.front();
}

// Refuses text that does not convert to UTF-16, is empty, or holds a NUL unit, because the stored
// blob's name ends at its first zero unit and a NUL inside it would cut the name short.
std::u16string section_name(const std::string& section)
{
    auto name = utf16_from_utf8(section);
    if (!name || name->empty() || name->find(u'\0') != std::u16string::npos)
        throw UsageError("--section wants a name of one or more characters");
    return *name;
}

// The most a values file or a raw section may hold: far more than any configuration, and
// an input that never ends (a device, a pipe) is refused once it has given this much.
constexpr std::size_t kMaxSectionFileBytes = 16 * 1024 * 1024;

// Exactly one of raw and file is set by run_kestdata, and file is dereferenced only when raw is
// absent. With --raw the file's bytes are the section as they stand; otherwise the values file is
// encoded under the section's name. Both reads stop past kMaxSectionFileBytes.
machine::Blob section_blob(const std::u16string& section, const std::optional<std::string>& raw,
                           const std::optional<std::string>& file)
{
    if (raw) return read_bounded<machine::Blob>(*raw, kMaxSectionFileBytes);
    std::vector<uint8_t> encoded;
    {
        // The file's text and the stream over it live only inside this block, so they are gone
        // before the encoded bytes are turned into a Blob.
        std::istringstream text(read_bounded<std::string>(*file, kMaxSectionFileBytes));
        encoded = encode_section(text, *file, section);
    }
    const auto* bytes = reinterpret_cast<const std::byte*>(encoded.data());
    return machine::Blob(bytes, bytes + encoded.size());
}

// Looks up the section among the agent's stored configuration values by exact UTF-16 comparison. A
// decode failure is rethrown with the section's name, so the user learns which section is
// malformed.
void show(machine::Database& database, const machine::Agent& agent, const std::u16string& section, bool json)
{
    std::optional<machine::Blob> found;
    for (auto& value : machine::configuration_sections(database, agent.object_id))
        if (machine::section_name_of(value) == section) found = std::move(value);  // the last one counts, as for the agent
    std::string name = utf8_from_utf16(section);
    if (!found) throw ToolError("the agent " + agent.service + " has no section " + name);
    try {
        print_section({reinterpret_cast<const uint8_t*>(found->data()), found->size()}, json, std::cout);
    } catch (const ToolError& error) {
        throw ToolError("the section " + name + " does not decode: " + error.what());
    }
}

void run_kestdata(Arguments& arguments, const std::filesystem::path&)
{
    // --section defaults to KestData; the name is checked before the action is read, so a bad name
    // fails even for an unknown action.
    auto section = section_name(arguments.option("--section").value_or("KestData"));
    auto service = arguments.option("--service");
    auto raw = arguments.option("--raw");
    bool json = arguments.flag("--json");
    auto action = arguments.positional("kestdata action (set or show)");
    auto database = machine::Database::open_machine();
    if (action == "set") {
        // The values file is a positional argument only without --raw, so with --raw a further
        // positional argument is left for finish() to report.
        auto file = raw ? std::nullopt : std::optional(arguments.positional("values file (or --raw FILE)"));
        arguments.finish();
        auto agent = chosen_agent(database, service);
        machine::write_configuration_section(database, agent.object_id, section, section_blob(section, raw, file));
    } else if (action == "show") {
        arguments.finish();
        if (raw) throw UsageError("--raw is for kestdata set");
        show(database, chosen_agent(database, service), section, json);
    } else {
        throw UsageError("unknown kestdata action " + action + " (set or show)");
    }
}

// Adds the kestdata group, with its usage text and handler, to the tool's command table.
const RegisterCommandGroup registration{{
    "kestdata",
    "  kestdata set FILE.json [--section KestData] [--service S]\n"
    "                                      write a configuration section of the agent from values\n"
    "                                      (at most 16 MiB, nesting at most 1000 levels)\n"
    "  kestdata set --raw FILE [--section KestData] [--service S]\n"
    "                                      write the bytes of FILE (at most 16 MiB) as the section\n"
    "                                      unchanged\n"
    "  kestdata show [--section KestData] [--service S] [--json]\n",
    run_kestdata,
}};

}  // namespace
}  // namespace simhost::tool

// simhost kestdata set|show: a configuration section on the agent's directory object.
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "common/utf16.h"
#include "kestdata_values.h"
#include "machine/agent_configuration.h"
#include "machine/organisation.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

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

std::u16string section_name(const std::string& section)
{
    auto name = utf16_from_utf8(section);
    if (!name || name->empty() || name->find(u'\0') != std::u16string::npos)
        throw UsageError("--section wants a name of one or more characters");
    return *name;
}

machine::Blob read_bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ToolError(file.string() + ": cannot be read");
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    machine::Blob blob(bytes.size());
    std::memcpy(blob.data(), bytes.data(), bytes.size());
    return blob;
}

void set(machine::Database& database, const machine::Agent& agent, const std::u16string& section,
         const std::optional<std::string>& raw, const std::optional<std::string>& file)
{
    machine::Blob blob;
    if (raw) {
        blob = read_bytes(*raw);
    } else {
        auto encoded = encode_section(read_json_file(*file), section, JsonReader(*file));
        blob.resize(encoded.size());
        std::memcpy(blob.data(), encoded.data(), encoded.size());
    }
    machine::write_configuration_section(database, agent.object_id, section, blob);
}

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
    auto section = section_name(arguments.option("--section").value_or("KestData"));
    auto service = arguments.option("--service");
    auto raw = arguments.option("--raw");
    bool json = arguments.flag("--json");
    auto action = arguments.positional("kestdata action (set or show)");
    auto database = machine::Database::open_machine();
    if (action == "set") {
        auto file = raw ? std::nullopt : std::optional(arguments.positional("values file (or --raw FILE)"));
        arguments.finish();
        set(database, chosen_agent(database, service), section, raw, file);
    } else if (action == "show") {
        arguments.finish();
        if (raw) throw UsageError("--raw is for kestdata set");
        show(database, chosen_agent(database, service), section, json);
    } else {
        throw UsageError("unknown kestdata action " + action + " (set or show)");
    }
}

const RegisterCommandGroup registration{{
    "kestdata",
    "  kestdata set FILE.json [--section KestData] [--service S]\n"
    "                                      write a configuration section of the agent from values\n"
    "  kestdata set --raw FILE [--section KestData] [--service S]\n"
    "                                      write the bytes of FILE as the section unchanged\n"
    "  kestdata show [--section KestData] [--service S] [--json]\n",
    run_kestdata,
}};

}  // namespace
}  // namespace simhost::tool

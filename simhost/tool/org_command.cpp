// simhost org load: the mail organisation of the machine, its servers and its agent with
// its registry Parameters.
#include <fstream>
#include <iostream>
#include <sstream>

#include "advapi/registry_store.h"
#include "common/utf16.h"
#include "machine/agent_configuration.h"
#include "machine/computers.h"
#include "simhost/registry.h"
#include "machine/directory.h"
#include "machine/mail_store.h"
#include "machine/organisation.h"
#include "simhost/clock.h"
#include "organisation_file.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

// The agent service's Parameters key of the local computer, as the agent's installation
// writes it: the home server, the site's recipients DN prefix, the object GUID and the
// common name, each REG_SZ with its NUL.
void write_agent_parameters(machine::Database& database, const AgentPart& agent, const std::string& siteDn)
{
    advapi::RegistryStore registry(database, machine::local_computer(database).id);
    bool created = false;
    auto key = registry.create_key(
        *advapi::parse_key_path("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + agent.service + "\\Parameters"),
        created);
    const std::pair<const char*, const std::string*> values[] = {
        {"HomeDSA", &agent.server}, {"SiteDN", &siteDn}, {"ObjectGUID", &agent.object_guid}, {"CommonName", &agent.common_name}};
    for (const auto& [name, text] : values) {
        std::string ansi = ansi_from_utf8(*text).value();  // the file reader let only ANSI text through
        const auto* bytes = reinterpret_cast<const std::byte*>(ansi.c_str());
        registry.set_value(key.id, {name, REG_SZ, machine::Blob(bytes, bytes + ansi.size() + 1)});
    }
}

void load(const std::filesystem::path& file)
{
    // The file is read once, as a stream (a pipe as well): its items wait in a temporary
    // file until the folders they go into are made.
    std::ifstream input(file, std::ios::binary);
    if (!input) throw ToolError(file.string() + ": cannot be read");
    OrganisationItems items(file.string(), clock::now());
    OrganisationFile organisation = read_organisation_file(input, file.string(), items);
    auto database = machine::Database::open_machine();
    std::ostringstream summary;
    std::vector<machine::DroppedConfiguration> dropped;
    // The load deletes the organisation it replaces a table at a time and writes only rows
    // whose references hold: the references' per-row checks and cascades would cost more
    // than the whole load.
    database.transaction_without_reference_checks([&] {
        machine::Site site =
            machine::replace_organisation(database, organisation.organisation, organisation.site, organisation.servers);
        summary << "organisation " << organisation.organisation << " loaded: site " << site.name << ", "
                  << site.servers.size() << " server(s)";
        FolderIds folderIds;
        if (const auto& agent = organisation.agent) {
            std::string siteDn = machine::recipients_dn_prefix(organisation.organisation, organisation.site);
            std::string dn = siteDn + agent->common_name;
            auto object = machine::add_directory_object(database, site.id, std::nullopt, dn, agent->common_name, "mailuser");
            machine::prepare_agent_configuration(database, object.id);
            machine::add_agent(database, {agent->service, site.id, agent->server, agent->common_name,
                                          agent->object_guid, object.id});
            write_agent_parameters(database, *agent, siteDn);
            write_mailbox(database, machine::add_mail_store(database, object.id, agent->server), {}, {}, folderIds);
            summary << ", agent " << agent->service << " (" << dn << ")";
        }
        summary << ", " << organisation.containers.size() << " top-level container(s)";
        write_containers(database, site.id, std::exchange(organisation.containers, {}), folderIds);
        items.write(database, folderIds);
        dropped = machine::drop_unclaimed_configurations(database);
    });
    std::cout << summary.str() << '\n';
    for (const auto& configuration : dropped) {
        std::string sections;
        for (const auto& section : configuration.sections) sections += (sections.empty() ? "" : ", ") + utf8_from_utf16(section);
        std::cerr << "org load: " << configuration.dn << " is no longer in the organisation: its configuration ("
                  << (sections.empty() ? "no sections" : "sections " + sections) << ") was dropped\n";
    }
}

void run_org(Arguments& arguments, const std::filesystem::path&)
{
    auto action = arguments.positional("org action (load)");
    if (action != "load") throw UsageError("unknown org action " + action + " (load)");
    auto file = arguments.positional("organisation file");
    arguments.finish();
    load(file);
}

const RegisterCommandGroup registration{{
    "org",
    "  org load FILE.json                  add or replace the mail organisation\n",
    run_org,
}};

}  // namespace
}  // namespace simhost::tool

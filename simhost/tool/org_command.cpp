// simhost org load: the mail organisation of the machine, its servers and its agent.
#include <iostream>
#include <sstream>

#include "machine/agent_configuration.h"
#include "machine/directory.h"
#include "machine/organisation.h"
#include "organisation_file.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

void load(const std::filesystem::path& file)
{
    OrganisationFile organisation = read_organisation_file(file);
    auto database = machine::Database::open_machine();
    std::ostringstream summary;
    database.transaction([&] {
        machine::Site site =
            machine::replace_organisation(database, organisation.organisation, organisation.site, organisation.servers);
        summary << "organisation " << organisation.organisation << " loaded: site " << site.name << ", "
                  << site.servers.size() << " server(s)";
        if (const auto& agent = organisation.agent) {
            std::string dn = machine::recipients_dn_prefix(organisation.organisation, organisation.site) + agent->common_name;
            auto object = machine::add_directory_object(database, site.id, std::nullopt, dn, agent->common_name, "mailuser");
            machine::prepare_agent_configuration(database, object.id);
            machine::add_agent(database, {agent->service, site.id, agent->server, agent->common_name,
                                          agent->object_guid, object.id});
            summary << ", agent " << agent->service << " (" << dn << ")";
        }
    });
    std::cout << summary.str() << '\n';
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
    "  org load FILE.json                  add or replace the mail organisation (agent part)\n",
    run_org,
}};

}  // namespace
}  // namespace simhost::tool

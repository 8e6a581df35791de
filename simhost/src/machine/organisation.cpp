/*
 * Keeps the mail organisations (each with its sites and their servers) and the agents installed in
 * them in database tables. replace_organisation clears each old site of its mailboxes, agents and
 * directory objects, table by table, before writing the organisation, site and servers anew, all
 * in one transaction. find_site and list_agents read rows back in the order they were inserted.
 */
#include "machine/organisation.h"

#include <algorithm>
#include <cctype>

#include "machine/agent_configuration.h"
#include "machine/directory.h"
#include "machine/mail_store.h"

namespace simhost::machine {
namespace {

// Organisation names are unique without regard to case; server names are unique within their site
// the same way.
constexpr std::string_view kOrganisationSchema = R"sql(
CREATE TABLE IF NOT EXISTS org_organisations (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE
);
CREATE TABLE IF NOT EXISTS org_sites (
    id              INTEGER PRIMARY KEY,
    organisation_id INTEGER NOT NULL REFERENCES org_organisations(id) ON DELETE CASCADE,
    name            TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS org_servers (
    id      INTEGER PRIMARY KEY,
    site_id INTEGER NOT NULL REFERENCES org_sites(id) ON DELETE CASCADE,
    name    TEXT NOT NULL COLLATE NOCASE,
    UNIQUE (site_id, name)
);
)sql";

// A service may have one agent across all organisations, whatever its case.
constexpr std::string_view kAgentSchema = R"sql(
CREATE TABLE IF NOT EXISTS org_agents (
    id          INTEGER PRIMARY KEY,
    service     TEXT NOT NULL UNIQUE COLLATE NOCASE,
    site_id     INTEGER NOT NULL REFERENCES org_sites(id) ON DELETE CASCADE,
    server      TEXT NOT NULL,
    common_name TEXT NOT NULL,
    object_guid TEXT NOT NULL,
    object_id   INTEGER NOT NULL REFERENCES directory_objects(id) ON DELETE CASCADE
);
)sql";

// The directory tables come first: each agent's object_id refers to a directory object.
void ensure_agent_schema(Database& database)
{
    ensure_directory_schema(database);
    database.ensure_schema("org_agents", kAgentSchema);
}

}  // namespace

void ensure_organisation_schema(Database& database)
{
    database.ensure_schema("organisation", kOrganisationSchema);
}

// Compares byte by byte through std::tolower, each byte taken as unsigned char; names of different
// lengths never match, while "Org" and "ORG" do.
bool same_name(std::string_view first, std::string_view second)
{
    return std::ranges::equal(first, second, [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// Folds the same way as same_name, so two names give equal results exactly when same_name holds
// for them.
std::string folded_name(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

std::string recipients_dn_prefix(std::string_view organisation, std::string_view site)
{
    return "/o=" + std::string(organisation) + "/ou=" + std::string(site) + "/cn=Recipients/cn=";
}

Site replace_organisation(Database& database, std::string_view organisation, std::string_view site,
                          const std::vector<std::string>& servers)
{
    ensure_agent_schema(database);
    return database.transaction([&] {
        // Table by table, what refers to a row before the row: the load that replaces an
        // organisation runs without the references' per-row checks and cascades.
        for (const Row& old : database.query("SELECT s.id FROM org_sites s JOIN org_organisations o "
                                             "ON o.id = s.organisation_id WHERE o.name = ?",
                                             organisation)) {
            // Mailboxes go first, as their stores belong to the site's directory objects;
            // configured objects are held aside before the rest of the site's objects are deleted,
            // and the servers and site follow.
            int64_t siteId = old.integer(0);
            delete_site_mailboxes(database, siteId);
            database.run("DELETE FROM org_agents WHERE site_id = ?", siteId);
            hold_configured_objects(database, siteId);
            delete_site_objects(database, siteId);
            database.run("DELETE FROM org_servers WHERE site_id = ?", siteId);
            database.run("DELETE FROM org_sites WHERE id = ?", siteId);
        }
        database.run("DELETE FROM org_organisations WHERE name = ?", organisation);
        database.run("INSERT INTO org_organisations (name) VALUES (?)", organisation);
        // last_insert_id here is still the organisation's id, read before this insert replaces it
        // with the site's.
        database.run("INSERT INTO org_sites (organisation_id, name) VALUES (?, ?)", database.last_insert_id(), site);
        Site made{database.last_insert_id(), std::string(organisation), std::string(site), {}};
        for (const auto& server : servers) {
            // The unique (site, name) key ignores a second spelling of a server, such as "MAIL1"
            // after "mail1"; changes() is 1 only when the row went in, so made.servers holds just
            // the names kept.
            database.run("INSERT OR IGNORE INTO org_servers (site_id, name) VALUES (?, ?)", made.id, server);
            if (database.changes() == 1) made.servers.push_back(server);
        }
        return made;
    });
}

std::optional<Site> find_site(Database& database, int64_t siteId)
{
    ensure_organisation_schema(database);
    auto row = database.query_one(
        "SELECT s.id, o.name, s.name FROM org_sites s JOIN org_organisations o ON o.id = s.organisation_id WHERE s.id = ?",
        siteId);
    if (!row) return std::nullopt;
    Site site{row->integer(0), row->text(1), row->text(2), {}};
    // Ordered by id: servers come back in the order replace_organisation inserted them.
    for (const Row& server : database.query("SELECT name FROM org_servers WHERE site_id = ? ORDER BY id", siteId))
        site.servers.push_back(server.text(0));
    return site;
}

void add_agent(Database& database, const Agent& agent)
{
    ensure_agent_schema(database);
    database.transaction([&] {
        // Checked first so that a repeated service gives this error rather than the unique key's
        // refusal.
        if (database.query_one("SELECT 1 FROM org_agents WHERE service = ?", agent.service))
            throw DatabaseError("another organisation has an agent of the service " + agent.service);
        database.run("INSERT INTO org_agents (service, site_id, server, common_name, object_guid, object_id) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     agent.service, agent.site_id, agent.server, agent.common_name, agent.object_guid, agent.object_id);
    });
}

std::vector<Agent> list_agents(Database& database)
{
    ensure_agent_schema(database);
    std::vector<Agent> agents;
    // Agents come back in the order they were added.
    for (const Row& row : database.query(
             "SELECT service, site_id, server, common_name, object_guid, object_id FROM org_agents ORDER BY id"))
        agents.push_back({row.text(0), row.integer(1), row.text(2), row.text(3), row.text(4), row.integer(5)});
    return agents;
}

}  // namespace simhost::machine

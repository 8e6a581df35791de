/*
 * Orders a computer's services by their dependencies. DependentsWalk collects, depth first, what
 * depends on a service, so that those can be stopped first. DependenciesWalk collects what a
 * service needs and records the first loop and the first missing dependency. Both walks work on
 * one list_services snapshot and compare names folded for case; the records they return are reread
 * with open_service. start_dependencies starts each stopped dependency in the walk's order and
 * polls until it leaves START_PENDING, so whatever a dependency needs runs before that dependency
 * is started.
 */
#include "advapi/service_dependents.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "advapi/service_control_manager.h"
#include "advapi/service_control_rules.h"
#include "machine/organisation.h"
#include "simhost/kernel.h"

namespace simhost::services {
namespace {

// How long a start waits for a service it depends on, as the manager waits for a control.
constexpr auto kDependencyPatience = std::chrono::seconds(30);
// The poll of a starting dependency, on the simhost clock, on which its start delay passes.
constexpr DWORD kDependencyPollMs = 20;

// Collects the services that depend on a start name, directly or through others. The caller seeds
// `visited` with the start name so that a loop back to it is not walked again.
struct DependentsWalk {
    const std::vector<ServiceRecord>& services;
    std::set<std::string> visited;
    std::vector<const ServiceRecord*> order;

    // Emits each dependent after its own dependents.
    void visit(const std::string& name)
    {
        // Each call scans every service for one that lists `name` among its dependencies. `name`
        // arrives folded and each dependency is folded before the comparison, so "Spooler" matches
        // "spooler".
        for (const auto& service : services) {
            bool depends = std::ranges::any_of(service.definition.depends,
                                               [&](const std::string& on) { return machine::folded_name(on) == name; });
            if (!depends) continue;
            auto dependent = machine::folded_name(service.definition.name);
            // A service already reached is skipped, so a cycle is walked once and a diamond lists
            // a service only once.
            if (!visited.insert(dependent).second) continue;
            visit(dependent);
            // Pushed after the recursion. For C depending on B and B on A, visiting A emits C and
            // then B, each dependent before what it depends on.
            order.push_back(&service);
        }
    }
};

// A walk down what services depend on, depth first, which stops at the first loop. The
// service being created is not among `services` yet, so it is given on its own.
struct DependenciesWalk {
    explicit DependenciesWalk(const std::vector<ServiceRecord>& services, const ServiceDefinition* created = nullptr)
        : services(services), created(created)
    {
    }

    const std::vector<ServiceRecord>& services;
    // The definition that is not yet stored in `services`; null when only stored services are
    // walked.
    const ServiceDefinition* created;
    std::vector<std::string> path;          // the services being walked, outermost first
    std::set<std::string> finished;         // folded names
    std::vector<std::string> order;         // every service walked, after what it depends on
    std::vector<std::string> loop;          // the first loop met, round to its start again
    std::pair<std::string, std::string> missing;  // a dependent and a dependency that does not exist

    // Looks a name up ignoring case and tries `created` first, so the new definition takes
    // precedence over a stored record of the same name. Returns null when no service has the name.
    const ServiceDefinition* find(const std::string& name) const
    {
        if (created != nullptr && machine::same_name(created->name, name)) return created;
        for (const auto& service : services) {
            if (machine::same_name(service.definition.name, name)) return &service.definition;
        }
        return nullptr;
    }

    // False once a loop is found.
    bool visit(const ServiceDefinition& service)
    {
        // `path` holds the chain from the root to here; a dependency found on it closes a loop.
        path.push_back(service.name);
        for (const auto& on : service.depends) {
            auto onPath = std::ranges::find_if(path, [&](const std::string& name) { return machine::same_name(name, on); });
            if (onPath != path.end()) {
                // The loop runs from the repeated name to the end of the path and is closed with
                // that name again. Path A, B, C with C depending on B gives B, C, B.
                loop.assign(onPath, path.end());
                loop.push_back(*onPath);
                return false;
            }
            // A finished dependency was already walked in full without a loop, so reaching it
            // again through a diamond adds nothing.
            if (finished.contains(machine::folded_name(on))) continue;
            const ServiceDefinition* dependency = find(on);
            if (dependency == nullptr) {
                // Only the first missing dependency is kept. The walk goes on past it and may
                // still find a loop.
                if (missing.first.empty()) missing = {service.name, on};
                continue;
            }
            if (!visit(*dependency)) return false;
        }
        path.pop_back();
        // A service is marked finished and appended only after all its dependencies, so `order`
        // lists each service after what it needs and ends with the root.
        finished.insert(machine::folded_name(service.name));
        order.push_back(service.name);
        return true;
    }
};

// Joins names with " -> ": A, B, A gives "A -> B -> A", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : " -> ") + name;
    return text;
}

// Every service `service` depends on, directly or through others, after what it depends on.
std::vector<ServiceRecord> dependencies_in_start_order(machine::Database& database, const machine::Computer& computer,
                                                       const ServiceRecord& service)
{
    auto services = list_services(database, computer);
    DependenciesWalk walk{services};
    // A loop is reported before a missing dependency, even when the walk met the missing one
    // first.
    if (!walk.visit(service.definition))
        throw ServiceError(ERROR_CIRCULAR_DEPENDENCY, "the service " + service.definition.name +
                                                          " cannot start: its dependencies form the loop " +
                                                          joined(walk.loop));
    if (!walk.missing.first.empty())
        throw ServiceError(ERROR_SERVICE_DEPENDENCY_DELETED, "the service " + walk.missing.first + " depends on " +
                                                                 walk.missing.second + ", which does not exist on " +
                                                                 computer.name);
    // visit pushes the root last, so dropping the last entry leaves only its dependencies.
    walk.order.pop_back();  // the service itself
    std::vector<ServiceRecord> dependencies;
    // Each record is reread by name so that its status is current rather than the snapshot the
    // walk used.
    for (const auto& name : walk.order) dependencies.push_back(open_service(database, computer, name));
    return dependencies;
}

ServiceError dependency_failure(const std::string& service, const std::string& dependency, const std::string& why)
{
    return ServiceError(ERROR_SERVICE_DEPENDENCY_FAIL,
                        "the service " + service + " cannot start: " + dependency + ", which it depends on, " + why);
}

// The dependency once it is no longer starting, or as it stands when patience runs out.
ServiceRecord await_start(machine::Database& database, const machine::Computer& computer, const std::string& name)
{
    // Patience runs on the steady clock, in real time, while each poll waits through Sleep. A
    // dependency still START_PENDING after 30 seconds is returned as it stands, and the caller
    // judges it.
    auto giveUp = std::chrono::steady_clock::now() + kDependencyPatience;
    for (;;) {
        auto service = open_service(database, computer, name);
        if (service.status.dwCurrentState != SERVICE_START_PENDING || std::chrono::steady_clock::now() >= giveUp)
            return service;
        Sleep(kDependencyPollMs);
    }
}

}  // namespace

std::vector<ServiceRecord> dependents_in_stop_order(machine::Database& database, const machine::Computer& computer,
                                                    std::string_view name)
{
    auto services = list_services(database, computer);
    // Seeding `visited` with the start name keeps a loop that leads back to it from listing the
    // service among its own dependents.
    DependentsWalk walk{services, {machine::folded_name(name)}, {}};
    walk.visit(machine::folded_name(name));
    std::vector<ServiceRecord> dependents;
    // Reopened by name so that each record's status is current.
    for (const auto* service : walk.order) dependents.push_back(open_service(database, computer, service->definition.name));
    return dependents;
}

std::vector<std::string> dependency_loop(const std::vector<ServiceRecord>& services,
                                         const ServiceDefinition& definition)
{
    // The walk includes the new definition, so a stored service that names the new service as a
    // dependency leads back to it.
    DependenciesWalk walk{services, &definition};
    // The result of visit is not needed: `loop` stays empty unless a loop was met.
    walk.visit(definition);
    return walk.loop;
}

void check_new_dependencies(machine::Database& database, const machine::Computer& computer,
                            const ServiceDefinition& definition)
{
    // The error message names the entry after the first in the loop; a direct dependency on itself
    // gives A, A and names A.
    if (auto loop = dependency_loop(list_services(database, computer), definition); !loop.empty())
        throw ServiceError(ERROR_CIRCULAR_DEPENDENCY, "the service " + definition.name +
                                                          " cannot depend on " + loop.at(1) +
                                                          ": the dependencies would form the loop " + joined(loop));
    // A service created stopped is checked for loops only; its dependencies need not exist or run
    // yet.
    if (definition.initial_state == SERVICE_STOPPED) return;
    // Only direct dependencies are checked here, not the services they depend on in turn.
    for (const auto& on : definition.depends) {
        auto dependency = find_service(database, computer, on);
        if (!dependency)
            throw ServiceError(ERROR_SERVICE_DEPENDENCY_DELETED, "the service " + definition.name +
                                                                     " cannot start out running: it depends on " + on +
                                                                     ", which does not exist on " + computer.name);
        DWORD state = open_service(database, computer, on).status.dwCurrentState;
        // A paused or pausing dependency counts as started; one that is starting or stopping does
        // not.
        if (!has_started(state))
            throw ServiceError(ERROR_SERVICE_DEPENDENCY_FAIL, "the service " + definition.name +
                                                                  " cannot start out running: it depends on " +
                                                                  dependency->definition.name + ", which is " +
                                                                  state_name(state));
    }
}

void start_dependencies(machine::Database& database, const std::filesystem::path& machine,
                        const machine::Computer& computer, std::string_view name)
{
    auto service = open_service(database, computer, name);
    // Only a stopped service starts; the start itself refuses any other.
    if (service.status.dwCurrentState != SERVICE_STOPPED) return;
    const std::string& dependent = service.definition.name;
    // Dependencies come in start order, so each one is started after everything it needs. A loop
    // or a missing dependency throws before any dependency is started.
    for (const auto& dependency : dependencies_in_start_order(database, computer, service)) {
        const std::string& dependencyName = dependency.definition.name;
        DWORD state = dependency.status.dwCurrentState;
        // A stopping dependency is refused rather than waited for.
        if (state == SERVICE_STOP_PENDING) throw dependency_failure(dependent, dependencyName, "is stopping");
        if (state == SERVICE_STOPPED) {
            // What it depends on came earlier in the order and runs already.
            try {
                start_service(database, machine, computer, dependencyName);
            } catch (const ServiceError& error) {
                // ERROR_SERVICE_ALREADY_RUNNING means another start came between the read and this
                // call, so the wait below still applies.
                if (error.code() != ERROR_SERVICE_ALREADY_RUNNING)
                    throw dependency_failure(dependent, dependencyName, std::string("could not start: ") + error.what());
            }
        }
        // Dependencies found starting or running are waited on too; a running one returns at the
        // first poll.
        auto started = await_start(database, computer, dependencyName);
        // A dependency that stopped again, or was still START_PENDING when patience ran out, fails
        // the start, and the error names its state.
        if (!has_started(started.status.dwCurrentState))
            throw dependency_failure(dependent, dependencyName,
                                     "is " + state_name(started.status.dwCurrentState) + " instead of started");
    }
}

}  // namespace simhost::services

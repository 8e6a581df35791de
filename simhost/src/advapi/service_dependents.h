// What the services of a computer depend on, and what depends on them: the order in which
// they can be stopped and started, and the dependency loops the manager refuses.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "advapi/service_records.h"

namespace simhost::services {

// Every service of the computer that depends on `name`, brought up to date, each before
// every service it depends on (deepest first); services named as dependencies that do not
// exist are passed over, and a cycle is walked once.
std::vector<ServiceRecord> dependents_in_stop_order(machine::Database& database, const machine::Computer& computer,
                                                    std::string_view name);

// The way by which the dependencies of `definition` lead back to it among the computer's
// `services`, as names from it round to it again ("A", "B", "A"); empty when they form no
// loop. Names match without regard to case; a dependency that does not exist ends its way.
std::vector<std::string> dependency_loop(const std::vector<ServiceRecord>& services,
                                         const ServiceDefinition& definition);

// Refuses a new service whose dependencies would form a loop (ServiceError
// ERROR_CIRCULAR_DEPENDENCY), or one that is to start out running while a service it depends
// on does not run (ERROR_SERVICE_DEPENDENCY_DELETED when it does not exist,
// ERROR_SERVICE_DEPENDENCY_FAIL when it is stopped or moving).
void check_new_dependencies(machine::Database& database, const machine::Computer& computer,
                            const ServiceDefinition& definition);

// Before a stopped service starts: starts every service it depends on, directly or through
// others, that is stopped, those it depends on first, and waits on the simhost clock until
// each has started. ServiceError ERROR_SERVICE_DEPENDENCY_DELETED when one does not exist,
// ERROR_CIRCULAR_DEPENDENCY when they form a loop, ERROR_SERVICE_DEPENDENCY_FAIL when one
// is stopping, cannot be started or has not started within half a minute of real time.
void start_dependencies(machine::Database& database, const std::filesystem::path& machine,
                        const machine::Computer& computer, std::string_view name);

}  // namespace simhost::services

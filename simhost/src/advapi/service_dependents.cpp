#include "advapi/service_dependents.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "advapi/service_control_manager.h"

namespace simhost::services {
namespace {

std::string folded(std::string_view name)
{
    std::string text(name);
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct DependentsWalk {
    const std::vector<ServiceRecord>& services;
    std::set<std::string> visited;
    std::vector<const ServiceRecord*> order;

    // Emits each dependent after its own dependents.
    void visit(const std::string& name)
    {
        for (const auto& service : services) {
            bool depends = std::ranges::any_of(service.definition.depends,
                                               [&](const std::string& on) { return folded(on) == name; });
            if (!depends) continue;
            auto dependent = folded(service.definition.name);
            if (!visited.insert(dependent).second) continue;
            visit(dependent);
            order.push_back(&service);
        }
    }
};

}  // namespace

std::vector<ServiceRecord> dependents_in_stop_order(machine::Database& database, const machine::Computer& computer,
                                                    std::string_view name)
{
    auto services = list_services(database, computer);
    DependentsWalk walk{services, {folded(name)}, {}};
    walk.visit(folded(name));
    std::vector<ServiceRecord> dependents;
    for (const auto* service : walk.order) dependents.push_back(open_service(database, computer, service->definition.name));
    return dependents;
}

}  // namespace simhost::services

// A small mail organisation for the tests: mail users and lists that Orskel's mail goes to,
// loaded with `simhost org load`.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace orskel_test {

// Each pair is a display name and an alias; the recipients are distribution lists unless
// `mailUsers` says otherwise. Returns the tool's message on failure, else an empty text.
inline std::string LoadOrganisation(const std::filesystem::path& machine,
                                    const std::vector<std::pair<std::string, std::string>>& recipients)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, alias] : recipients)
        list.push_back({{"display_name", name}, {"alias", alias}, {"type", "distlist"}});
    nlohmann::json organisation = {{"organisation", "Org"},
                                   {"site", "Site"},
                                   {"servers", {"SRV1"}},
                                   {"containers", {{{"name", "Recipients"}, {"recipients", list}}}}};
    auto file = machine / "organisation.json";
    std::ofstream(file) << organisation.dump();
    auto result = simhost::testing::run_tool(machine, {"org", "load", file.string()});
    return result.exit_code == 0 ? std::string() : result.err;
}

}  // namespace orskel_test

// What `simhost org load` costs as the organisation grows: 1,000 and then 10,000 mailboxes
// (each with its default folders and an Inbox of a few items, in containers of 100
// recipients), each loaded into a fresh machine by the tool as a person would run it. The
// cost should follow the recipients loaded: ten times the mailboxes, about ten times the time.
// Run: build/release/bench/org_load_bench [--mailboxes N] (loads N and ten times N)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tool_runner.h"
#include "single_option.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr int kPerContainer = 100;
constexpr int kItemsPerInbox = 3;

void run_tool_or_throw(const fs::path& machine, const std::vector<std::string>& arguments)
{
    auto result = simhost::testing::run_tool(machine, arguments);
    if (result.exit_code != 0) throw std::runtime_error("simhost " + arguments.front() + ": " + result.err);
}

nlohmann::json organisation(int mailboxes)
{
    auto items = nlohmann::json::array();
    for (int item = 0; item < kItemsPerInbox; ++item)
        items.push_back({{"subject", "Item " + std::to_string(item)}, {"age_days", 10 * item}, {"size", 2000}});
    auto containers = nlohmann::json::array();
    for (int first = 0; first < mailboxes; first += kPerContainer) {
        auto recipients = nlohmann::json::array();
        for (int i = first; i < std::min(mailboxes, first + kPerContainer); ++i)
            recipients.push_back({{"display_name", "User " + std::to_string(i)},
                                  {"alias", "User" + std::to_string(i)},
                                  {"type", "mailuser"},
                                  {"folders", {{{"name", "Inbox"}, {"items", items}}}}});
        containers.push_back({{"name", "Group " + std::to_string(first / kPerContainer)}, {"recipients", recipients}});
    }
    return {{"organisation", "Org"}, {"site", "Site"}, {"servers", {"SRV1"}}, {"containers", containers}};
}

double load_seconds(int mailboxes)
{
    std::random_device random;
    fs::path machine = fs::temp_directory_path() / ("org-load-bench-" + std::to_string(random()));
    run_tool_or_throw(machine, {"init", "--computer", "SRV1"});
    fs::path file = machine / "organisation.json";
    std::ofstream(file) << organisation(mailboxes).dump();
    auto started = steady_clock::now();
    run_tool_or_throw(machine, {"org", "load", file.string()});
    double seconds = duration<double>(steady_clock::now() - started).count();
    fs::remove_all(machine);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        int mailboxes = single_option(argc, argv, "--mailboxes", 1000, 100000, "org_load_bench [--mailboxes N]");
        double small = load_seconds(mailboxes);
        std::printf("%d mailboxes loaded in %.3f s\n", mailboxes, small);
        double large = load_seconds(mailboxes * 10);
        std::printf("%d mailboxes loaded in %.3f s\n", mailboxes * 10, large);
        std::printf("ten times the mailboxes: %.2f times the time\n", large / small);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "org_load_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}

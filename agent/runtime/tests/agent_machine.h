// A machine made with the simhost tool for one test, with the example organisation (and
// so the agent's Parameters) loaded; SIMHOST_DIR names it while the test runs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "tool_runner.h"

namespace agent_test {

class AgentMachine {
public:
    AgentMachine()
    {
        std::random_device random;
        directory_ = std::filesystem::temp_directory_path() /
                     ("agent-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        Run({"init"});
        Run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
        setenv("SIMHOST_DIR", directory_.c_str(), 1);
    }
    AgentMachine(const AgentMachine&) = delete;
    AgentMachine& operator=(const AgentMachine&) = delete;
    ~AgentMachine()
    {
        unsetenv("SIMHOST_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    const std::filesystem::path& Directory() const { return directory_; }
    std::filesystem::path MapiSvcInf() const { return directory_ / "drive_c" / "WINNT" / "system32" / "MAPISVC.INF"; }

    // Runs the tool on this machine; std::runtime_error with its message when it fails.
    simhost::testing::ToolResult Run(const std::vector<std::string>& arguments) const
    {
        auto result = simhost::testing::run_tool(directory_, arguments);
        if (result.exit_code != 0) throw std::runtime_error("simhost " + arguments.front() + ": " + result.err);
        return result;
    }

private:
    std::filesystem::path directory_;
};

}  // namespace agent_test

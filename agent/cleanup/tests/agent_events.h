// A machine for one engine test with the agent's event source open, and the agent's
// events read back through the simhost tool the way an administrator would see them.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "event_log_writer.h"
#include "simhost/testing/mapi_leak_check.h"
#include "tool_runner.h"

namespace cleanup_testing {

struct AgentEvent {
    std::string type;  // "information" or "error"
    std::string text;  // the one insertion string
    bool operator==(const AgentEvent&) const = default;
};

inline void PrintTo(const AgentEvent& event, std::ostream* out)
{
    *out << event.type << ": " << ::testing::PrintToString(event.text);
}

inline AgentEvent Information(std::string text) { return {"information", std::move(text)}; }
inline AgentEvent Error(std::string text) { return {"error", std::move(text)}; }

class AgentMachineTest : public simhost::testing::MapiLeakCheck {
protected:
    void SetUp() override
    {
        std::random_device random;
        machine_ = std::filesystem::temp_directory_path() /
                   ("cleanup-test-" + std::to_string(random()) + std::to_string(random()));
        auto init = simhost::testing::run_tool(machine_, {"init", "--computer", "MAILHOST"});
        ASSERT_EQ(init.exit_code, 0) << init.err;
        setenv("SIMHOST_DIR", machine_.c_str(), 1);
        ASSERT_EQ(HrOpenEventSource("Tarnwick", nullptr, "EDKMSG.DLL", nullptr, nullptr, nullptr), S_OK);
    }
    void TearDown() override
    {
        HrCloseEventSource();
        unsetenv("SIMHOST_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(machine_, ignored);
        MapiLeakCheck::TearDown();
    }

    // The agent's events so far, oldest first.
    std::vector<AgentEvent> Events()
    {
        auto result = simhost::testing::run_tool(machine_, {"eventlog", "list", "--source", "Tarnwick", "--json"});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        std::vector<AgentEvent> events;
        for (const auto& entry : nlohmann::json::parse(result.out)) {
            EXPECT_EQ(entry["strings"].size(), 1u);
            events.push_back({entry["type"], entry["strings"][0]});
        }
        return events;
    }

    std::filesystem::path machine_;
};

}  // namespace cleanup_testing

// What the agent's five-minute check costs when nothing changed: the configuration names
// 1,000, 100,000 or 1,000,000 containers, and a refresh reads its change counter only, so
// the three should cost about the same. Run: build/release/bench/config_tick_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent_profile.h"
#include "config_watcher.h"
#include "simhost/mapi_session.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

void run_tool_or_throw(const fs::path& machine, const std::vector<std::string>& arguments)
{
    auto result = simhost::testing::run_tool(machine, arguments);
    if (result.exit_code != 0) throw std::runtime_error("simhost " + arguments.front() + ": " + result.err);
}

// The example configuration with `containers` containers, each named as a site's
// Recipients container is.
void write_configuration(const fs::path& file, int64_t containers)
{
    std::ofstream out(file);
    out << R"(["Weekly", 1, 1, true, false, false, true, false, false, false, true, 1, 1, 0, 0, 1, )"
        << R"("SRV1", "Org", "Site", "/", ";", )" << containers << R"(, "")";
    for (int64_t index = 0; index < containers; ++index)
        out << ", \"Recipients " << index << ";s;90;180;0;30;0;x;Front Desk,Help Desk\"";
    out << "]\n";
}

HRESULT AcceptSection(ULONG_PTR, LPCWSTR, ULONG, LPSPropValue lpProps)
{
    MAPIFreeBuffer(lpProps);
    return S_OK;
}

// A machine with the example organisation and a configuration of that many containers,
// and the agent's session on it with the watcher open, as after the agent's start.
class TickMachine {
public:
    explicit TickMachine(int64_t containers)
        : directory_(fs::temp_directory_path() / ("config-tick-bench-" + std::to_string(containers)))
    {
        fs::remove_all(directory_);
        run_tool_or_throw(directory_, {"init"});
        run_tool_or_throw(directory_, {"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
        write_configuration(directory_ / "kestdata.json", containers);
        run_tool_or_throw(directory_, {"kestdata", "set", (directory_ / "kestdata.json").string()});
        fs::remove(directory_ / "kestdata.json");
        setenv("SIMHOST_DIR", directory_.c_str(), 1);
        char szProfile[cbAgentProfileName];
        if (FAILED(HrMakeUniqueProfileName("Tarnwick", sizeof(szProfile), szProfile)) ||
            FAILED(HrCreateAgentProfile("Tarnwick", szProfile)) ||
            FAILED(MAPILogonEx(0, szProfile, const_cast<LPSTR>(""),
                               MAPI_NT_SERVICE | MAPI_NO_MAIL | MAPI_EXTENDED | MAPI_NEW_SESSION, &session_)))
            throw std::runtime_error("the agent could not log on");
        HrDeleteAgentProfile(szProfile);
        if (FAILED(HrOpenConfigWatcher(session_, 0, &watcher_)) ||
            FAILED(HrWatchConfigSection(watcher_, "KestData", AcceptSection, 0)))
            throw std::runtime_error("the watcher did not start");
    }
    TickMachine(const TickMachine&) = delete;
    TickMachine& operator=(const TickMachine&) = delete;
    ~TickMachine()
    {
        HrCloseConfigWatcher(watcher_);
        UlRelease(session_);
        fs::remove_all(directory_);
    }

    ConfigWatcher* watcher() const { return watcher_; }
    void make_current() const { setenv("SIMHOST_DIR", directory_.c_str(), 1); }

private:
    fs::path directory_;
    LPMAPISESSION session_ = nullptr;
    ConfigWatcher* watcher_ = nullptr;
};

// The machines made so far; they log off before MAPI is uninitialised.
std::map<int64_t, std::unique_ptr<TickMachine>> machines;

const TickMachine& machine_for(int64_t containers)
{
    auto& machine = machines[containers];
    if (!machine) machine = std::make_unique<TickMachine>(containers);
    machine->make_current();
    return *machine;
}

void BM_UnchangedTick(benchmark::State& state)
{
    const auto& machine = machine_for(state.range(0));
    for (auto _ : state) {
        if (HrRefreshConfigWatcher(machine.watcher()) != S_OK) {
            state.SkipWithError("the refresh failed");
            break;
        }
    }
    state.counters["containers"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_UnchangedTick)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (MAPIInitialize(nullptr) != S_OK) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    machines.clear();
    MAPIUninitialize();
    return 0;
}

// What one pass of Orskel over a server costs: the log holds 10 records newer than the
// mark behind 1,000 or 1,000,000 older ones. A pass reads back to the mark only, so the
// two should cost about the same. Run: build/release/bench/orskel_pass_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "advapi/event_log_store.h"
#include "config_file.h"
#include "machine/computers.h"
#include "machine/iso_time.h"
#include "machine/machine_init.h"
#include "scan_loop.h"
#include "simhost/clock.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNewRecords = 10;

// A machine whose server SRV1 holds `older` records and then kNewRecords more, made once
// per size. Rows go in through one prepared statement in one transaction, since a
// million single writes would take minutes.
struct BenchMachine {
    fs::path directory;
    uint32_t mark = 0;
    uint32_t mark_time = 0;  // seconds since 1970, as the record gives it
};

BenchMachine make_machine(int64_t older)
{
    BenchMachine made;
    made.directory = fs::temp_directory_path() / ("orskel-bench-" + std::to_string(older));
    fs::remove_all(made.directory);
    simhost::machine::initialise_machine(made.directory, "MONITOR");
    setenv("SIMHOST_DIR", made.directory.c_str(), 1);
    auto database = simhost::machine::Database::open_machine();
    auto srv1 = simhost::machine::add_computer(database, "SRV1");
    simhost::advapi::EventLogStore store(database, srv1.id, "Application");  // makes the table
    auto now = simhost::machine::to_unix_micros(simhost::clock::now());
    const std::string strings("the insertion string of a record\0", 33);
    simhost::machine::Blob blob(reinterpret_cast<const std::byte*>(strings.data()),
                                reinterpret_cast<const std::byte*>(strings.data()) + strings.size());
    database.transaction([&] {
        auto insert = database.prepare(
            "INSERT INTO event_records (computer_id, log, record_number, time_generated, time_written, event_id, "
            "event_type, category, source, computer_name, string_count, strings, data) "
            "VALUES (?, 'Application', ?, ?, ?, ?, 1, 0, 'Store', 'SRV1', 1, ?, ?)");
        for (int64_t number = 1; number <= older + kNewRecords; ++number) {
            insert.bind_all(srv1.id, number, now, now, int64_t{1000}, blob, simhost::machine::Blob{});
            insert.run();
        }
    });
    made.mark = static_cast<uint32_t>(older);
    made.mark_time = static_cast<uint32_t>(now / 1000000);
    return made;
}

// The machines made so far, removed when the run ends.
class BenchMachines {
public:
    ~BenchMachines()
    {
        for (const auto& [older, machine] : machines_) fs::remove_all(machine.directory);
    }
    const BenchMachine& for_size(int64_t older)
    {
        auto found = machines_.find(older);
        if (found == machines_.end()) found = machines_.emplace(older, make_machine(older)).first;
        setenv("SIMHOST_DIR", found->second.directory.c_str(), 1);
        return found->second;
    }

private:
    std::map<int64_t, BenchMachine> machines_;
};

const BenchMachine& machine_for(int64_t older)
{
    static BenchMachines machines;
    return machines.for_size(older);
}

// Sends standard output, where a pass prints its progress, away while the pass runs.
class QuietStdout {
public:
    QuietStdout() : saved_(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

void BM_PassOverTenNewRecords(benchmark::State& state)
{
    const auto& machine = machine_for(state.range(0));
    // No entry matches, so the pass only reads and checks: no alert and no pause.
    ConfigEntry entry{};
    entry.dwEventID = 4242;
    std::string server = "SRV1";
    ScanOptions options{};
    options.cServers = 1;
    options.rgpszServers[0] = server.data();
    ScanState scan;
    InitScanState(&scan);
    scan.rgfFirstPass[0] = FALSE;
    {
        QuietStdout quiet;
        for (auto _ : state) {
            scan.rgdwLastRecord[0] = machine.mark;
            scan.rgdwLastTime[0] = machine.mark_time;
            ScanServer(&options, 0, &entry, &scan);
        }
    }
    if (scan.rgdwLastRecord[0] != machine.mark + kNewRecords) state.SkipWithError("the pass did not reach the newest record");
    state.counters["older_records"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_PassOverTenNewRecords)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// What one pass of Orskel over a server costs. BM_PassOverTenNewRecords: the log holds 10
// records newer than the mark behind 1,000 or 1,000,000 older ones; a pass reads back to
// the mark only, so the two should cost about the same. BM_PassOverNewRecords: every
// record is new, and BM_RawReadOfNewRecords reads the same rows with plain SQLite, the
// yardstick of the pass; when both run, the ratio of their times is printed after them.
// Run: build/release/bench/orskel_pass_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "advapi/event_log_store.h"
#include "config_file.h"
#include "machine/computers.h"
#include "machine/database.h"
#include "machine/iso_time.h"
#include "machine/machine_init.h"
#include "scan_loop.h"
#include "simhost/clock.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNewRecords = 10;

// A machine whose server SRV1 holds `records` records, made once per size. Rows go in
// through one prepared statement in one transaction, since a million single writes would
// take minutes.
struct BenchMachine {
    fs::path directory;
    int64_t computer_id = 0;
    uint32_t time = 0;  // seconds since 1970, as the records give it
};

BenchMachine make_machine(int64_t records)
{
    BenchMachine made;
    made.directory = fs::temp_directory_path() / ("orskel-bench-" + std::to_string(records));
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
        for (int64_t number = 1; number <= records; ++number) {
            insert.bind_all(srv1.id, number, now, now, int64_t{1000}, blob, simhost::machine::Blob{});
            insert.run();
        }
    });
    made.computer_id = srv1.id;
    made.time = static_cast<uint32_t>(now / 1000000);
    return made;
}

// Reads the file through twice. The first reads of a file just written cost the kernel
// more than later ones; unread, they fell to whichever benchmark read the log first (the
// pass), and made that first read of a million records up to three quarters slower than
// the same read after it.
void settle(const fs::path& file)
{
    std::vector<char> chunk(1 << 20);
    for (int round = 0; round < 2; ++round) {
        std::FILE* stream = std::fopen(file.c_str(), "rb");
        if (stream == nullptr) return;
        while (std::fread(chunk.data(), 1, chunk.size(), stream) == chunk.size()) {
        }
        std::fclose(stream);
    }
}

// The machines made so far, removed when the run ends.
class BenchMachines {
public:
    ~BenchMachines()
    {
        for (const auto& [records, machine] : machines_) fs::remove_all(machine.directory);
    }
    const BenchMachine& for_size(int64_t records)
    {
        auto found = machines_.find(records);
        if (found == machines_.end()) {
            found = machines_.emplace(records, make_machine(records)).first;
            settle(simhost::machine::database_file(found->second.directory));
        }
        setenv("SIMHOST_DIR", found->second.directory.c_str(), 1);
        return found->second;
    }

private:
    std::map<int64_t, BenchMachine> machines_;
};

const BenchMachine& machine_for(int64_t records)
{
    static BenchMachines machines;
    return machines.for_size(records);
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

// Passes over the log of `machine` from the mark `mark` until the state stops. No entry
// matches, so a pass only reads and checks: no alert and no pause.
void run_passes(benchmark::State& state, const BenchMachine& machine, uint32_t mark, uint32_t newest)
{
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
            scan.rgdwLastRecord[0] = mark;
            scan.rgdwLastTime[0] = machine.time;
            ScanServer(&options, 0, &entry, &scan);
        }
    }
    if (scan.rgdwLastRecord[0] != newest) state.SkipWithError("the pass did not reach the newest record");
}

void BM_PassOverTenNewRecords(benchmark::State& state)
{
    auto older = static_cast<uint32_t>(state.range(0));
    run_passes(state, machine_for(older + kNewRecords), older, older + kNewRecords);
    state.counters["older_records"] = static_cast<double>(older);
}

// The machine of BM_PassOverTenNewRecords of that size: its records above the first ten
// are new.
void BM_PassOverNewRecords(benchmark::State& state)
{
    auto records = static_cast<uint32_t>(state.range(0));
    run_passes(state, machine_for(records + kNewRecords), kNewRecords, records + kNewRecords);
    state.SetItemsProcessed(state.iterations() * records);
}

// The rows a pass reads, newest first, each copied into a buffer of the pass's size in
// the order of the platform's record (fixed fields, names, strings, data); with the
// store's settings and one statement prepared once.
void BM_RawReadOfNewRecords(benchmark::State& state)
{
    const auto& machine = machine_for(state.range(0) + kNewRecords);
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(simhost::machine::database_file(machine.directory).c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(connection, "PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
        state.SkipWithError("the database did not open");
        sqlite3_close(connection);
        return;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection,
                       "SELECT record_number, time_generated, time_written, event_id, event_type, category, source, "
                       "computer_name, string_count, strings, data FROM event_records "
                       "WHERE computer_id = ? AND log = 'Application' AND record_number > ? ORDER BY record_number DESC",
                       -1, &statement, nullptr);
    std::vector<unsigned char> buffer(cbRecordBuffer);
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(statement, 1, machine.computer_id);
        sqlite3_bind_int64(statement, 2, kNewRecords);
        std::size_t used = 0;
        auto put = [&](const void* bytes, std::size_t size) {
            if (used + size > buffer.size()) used = 0;
            if (size > 0) std::memcpy(buffer.data() + used, bytes, size);
            used += size;
        };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            uint32_t fixed[14] = {};
            for (int column = 0; column < 6; ++column)
                fixed[column] = static_cast<uint32_t>(sqlite3_column_int64(statement, column));
            fixed[6] = static_cast<uint32_t>(sqlite3_column_int64(statement, 8));
            put(fixed, sizeof fixed);
            for (int column : {6, 7}) put(sqlite3_column_text(statement, column), sqlite3_column_bytes(statement, column) + 1u);
            for (int column : {9, 10}) put(sqlite3_column_blob(statement, column), sqlite3_column_bytes(statement, column));
            ++rows;
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(buffer.data());
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    if (rows != state.iterations() * state.range(0)) state.SkipWithError("the raw read missed records");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PassOverTenNewRecords)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Each size's pass and raw read one after the other, so that the two of a pair meet the
// machine in the same state.
BENCHMARK(BM_PassOverNewRecords)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadOfNewRecords)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassOverNewRecords)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadOfNewRecords)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The console's report, and for each size at which both ran, the pass's time over the
// raw read's: real time, and processor time in brackets.
class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            times_[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }
    void Finalize() override
    {
        for (const auto& [name, pass] : times_) {
            if (name.rfind("BM_PassOverNewRecords/", 0) != 0) continue;
            std::string size = name.substr(name.find('/') + 1);
            auto raw = times_.find("BM_RawReadOfNewRecords/" + size);
            if (raw == times_.end()) continue;
            std::printf("pass over %s new records / raw read: %.2f (processor %.2f)\n", size.c_str(),
                        pass.first / raw->second.first, pass.second / raw->second.second);
        }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// What writing events costs a program: 2,000 events through RegisterEventSourceA and
// ReportEventA, one at a time as a service reports them, into a fresh machine. Each event
// is a transaction of its own, so the figure is the cost of a committed write on the
// thread's kept connection. Run: build/release/bench/event_write_bench [--events N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "machine/machine_init.h"
#include "simhost/eventlog.h"
#include "single_option.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

struct Timing {
    double seconds = 0;
    double cpu_seconds = 0;
};

Timing write_events(int events)
{
    HANDLE source = RegisterEventSourceA(nullptr, "Tarnwick");
    if (source == nullptr) throw std::runtime_error("RegisterEventSourceA failed");
    auto started = steady_clock::now();
    std::clock_t cpu_started = std::clock();
    for (int i = 0; i < events; ++i) {
        std::string text = "mailbox " + std::to_string(i) + " cleaned";
        LPCSTR strings[] = {text.c_str()};
        if (!ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 0x40000400, nullptr, 1, 0, strings, nullptr))
            throw std::runtime_error("ReportEventA failed on event " + std::to_string(i));
    }
    Timing timing{duration<double>(steady_clock::now() - started).count(),
                  static_cast<double>(std::clock() - cpu_started) / CLOCKS_PER_SEC};
    DeregisterEventSource(source);
    return timing;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        int events = single_option(argc, argv, "--events", 2000, 1000000, "event_write_bench [--events N]");
        std::random_device random;
        fs::path machine = fs::temp_directory_path() / ("event-bench-" + std::to_string(random()));
        simhost::machine::initialise_machine(machine, "SRV1");
        setenv("SIMHOST_DIR", machine.c_str(), 1);
        Timing timing = write_events(events);
        fs::remove_all(machine);
        std::printf("%d events written in %.3f s (cpu %.3f s): %.0f events per second (%.3f ms an event)\n", events,
                    timing.seconds, timing.cpu_seconds, events / timing.seconds, timing.seconds * 1000.0 / events);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "event_write_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}

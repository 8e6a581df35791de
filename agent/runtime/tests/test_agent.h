// Stand-ins for the cleanup engine's start-up, shutdown and worker in the runtime's
// tests: each scenario sets how they behave, and every call they get is recorded.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "simhost/wintypes.h"

namespace test_agent {

enum class Worker {
    SignalsOnStop,      // waits for the stop, signals "done", ends
    SignalsAtOnce,      // signals "done" before the stop is requested, then waits for it and ends
    NeverSignals,       // waits for the stop and ends without signalling "done"
    SignalsAndHangs,    // signals "done" at once, waits for the stop, then hangs until released
};

struct Behaviour {
    HRESULT hrStartup = S_OK;   // a failing start-up stores exit codes 5 and 42 first
    bool fStartupBlocks = false;  // start-up waits until released
    Worker worker = Worker::SignalsOnStop;
};

void configure(const Behaviour& behaviour);

// Calls in order: "startup", "worker", "worker signalled", "worker ends", "shutdown".
std::vector<std::string> calls();
// Waits (real time) until `call` has been recorded; false after the limit.
bool wait_for(const std::string& call, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Lets a blocked start-up or a hanging worker go on.
void release();

// What start-up was given.
struct StartupArguments {
    HINSTANCE hInstance = nullptr;
    HINSTANCE hPrevInstance = nullptr;
    HWND hwndAgent = nullptr;
    std::string commandLine;
    std::string serviceName;  // from HrGetAgentServiceName
};
StartupArguments startup_arguments();

}  // namespace test_agent

// Runs a test scenario in a child process of its own. The runtime's state, the window
// class it registers and its check-point counters last as long as the process, so every
// scenario that starts the agent gets a fresh one.
#pragma once

#include <functional>

void RunInOwnProcess(const std::function<void()>& scenario);

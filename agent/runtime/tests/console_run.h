// Starts the agent's WinMain on a thread of its own, with the arguments the runtime
// start-up would give it, so that a test can stop the agent while it runs.
#pragma once

#include <chrono>
#include <future>
#include <string>
#include <vector>

// `arguments` follow the program name; the future holds WinMain's exit code.
std::future<int> StartWinMain(const std::vector<std::string>& arguments);

// WinMain's exit code, or -1 when it has not returned within the limit.
int ExitCodeWithin(std::future<int>& run, std::chrono::milliseconds limit = std::chrono::seconds(10));

/*
 * Records each OutputDebugStringA message in an in-process list under g_mutex, appends it with a
 * process-id prefix to the machine's debug.log, and echoes it to stderr when SIMHOST_DEBUG_STDERR
 * is set to a non-empty value. lines() returns a copy and clear() empties the list, both under the
 * same lock the writer takes.
 */
#include "simhost/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "machine/machine_directory.h"
#include "simhost/kernel.h"

namespace simhost::debug_output {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;

// One write per line with O_APPEND keeps lines of several processes whole.
void append_to_machine_log(const std::string& line)
{
    auto dir = simhost::machine::directory();
    // With no machine directory the message is kept only in memory.
    if (!dir) return;
    int fd = ::open((*dir / "debug.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] auto written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace

std::vector<std::string> lines()
{
    std::lock_guard guard(g_mutex);
    return g_lines;
}

void clear()
{
    std::lock_guard guard(g_mutex);
    g_lines.clear();
}

}  // namespace simhost::debug_output

void OutputDebugStringA(LPCSTR text)
{
    if (text == nullptr) return;
    std::string line = "[" + std::to_string(GetCurrentProcessId()) + "] " + text;
    // For example, "boot" from process 7 becomes "[7] boot\n", and text that already ends in '\n'
    // gets no second one.
    if (line.empty() || line.back() != '\n') line += '\n';
    {
        std::lock_guard guard(simhost::debug_output::g_mutex);
        simhost::debug_output::g_lines.emplace_back(text);
    }
    simhost::debug_output::append_to_machine_log(line);
    if (const char* toStderr = std::getenv("SIMHOST_DEBUG_STDERR"); toStderr != nullptr && *toStderr != '\0') {
        std::fputs(line.c_str(), stderr);
    }
}

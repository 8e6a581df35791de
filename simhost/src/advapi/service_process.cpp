/*
 * Starts a service program as a grandchild in a session of its own, through a double fork and a
 * close-on-exec pipe, and later checks /proc to see whether that process still lives.
 * spawn_detached prepares every buffer before forking. The intermediate child reports the
 * grandchild's pid, and the grandchild writes only when opening its files or execve fails. The
 * parent reads until every write end has closed, which happens once the exec succeeds or the
 * children exit. The kernel start time saved with the pid lets process_alive tell the same process
 * from a later one that received the recycled pid.
 */
#include "advapi/service_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "advapi/service_records.h"
#include "common/environment_block.h"

namespace simhost::services {
namespace {

// What the spawned processes tell the spawner through the pipe.
struct Message {
    // Holds kPid, kExecFailed or kForkFailed. `error` carries errno for the two failures, and
    // `pid` is set only with kPid.
    int32_t kind;  // kPid, kExecFailed or kForkFailed
    int32_t error;
    int64_t pid;
};
constexpr int32_t kPid = 1, kExecFailed = 2, kForkFailed = 3;

// Any errno not listed, for example ELOOP, becomes ERROR_INVALID_FUNCTION.
DWORD platform_error(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_FUNCTION;
    }
}

// The fields of /proc/PID/stat after the command name: state first, start time 20th.
std::optional<std::pair<char, int64_t>> process_state(int64_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // rfind is used because the command name in parentheses may itself contain ')' or spaces.
    auto end = line.rfind(')');
    if (end == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(end + 1));
    char state = 0;
    fields >> state;
    std::string skipped;
    // Skips fields 4 through 21, 18 values, leaving field 22, the start time in clock ticks since
    // boot.
    for (int field = 4; field < 22; ++field) fields >> skipped;
    int64_t startTime = 0;
    fields >> startTime;
    // A short line, for example from a process that vanished while the file was being read, gives
    // nullopt.
    if (!fields) return std::nullopt;
    return std::make_pair(state, startTime);
}

void send_message(int pipe, const Message& message)
{
    (void)!write(pipe, &message, sizeof message);
}

}  // namespace

ServiceProcess spawn_detached(const std::string& program, const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& environment,
                              const std::filesystem::path& log)
{
    // Everything the children need is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> arguments = argv;
    std::vector<char*> argumentPointers;
    for (auto& argument : arguments) argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);

    std::vector<std::string> variables = environment_with(environment);
    std::vector<char*> variablePointers = environment_pointers(variables);

    std::filesystem::create_directories(log.parent_path());
    std::string logPath = log.string();

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw ServiceError(platform_error(errno), std::string("cannot start ") + program + ": " + std::strerror(errno));
    pid_t intermediate = fork();
    if (intermediate < 0) {
        int error = errno;
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        throw ServiceError(platform_error(error), std::string("cannot start ") + program + ": " + std::strerror(error));
    }
    if (intermediate == 0) {
        // A session of its own and a second fork: the service outlives the tool and is
        // reaped by the system, never left a zombie of the tool.
        setsid();
        // The intermediate exits right after reporting, so the grandchild is orphaned and
        // reparented; the spawner reaps only the intermediate.
        pid_t service = fork();
        if (service < 0) {
            send_message(pipeEnds[1], Message{kForkFailed, errno, 0});
            _exit(1);
        }
        if (service > 0) {
            send_message(pipeEnds[1], Message{kPid, 0, service});
            _exit(0);
        }
        int input = open("/dev/null", O_RDONLY);
        int output = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (input < 0 || output < 0) {
            send_message(pipeEnds[1], Message{kExecFailed, errno, 0});
            _exit(127);
        }
        dup2(input, 0);
        dup2(output, 1);
        dup2(output, 2);
        // No descriptor of the spawner (its database, sockets) leaks into the service.
        syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        execve(program.c_str(), argumentPointers.data(), variablePointers.data());
        send_message(pipeEnds[1], Message{kExecFailed, errno, 0});
        _exit(127);
    }
    // The parent's copy of the write end must be closed, or the read loop would never see end of
    // file.
    close(pipeEnds[1]);
    int status = 0;
    while (waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
    }
    ServiceProcess process;
    int failure = 0;
    Message message{};
    for (;;) {
        ssize_t got = read(pipeEnds[0], &message, sizeof message);
        if (got < 0 && errno == EINTR) continue;
        // End of file or a partial read ends the loop. A successful exec closes the grandchild's
        // end through O_CLOEXEC.
        if (got != static_cast<ssize_t>(sizeof message)) break;
        // A failure message after the pid sets `failure`. For example, execve failing with ENOENT
        // throws ERROR_FILE_NOT_FOUND even though a pid arrived.
        if (message.kind == kPid) process.pid = message.pid;
        else failure = message.error != 0 ? message.error : EINVAL;
    }
    close(pipeEnds[0]);
    if (failure != 0 || process.pid == 0) {
        // Neither a pid nor an error arrived, for example when the intermediate died first; ECHILD
        // is reported for that case.
        if (failure == 0) failure = ECHILD;
        throw ServiceError(platform_error(failure), "cannot start " + program + ": " + std::strerror(failure));
    }
    // start_time stays 0 when the program has already exited and /proc no longer shows it.
    if (auto state = process_state(process.pid)) process.start_time = state->second;
    return process;
}

bool process_alive(const ServiceProcess& process)
{
    auto state = process_state(process.pid);
    // A zombie (Z) or dead (X) process counts as gone even though its pid still exists.
    if (!state || state->first == 'Z' || state->first == 'X') return false;
    // With start time 0, any live process with the pid counts. Otherwise a reused pid differs in
    // start time and counts as gone.
    return process.start_time == 0 || state->second == process.start_time;
}

}  // namespace simhost::services

#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "common/environment_block.h"
#include "kernel/command_line_channel.h"
#include "kernel/command_line_secrets.h"
#include "kernel/command_line_split.h"
#include "kernel/file_search.h"
#include "kernel/handle_table.h"
#include "kernel/process_records.h"
#include "kernel/program_notes.h"
#include "kernel/program_path.h"
#include "kernel/scheduler.h"
#include "common/unsupported_call.h"
#include "machine/paths.h"
#include "simhost/faults.h"
#include "simhost/process.h"

extern char** environ;

namespace simhost::kernel {
namespace {

// The new process and its primary thread: both are signalled when the process ends.
class ProcessObject : public KernelObject {
public:
    bool signalled() const override { return ended; }
    bool waitable() const override { return true; }
    bool ended = false;             // guarded by kernel::lock()
    DWORD exitCode = STILL_ACTIVE;  // guarded by kernel::lock()
};

class PrimaryThreadObject final : public ProcessObject {};

constexpr DWORD kBuiltCreationFlags = CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS;

DWORD error_of_spawn(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_BAD_EXE_FORMAT;
    }
}

// A name without an extension is tried as NAME.exe first, as the platform does, then as
// given, since programs built for this host carry no extension.
std::optional<FoundFile> find_program(const std::string& name)
{
    auto directories = program_search_directories();
    auto nameStart = name.find_last_of("\\/:");
    bool hasExtension = name.find('.', nameStart == std::string::npos ? 0 : nameStart + 1) != std::string::npos;
    if (!hasExtension) {
        if (auto found = search_file(name + ".exe", directories)) return found;
    }
    return search_file(name, directories);
}

std::optional<FoundFile> find_application(const std::string& applicationName)
{
    auto native = machine::to_native_path(applicationName);
    std::error_code error;
    if (!native || !std::filesystem::is_regular_file(*native, error)) return std::nullopt;
    return FoundFile{machine::to_platform_path(*native), *native};
}

// The command line of a program that reads it from the channel: a file in memory, open
// only to this user and read-only to the child, closed with this call's other descriptors
// in every other program this process starts.
class CommandLineChannel {
public:
    explicit CommandLineChannel(std::string_view commandLine)
        : descriptor_(memfd_create("simhost-command-line", MFD_CLOEXEC))
    {
        if (descriptor_ < 0) {
            error_ = errno;
            return;
        }
        bool written = fchmod(descriptor_, S_IRUSR | S_IWUSR) == 0;
        for (std::size_t done = 0; written && done < commandLine.size();) {
            ssize_t wrote = pwrite(descriptor_, commandLine.data() + done, commandLine.size() - done, static_cast<off_t>(done));
            if (wrote < 0 && errno == EINTR) continue;
            written = wrote > 0;
            if (written) done += static_cast<std::size_t>(wrote);
        }
        if (!written) error_ = errno;
    }
    ~CommandLineChannel()
    {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    CommandLineChannel(const CommandLineChannel&) = delete;
    CommandLineChannel& operator=(const CommandLineChannel&) = delete;

    // errno of the failed creation or write, 0 when the channel is ready.
    int error() const { return error_; }
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
    int error_ = 0;
};

// What the child is started with: the words of its visible arguments, and the channel
// that carries its real command line when it reads one.
struct ChildStart {
    std::vector<std::string> words;
    const CommandLineChannel* channel = nullptr;
};

// The child starts with every signal unblocked and at its default, whatever this
// process's threads had set up for their console handling.
int spawn(const FoundFile& program, ChildStart start, bool newProcessGroup, pid_t& pid)
{
    std::vector<char*> argv;
    for (auto& word : start.words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    std::vector<std::string> variables;
    char** environment = environ;
    std::vector<char*> variablePointers;
    if (start.channel != nullptr) {
        // Duplicated onto itself, the descriptor loses its close-on-exec flag in the child only.
        int descriptor = start.channel->descriptor();
        posix_spawn_file_actions_adddup2(&files, descriptor, descriptor);
        variables = environment_with({{kCommandLineChannelVariable, std::to_string(descriptor)}});
        variablePointers = environment_pointers(variables);
        environment = variablePointers.data();
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    int result = posix_spawn(&pid, program.native.c_str(), &files, &attributes, argv.data(), environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return result;
}

// Reaps the child so that it leaves no zombie, and records its exit code and signals its
// handles once it ends. A process that ends before its child leaves the code unknown.
void watch(pid_t pid, std::shared_ptr<ProcessObject> process, std::shared_ptr<PrimaryThreadObject> thread,
           std::optional<int64_t> record)
{
    std::thread([pid, process = std::move(process), thread = std::move(thread), record] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        DWORD exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                           : static_cast<DWORD>(128 + WTERMSIG(status));
        if (record) {
            try {
                record_process_exit(*record, exitCode);
            } catch (const std::exception&) {
                // The machine went away; the exit code simply stays unknown.
            }
        }
        {
            std::lock_guard held(lock());
            process->exitCode = exitCode;
            thread->exitCode = exitCode;
            process->ended = true;
            thread->ended = true;
        }
        notify_all();
    }).detach();
}

}  // namespace
}  // namespace simhost::kernel

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation)
{
    using namespace simhost::kernel;
    if (auto fault = simhost::faults::take("CreateProcessA")) {
        SetLastError(fault->error);
        return FALSE;
    }
    if (startupInfo == nullptr || processInformation == nullptr || (applicationName == nullptr && commandLine == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((creationFlags & ~kBuiltCreationFlags) != 0) {
        simhost::report_unsupported("CreateProcessA", "a creation flag other than CREATE_NEW_PROCESS_GROUP and NORMAL_PRIORITY_CLASS");
        return FALSE;
    }
    if (environment != nullptr || currentDirectory != nullptr) {
        simhost::report_unsupported("CreateProcessA", "an environment or current directory of the child's own");
        return FALSE;
    }
    if ((startupInfo->dwFlags & ~STARTF_USESHOWWINDOW) != 0) {
        simhost::report_unsupported("CreateProcessA", "a start-up flag other than STARTF_USESHOWWINDOW");
        return FALSE;
    }

    std::string line = commandLine != nullptr ? commandLine : applicationName;
    auto words = split_command_line(line);
    if (words.empty() && applicationName != nullptr) words.assign(1, applicationName);
    if (words.empty() || (applicationName == nullptr && words.front().empty())) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    auto program = applicationName != nullptr ? find_application(applicationName) : find_program(words.front());
    if (!program) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    // What others can see of the start hides what the program itself takes as secrets; a
    // program that reads its command line from the channel gets the whole of it there.
    auto notes = read_program_notes(program->native);
    std::string shownLine = hide_command_line_secrets(line, notes.secret_options);
    ChildStart child{std::move(words)};
    std::optional<CommandLineChannel> channel;
    if (notes.reads_command_line_channel) {
        channel.emplace(line);
        if (int error = channel->error(); error != 0) {
            SetLastError(error_of_spawn(error));
            return FALSE;
        }
        child = {split_command_line(shownLine), &*channel};
    }

    pid_t pid = 0;
    if (int error = spawn(*program, std::move(child), (creationFlags & CREATE_NEW_PROCESS_GROUP) != 0, pid); error != 0) {
        SetLastError(error_of_spawn(error));
        return FALSE;
    }

    ProcessRecord start;
    start.started_by = program_platform_path();
    start.command_line = shownLine;
    start.program = program->platform_path;
    start.creation_flags = creationFlags;
    start.startup_flags = startupInfo->dwFlags;
    if ((startupInfo->dwFlags & STARTF_USESHOWWINDOW) != 0) start.show_window = startupInfo->wShowWindow;
    start.process_id = pid;
    start.time = simhost::clock::now();
    std::optional<int64_t> record;
    try {
        record = record_process_start(start);
    } catch (const std::exception&) {
        // The process runs all the same; a machine that cannot take the record loses it.
    }

    auto process = std::make_shared<ProcessObject>();
    auto thread = std::make_shared<PrimaryThreadObject>();
    processInformation->hProcess = insert_handle(process);
    processInformation->hThread = insert_handle(thread);
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    watch(pid, std::move(process), std::move(thread), record);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto object = simhost::kernel::find_handle_as<simhost::kernel::ProcessObject>(process);
    if (!object || std::dynamic_pointer_cast<simhost::kernel::PrimaryThreadObject>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard held(simhost::kernel::lock());
    *exitCode = object->exitCode;
    return TRUE;
}

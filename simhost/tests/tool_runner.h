// Runs the `simhost` tool of this build, or a program on a machine, the way a person or
// script would, and gives back its exit code and what it printed.
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace simhost::testing {

struct ToolResult {
    int exit_code = -1;
    std::string out;
    std::string err;
    // The most memory the program held at once, as the kernel counts it. A program starts
    // as a copy of this process, so the figure is at least what this process held then:
    // measure with little held (release_free_memory).
    long max_resident_kb = 0;
};

// Whether max_resident_kb is the program's own: a sanitizer's shadow memory and its
// quarantine of freed blocks add to it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentSizeIsTheProgramsOwn = false;
#else
inline constexpr bool kResidentSizeIsTheProgramsOwn = true;
#endif

// Gives the memory this process freed back to the system, so that a program it starts
// next does not count it in its max_resident_kb.
inline void release_free_memory() { malloc_trim(0); }

inline std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How to start a program: its working directory and variables set for it alone.
struct RunOptions {
    std::optional<std::filesystem::path> directory{};
    std::vector<std::pair<std::string, std::string>> environment;
};

// This process's environment with the variables of `options` set or replaced.
inline std::vector<std::string> child_environment(const RunOptions& options)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view variable(*entry);
        bool replaced = false;
        for (const auto& setting : options.environment)
            replaced = replaced || variable.starts_with(setting.first + "=");
        if (!replaced) variables.emplace_back(variable);
    }
    for (const auto& [name, value] : options.environment) variables.push_back(name + "=" + value);
    return variables;
}

// Starts the program `command[0]` with the arguments that follow, its standard output and
// error going to the two files (and its standard input from nothing, when asked), and
// gives back its process id.
inline pid_t spawn_program(std::vector<std::string> command, const RunOptions& options, const std::string& outFile,
                           const std::string& errFile, bool withoutInput)
{
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The child's environment is made here: between fork and exec only plain calls are safe.
    std::vector<std::string> variables = child_environment(options);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) _exit(126);
        if (withoutInput) {
            int in = open("/dev/null", O_RDONLY);
            if (in < 0) _exit(126);
            dup2(in, 0);
        }
        dup2(out, 1);
        dup2(err, 2);
        if (options.directory && chdir(options.directory->c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

// The exit code of a wait status: 128 + the signal when a signal ended the program.
inline int exit_code_of(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program `command[0]` with the arguments that follow, waits for it and gives
// back its exit code (128 + the signal when a signal ended it) and what it printed.
inline ToolResult run_program(std::vector<std::string> command, const RunOptions& options = {})
{
    auto capture = std::filesystem::temp_directory_path() / ("simhost-run-" + std::to_string(getpid()));
    auto outFile = capture.string() + ".out", errFile = capture.string() + ".err";
    pid_t child = spawn_program(std::move(command), options, outFile, errFile, false);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    ToolResult result;
    result.exit_code = exit_code_of(status);
    result.max_resident_kb = usage.ru_maxrss;
    result.out = read_file(outFile);
    result.err = read_file(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}

// Runs `simhost --dir DIR ARGS...`.
inline ToolResult run_tool(const std::filesystem::path& machine, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{SIMHOST_TOOL_PATH, "--dir", machine.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_program(std::move(words));
}

}  // namespace simhost::testing

// A private X server for the tests of what is drawn: each test starts its own Xvfb on a
// free display, runs programs on it in the background, drives them with synthetic clicks
// and keys (xdotool), takes screenshots (ImageMagick's import) and stops the server by its
// process id. Waiting for a window polls with a deadline; nothing sleeps a fixed time.
#pragma once

#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tool_runner.h"

namespace simhost::testing {

// How long a window may take to appear: a sanitizer build of a program on a small machine
// busy with other tests can take tens of seconds to start.
inline constexpr std::chrono::milliseconds kShowLimit = std::chrono::seconds(90);

// A program started in the background with its output kept in files; ended by wait()
// or, at the latest, killed when the object goes.
class BackgroundProgram {
public:
    BackgroundProgram(std::vector<std::string> command, const RunOptions& options)
    {
        capture_ = std::filesystem::temp_directory_path() /
                   ("simhost-bg-" + std::to_string(getpid()) + "-" + std::to_string(++counter()));
        pid_ = spawn_program(std::move(command), options, capture_.string() + ".out", capture_.string() + ".err",
                             true);
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    ~BackgroundProgram()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove(capture_.string() + ".out", ignored);
        std::filesystem::remove(capture_.string() + ".err", ignored);
    }

    pid_t pid() const { return pid_; }
    bool running()
    {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        finish(status);
        return false;
    }
    // Waits for the program to end by itself; kills it after `limit` and fails.
    ToolResult wait(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                int status = 0;
                waitpid(pid_, &status, 0);
                finish(status);
                throw std::runtime_error("the program did not end in time; it printed: " + result_.out + result_.err);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return result_;
    }
    // What it printed so far.
    std::string output() const { return read_file(capture_.string() + ".out"); }
    std::string errors() const { return read_file(capture_.string() + ".err"); }

private:
    static int& counter()
    {
        static int value = 0;
        return value;
    }
    void finish(int status)
    {
        result_.exit_code = exit_code_of(status);
        result_.out = output();
        result_.err = errors();
        pid_ = 0;
    }

    std::filesystem::path capture_;
    pid_t pid_ = 0;
    ToolResult result_;
};

class PrivateDisplay {
public:
    // Starts Xvfb on the first free display number it finds (it says which on a pipe). One
    // private display runs at a time on the machine: the tests of what is drawn wait for
    // each other, so that their clicks and paints do not compete for the processor with
    // another drawing test's programs.
    explicit PrivateDisplay(std::string screen = "1024x768x24")
    {
        lockFd_ = open((std::filesystem::temp_directory_path() / "simhost-private-display.lock").c_str(),
                       O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFd_ < 0 || flock(lockFd_, LOCK_EX) != 0) throw std::runtime_error("cannot take the display lock");
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            close(pipeEnds[0]);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            std::string fd = std::to_string(pipeEnds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        std::string number;
        char digit;
        while (read(pipeEnds[0], &digit, 1) == 1 && digit != '\n') number += digit;
        close(pipeEnds[0]);
        if (number.empty()) {
            stop();
            throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
        }
        name_ = ":" + number;
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { stop(); }

    // ":N", the value of DISPLAY for programs on this server.
    const std::string& name() const { return name_; }
    pid_t server_pid() const { return pid_; }

    // Runs a command (xdotool, import, xprop ...) on this display and waits for it.
    ToolResult run(std::vector<std::string> command) const
    {
        command[0] = resolve(command[0]);
        return run_program(std::move(command), RunOptions{{}, {{"DISPLAY", name_}}});
    }
    // Starts a program of ours on this display; `environment` adds to DISPLAY. What the X
    // libraries keep until exit is not reported as a leak of the program, nor the X
    // library's own lock slip after a lost display as a fault of the program.
    std::unique_ptr<BackgroundProgram> start(std::vector<std::string> command, RunOptions options = {}) const
    {
        options.environment.emplace_back("DISPLAY", name_);
        options.environment.emplace_back("LSAN_OPTIONS", "suppressions=" SIMHOST_X11_LSAN_SUPPRESSIONS);
        options.environment.emplace_back("TSAN_OPTIONS", "suppressions=" SIMHOST_X11_TSAN_SUPPRESSIONS);
        return std::make_unique<BackgroundProgram>(std::move(command), options);
    }

    // The id of the first shown window whose title matches the regular expression,
    // waiting up to `limit` for one to appear; throws when none does.
    std::string wait_for_window(const std::string& titlePattern,
                                std::chrono::milliseconds limit = kShowLimit) const
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            auto found = run({"xdotool", "search", "--onlyvisible", "--name", titlePattern});
            if (found.exit_code == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("no window titled /" + titlePattern + "/ appeared on " + name_);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // xdotool with the words given ("key", "alt+n"; "mousemove", "10", "20", "click", "1" ...).
    ToolResult xdotool(std::vector<std::string> words) const
    {
        words.insert(words.begin(), "xdotool");
        auto result = run(std::move(words));
        if (result.exit_code != 0) throw std::runtime_error("xdotool failed: " + result.err);
        return result;
    }
    // A screenshot of the whole screen (or of one window) as PNG.
    void screenshot(const std::filesystem::path& file, const std::string& window = "root") const
    {
        std::filesystem::create_directories(file.parent_path());
        auto result = run({"import", "-window", window, file.string()});
        if (result.exit_code != 0) throw std::runtime_error("import failed: " + result.err);
    }

private:
    static std::string resolve(const std::string& program)
    {
        if (program.find('/') != std::string::npos) return program;
        for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
            auto candidate = std::filesystem::path(dir) / program;
            if (std::filesystem::exists(candidate)) return candidate.string();
        }
        return program;
    }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
        if (lockFd_ >= 0) {
            close(lockFd_);  // lets the next drawing test go on
            lockFd_ = -1;
        }
    }

    int lockFd_ = -1;
    pid_t pid_ = 0;
    std::string name_;
};

}  // namespace simhost::testing

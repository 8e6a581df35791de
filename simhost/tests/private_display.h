// A private X server for the tests of what is drawn: each test starts its own Xvfb on a
// free display, runs programs on it in the background, drives them with synthetic clicks
// and keys (xdotool), takes screenshots (a capture that only reads the screen, and
// ImageMagick's convert) and stops the server by its process id. Waiting for a window polls
// with a deadline; nothing sleeps a fixed time, and a wait ends at once, saying why, when
// the program that would show the window has ended.
#pragma once

#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pointer_moves.h"
#include "tool_runner.h"

namespace simhost::testing {

// How long a window may take to appear at most: a sanitizer build of a program on a small
// machine busy with other tests can take tens of seconds to start. Only a backstop: a wait
// for a program's window ends as soon as the program has ended.
inline constexpr std::chrono::milliseconds kShowLimit = std::chrono::seconds(90);

// Why a wait is over before its deadline: empty while what is awaited may still come.
using WaitEnd = std::function<std::string()>;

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
    // Empty while the program runs; once it has ended, its exit code and what it printed.
    std::string ended()
    {
        if (running()) return "";
        return "the program ended with " + std::to_string(result_.exit_code) + "; it printed: " + result_.out +
               result_.err;
    }
    // Whether the program runs and what it printed, for a failure's message.
    std::string state()
    {
        std::string end = ended();
        return end.empty() ? "the program runs; it printed: " + output() + errors() : end;
    }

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
    // private display runs at a time for the tests of one build: they take turns, so that
    // their clicks and paints do not compete for the processor with another drawing test's
    // programs. ctest gives the turns to the drawn tests it knows (RESOURCE_LOCK), so that
    // their time limit counts only their own run; this lock gives them to the others (a
    // test program run by hand, a drawn test its registration does not name). The builds of
    // other presets and trees do not wait for them: a test that hangs there holds up no
    // test here.
    explicit PrivateDisplay(std::string screen = "1024x768x24")
    {
        lockFd_ = open(SIMHOST_DISPLAY_LOCK, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFd_ < 0 || flock(lockFd_, LOCK_EX) != 0) throw std::runtime_error("cannot take the display lock");
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // A test stopped at its time limit leaves no server behind.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(pipeEnds[0]);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            std::string fd = std::to_string(pipeEnds[1]);
            // Without -noreset the server resets whenever its last client leaves (the test's
            // own xdotool, between two polls), and drops a program's connection that it has
            // accepted but not yet set up.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", screen.c_str(), "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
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

    // Runs a command (xdotool, import, xprop ...) on this display and waits for it. A pointer
    // move of xdotool waits only when the pointer has somewhere to go (pointer_moves.h).
    // ImageMagick's import is never started: on a window that has just gone it grabs the
    // server and the pointer and waits for a person to click another window, so the programs
    // on the display stop in their next request and the test hangs. `import -window ID
    // [options] FILE` takes the window's screenshot as screenshot() does and hands the
    // options and the file to convert; it fails, as import does, when the window has gone.
    ToolResult run(std::vector<std::string> command) const
    {
        if (command[0] == "import") return converted_screenshot(std::move(command));
        if (command[0] == "xdotool" && std::ranges::find(command, "mousemove") != command.end() &&
            std::ranges::find(command, "--sync") != command.end())
            command = moves_that_wait(std::move(command), pointer(), [this](const std::string& window) {
                return origin(window);
            });
        command[0] = resolve(command[0]);
        return run_program(std::move(command), on_this_display());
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

    // Polls `found` every 50 ms until it gives something, and gives that; "" when `limit`
    // passes first. Throws as soon as `ended` says that nothing will come any more, saying
    // what was awaited, why it will not come and which windows the display shows.
    std::string poll(const std::string& what, const std::function<std::string()>& found,
                     std::chrono::milliseconds limit, const WaitEnd& ended = {}) const
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (auto result = found(); !result.empty()) return result;
            if (ended) {
                if (auto why = ended(); !why.empty())
                    throw std::runtime_error(what + " will not come: " + why + "; " + shown_windows());
            }
            if (std::chrono::steady_clock::now() > deadline) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // The id of the first shown window whose title matches the regular expression, once
    // one appears; throws when none does in `limit`, or as soon as `ended` says that none
    // will.
    std::string wait_for_window(const std::string& titlePattern, const WaitEnd& ended = {},
                                std::chrono::milliseconds limit = kShowLimit) const
    {
        const std::string what = "a window titled /" + titlePattern + "/ on " + name_;
        auto window = poll(
            what,
            [&]() -> std::string {
                auto found = run({"xdotool", "search", "--onlyvisible", "--name", titlePattern});
                return found.exit_code == 0 ? found.out.substr(0, found.out.find('\n')) : "";
            },
            limit, ended);
        if (window.empty())
            throw std::runtime_error(what + " did not appear in " +
                                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                                     " s; " + shown_windows());
        return window;
    }
    // The same for a window of `program`: the wait ends when the program does.
    std::string wait_for_window(const std::string& titlePattern, BackgroundProgram& program,
                                std::chrono::milliseconds limit = kShowLimit) const
    {
        return wait_for_window(titlePattern, [&program] { return program.ended(); }, limit);
    }
    // The shown windows that have a title, for a failure's message.
    std::string shown_windows() const
    {
        auto found = run({"xdotool", "search", "--onlyvisible", "--name", ""});
        std::istringstream ids(found.out);
        std::string listed;
        for (std::string id; std::getline(ids, id);) {
            auto title = run({"xdotool", "getwindowname", id}).out;
            while (!title.empty() && title.back() == '\n') title.pop_back();
            if (title.empty()) continue;  // the toolkit's own helper windows
            listed += (listed.empty() ? "" : ", ") + id + " \"" + title + "\"";
        }
        return "the display " + name_ + " shows " + (listed.empty() ? "no window" : listed);
    }
    // xdotool with the words given ("key", "alt+n"; "mousemove", "10", "20", "click", "1" ...).
    ToolResult xdotool(std::vector<std::string> words) const
    {
        words.insert(words.begin(), "xdotool");
        auto result = run(std::move(words));
        if (result.exit_code != 0) throw std::runtime_error("xdotool failed: " + result.err);
        return result;
    }
    // A screenshot of the whole screen (or of one window) as PNG: what the screen shows in
    // the window's place, read without holding up the programs that draw there.
    void screenshot(const std::filesystem::path& file, const std::string& window = "root") const
    {
        std::filesystem::create_directories(file.parent_path());
        auto result = run({"import", "-window", window, file.string()});
        if (result.exit_code != 0) throw std::runtime_error("the screenshot failed: " + result.err);
    }

private:
    RunOptions on_this_display() const { return RunOptions{{}, {{"DISPLAY", name_}}}; }
    // `import -window ID [options] FILE` as the capture and convert.
    ToolResult converted_screenshot(std::vector<std::string> command) const
    {
        auto window = std::find(command.begin(), command.end(), "-window");
        if (window == command.end() || window + 1 == command.end())
            throw std::logic_error("a screenshot names its window: import -window ID|root ...");
        const std::string id = *(window + 1);
        command.erase(window, window + 2);
        static std::atomic<int> taken{0};
        const auto picture = std::filesystem::temp_directory_path() /
                             ("simhost-screen-" + std::to_string(getpid()) + "-" + std::to_string(++taken) + ".ppm");
        auto options = on_this_display();
        options.environment.emplace_back("LSAN_OPTIONS", "suppressions=" SIMHOST_X11_LSAN_SUPPRESSIONS);
        auto captured = run_program({SIMHOST_SCREEN_CAPTURE_PATH, id, picture.string()}, options);
        if (captured.exit_code == 0) {
            command[0] = picture.string();
            command.insert(command.begin(), resolve("convert"));
            captured = run_program(std::move(command));
        }
        std::error_code ignored;
        std::filesystem::remove(picture, ignored);
        return captured;
    }
    // Where the pointer is; nullopt when it cannot be told.
    std::optional<ScreenPoint> pointer() const
    {
        auto shell = run_program({resolve("xdotool"), "getmouselocation", "--shell"}, on_this_display());
        return shell.exit_code == 0 ? point_of(shell.out, "X=", "Y=") : std::nullopt;
    }
    // The window's top-left corner on the screen, which xdotool's moves with --window count
    // from (xdotool's window geometry is off by the frame under a window manager).
    std::optional<ScreenPoint> origin(const std::string& window) const
    {
        auto info = run_program({resolve("xwininfo"), "-id", window}, on_this_display());
        return info.exit_code == 0 ? point_of(info.out, "Absolute upper-left X:", "Absolute upper-left Y:")
                                   : std::nullopt;
    }
    static std::optional<ScreenPoint> point_of(const std::string& text, const std::string& xName,
                                               const std::string& yName)
    {
        auto x = text.find(xName), y = text.find(yName);
        if (x == std::string::npos || y == std::string::npos) return std::nullopt;
        return ScreenPoint{std::stoi(text.substr(x + xName.size())), std::stoi(text.substr(y + yName.size()))};
    }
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

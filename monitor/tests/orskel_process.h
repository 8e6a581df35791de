// Orskel run as a person runs it, on a machine made with the simhost tool: a process of
// its own whose output the test watches while it runs, ended by the test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tool_runner.h"

namespace orskel_test {

class OrskelProcess {
public:
    OrskelProcess(const std::filesystem::path& machine, std::vector<std::string> arguments)
        : out_(machine / "orskel.out"), err_(machine / "orskel.err")
    {
        std::vector<std::string> words{ORSKEL_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            setenv("SIMHOST_DIR", machine.c_str(), 1);
            if (!freopen(out_.c_str(), "w", stdout) || !freopen(err_.c_str(), "w", stderr)) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    OrskelProcess(const OrskelProcess&) = delete;
    OrskelProcess& operator=(const OrskelProcess&) = delete;
    // The endless loop ends here, by the test.
    ~OrskelProcess()
    {
        if (!exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    std::string out() const { return simhost::testing::read_file(out_); }
    std::string err() const { return simhost::testing::read_file(err_); }

    // Waits (real time, bounded) until the output holds `text` `count` times.
    bool wait_for_output(const std::string& text, std::size_t count = 1,
                         std::chrono::seconds limit = std::chrono::seconds(60)) const
    {
        auto giveUp = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (occurrences(out(), text) >= count || occurrences(err(), text) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits (real time, bounded) for the process to end by itself; its exit code.
    std::optional<int> wait_for_exit(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        auto giveUp = std::chrono::steady_clock::now() + limit;
        while (!exitCode_ && std::chrono::steady_clock::now() < giveUp) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exitCode_;
    }

    static std::size_t occurrences(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
        return count;
    }

private:
    std::filesystem::path out_, err_;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

}  // namespace orskel_test

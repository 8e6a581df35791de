// For tests that draw this process's own dialogs: a private display that the process
// draws on while the test runs, and a person who acts on it from a second thread while
// the test's thread sits in a dialog's modal loop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <functional>
#include <thread>

#include "display/display.h"
#include "private_display.h"

namespace simhost::testing {

// DISPLAY names a private display and drawing is on until the object goes. The process
// decides once whether its display opens, and draws no more once that display has gone: only
// the first such object of a process draws, and a second one (a test binary run as a whole)
// fails at once, saying why. ctest runs each test in a process of its own.
class DrawingOnPrivateDisplay {
public:
    DrawingOnPrivateDisplay()
    {
        static std::atomic<int> made{0};
        if (made++ > 0)
            throw std::logic_error("this process drew on a private display that has gone and draws no more: run each "
                                   "drawn test in a process of its own, as ctest does");
        setenv("DISPLAY", display_.name().c_str(), 1);
        display::set_drawing(true);
    }
    DrawingOnPrivateDisplay(const DrawingOnPrivateDisplay&) = delete;
    DrawingOnPrivateDisplay& operator=(const DrawingOnPrivateDisplay&) = delete;
    ~DrawingOnPrivateDisplay() { display::set_drawing(false); }

    const PrivateDisplay& display() const { return display_; }

private:
    PrivateDisplay display_;
};

// Runs the person's actions on a thread of their own against the dialog whose title
// matches the pattern: the window is found first and handed to the actions. finish() waits
// for them and passes on what they threw (a window that never appeared, a failed xdotool).
// A dialog still open some seconds after the actions, or whose actions failed, is told
// Escape (until it returns, as a box over it takes the first), so that a lost click fails
// the test instead of leaving its thread in the dialog for good. A dialog call that
// returns before its window appeared ends the person's wait at once.
class Person {
public:
    Person(const PrivateDisplay& display, std::string titlePattern, std::function<void(const std::string&)> actions)
        : thread_([this, &display, titlePattern = std::move(titlePattern), actions = std::move(actions)] {
              std::string window;
              try {
                  window = display.wait_for_window(titlePattern, [this]() -> std::string {
                      return dialogReturned_ ? "the dialog call returned before it" : "";
                  });
                  actions(window);
                  if (!gone(display, titlePattern))
                      throw std::runtime_error("the dialog /" + titlePattern + "/ stayed open after the person's actions");
              } catch (...) {
                  failure_ = std::current_exception();
                  // Also after an action that failed (an xdotool that gave up), so that the
                  // test fails instead of waiting in the dialog; again while a box over the
                  // dialog takes the first Escape.
                  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                  while (!window.empty() && !dialogReturned_ && std::chrono::steady_clock::now() < deadline &&
                         display.run({"xdotool", "key", "--window", window, "Escape"}).exit_code == 0)
                      std::this_thread::sleep_for(std::chrono::milliseconds(200));
              }
          })
    {
    }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;
    ~Person()
    {
        dialogReturned_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Called once the dialog call has returned.
    void finish()
    {
        dialogReturned_ = true;
        thread_.join();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    static bool gone(const PrivateDisplay& display, const std::string& titlePattern)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (display.run({"xdotool", "search", "--onlyvisible", "--name", titlePattern}).out.empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::atomic<bool> dialogReturned_{false};
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace simhost::testing

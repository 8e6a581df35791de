// For tests that draw this process's own dialogs: a private display that the process
// draws on while the test runs, and a person who acts on it from a second thread while
// the test's thread sits in a dialog's modal loop.
#pragma once

#include <cstdlib>
#include <exception>
#include <functional>
#include <thread>

#include "display/display.h"
#include "private_display.h"

namespace simhost::testing {

// DISPLAY names a private display and drawing is on until the object goes. The process
// decides once whether its display opens, so a test binary run as a whole draws only in
// its first such test; ctest runs each test in a process of its own.
class DrawingOnPrivateDisplay {
public:
    DrawingOnPrivateDisplay()
    {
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

// Runs the person's actions on a thread of their own; finish() waits for them and passes
// on what they threw (a window that never appeared, a failed xdotool).
class Person {
public:
    explicit Person(std::function<void()> actions)
        : thread_([this, actions = std::move(actions)] {
              try {
                  actions();
              } catch (...) {
                  failure_ = std::current_exception();
              }
          })
    {
    }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;
    ~Person()
    {
        if (thread_.joinable()) thread_.join();
    }
    void finish()
    {
        thread_.join();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace simhost::testing

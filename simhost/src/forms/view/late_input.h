// What the person did while the program was busy in a handler (reading a long file,
// waiting for a program it started) is handled after the handler, where it lands then. The
// handler may have hidden the window it went to, which the toolkit then no longer knows: a
// click goes to the window now at its place on the screen, a key to the window that has
// the keyboard now, and a close by the title bar closes the window it was made on.
#pragma once

namespace simhost::forms::view {

// For as long as the object lives; on the thread that owns the toolkit.
class LateInput {
public:
    LateInput();
    ~LateInput();
    LateInput(const LateInput&) = delete;
    LateInput& operator=(const LateInput&) = delete;
};

}  // namespace simhost::forms::view

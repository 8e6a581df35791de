// The window classes registered in this process, found by name (without regard to case)
// or by atom.
#pragma once

#include <optional>
#include <string>

#include "simhost/user.h"

namespace simhost::user {

struct WindowClass {
    std::string name;  // as registered
    ATOM atom;
    WNDPROC procedure;
};

// The class named by `nameOrAtom` (a name, or an atom passed as a small integer).
std::optional<WindowClass> find_window_class(LPCSTR nameOrAtom);

}  // namespace simhost::user

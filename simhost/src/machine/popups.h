// The pop-ups `net send` shows on the machine, kept for `simhost popups list`: what a
// person at the target computer would have seen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/database.h"
#include "simhost/clock.h"

namespace simhost::machine {

struct Popup {
    int64_t id = 0;
    std::string sender;  // the computer that sent it
    std::string target;
    std::string text;
    clock::TimePoint time{};
};

void record_popup(Database& database, const Popup& popup);
// Every pop-up, oldest first.
std::vector<Popup> list_popups(Database& database);

}  // namespace simhost::machine

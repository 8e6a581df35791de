// The machine's record of the message boxes programs showed, for `simhost msgbox list`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/database.h"
#include "simhost/clock.h"

namespace simhost::user {

struct MessageBoxRecord {
    int64_t id = 0;
    std::string program;  // the showing program's path in the platform's form
    std::string caption;
    std::string text;
    std::string buttons;  // "OK", "Yes No Cancel", ...
    std::string icon;     // "exclamation", ..., or "" for none
    std::string answer;   // the button that closed it
    clock::TimePoint time{};
};

// Records a box on the machine of this process; does nothing when no machine is set.
void record_message_box(const MessageBoxRecord& record);

// Every recorded box, oldest first.
std::vector<MessageBoxRecord> list_message_box_records(machine::Database& database);

}  // namespace simhost::user

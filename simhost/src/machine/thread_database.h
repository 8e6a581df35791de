// The machine database connection that a thread's platform calls share (MAPI objects,
// event writes and event-log reads): opened on first use and again whenever SIMHOST_DIR
// names another machine, so a client's many small calls (a contents table read batch by
// batch, an event at a time) neither open the database nor compile their statements anew.
#pragma once

#include "machine/database.h"

namespace simhost::machine {

// The calling thread's connection; DatabaseError as Database::open_machine gives it.
Database& thread_database();

}  // namespace simhost::machine

// The machine database connection that the MAPI objects of a thread share: opened on
// first use and again whenever SIMHOST_DIR names another machine, so a client's many
// small calls (a contents table read batch by batch) do not each open the database.
#pragma once

#include "machine/database.h"

namespace simhost::mapi {

// The calling thread's connection; DatabaseError as Database::open_machine gives it.
machine::Database& thread_database();

}  // namespace simhost::mapi

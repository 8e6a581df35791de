/*
 * Gives each thread its own machine database connection, kept in a thread_local, opened lazily and
 * reopened when SIMHOST_DIR changes.
 */
#include "mapi/thread_database.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace simhost::mapi {

machine::Database& thread_database()
{
    struct Connection {
        std::string machine;
        std::optional<machine::Database> database;
    };
    thread_local Connection connection;
    const char* named = std::getenv("SIMHOST_DIR");
    std::string machine = named != nullptr ? named : "";
    // An unset SIMHOST_DIR counts as empty; if open_machine throws, the connection stays empty and
    // the next call retries.
    if (!connection.database || connection.machine != machine) {
        connection.database.reset();
        connection.database.emplace(machine::Database::open_machine());
        connection.machine = machine;
    }
    return *connection.database;
}

}  // namespace simhost::mapi

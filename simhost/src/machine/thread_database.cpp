#include "machine/thread_database.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace simhost::machine {

Database& thread_database()
{
    struct Connection {
        std::string machine;
        std::optional<Database> database;
    };
    thread_local Connection connection;
    const char* named = std::getenv("SIMHOST_DIR");
    std::string machine = named != nullptr ? named : "";
    if (!connection.database || connection.machine != machine) {
        connection.database.reset();
        connection.database.emplace(Database::open_machine());
        connection.machine = machine;
    }
    return *connection.database;
}

}  // namespace simhost::machine

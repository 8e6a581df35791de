#include "machine/thread_database.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace simhost::machine {

Database& thread_database()
{
    struct Connection {
        std::string machine;
        std::optional<Database> database;
    };
    thread_local Connection connection;
    // Every platform call comes here: the machine's name is compared where the environment
    // holds it, and copied only when the connection changes.
    const char* named = std::getenv("SIMHOST_DIR");
    std::string_view machine = named != nullptr ? named : "";
    if (!connection.database || connection.machine != machine) {
        connection.database.reset();
        connection.database.emplace(Database::open_machine());
        connection.machine = machine;
    }
    return *connection.database;
}

}  // namespace simhost::machine

/*
 * Stores and reads the pop-ups that `net send` delivers, in a table of the machine database that
 * either function creates on first use.
 */
#include "machine/popups.h"

#include "machine/iso_time.h"

namespace simhost::machine {
namespace {

constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS popups (
    id      INTEGER PRIMARY KEY,
    sender  TEXT NOT NULL,
    target  TEXT NOT NULL,
    text    TEXT NOT NULL,
    time_us INTEGER NOT NULL
);
)sql";

}  // namespace

void record_popup(Database& database, const Popup& popup)
{
    database.ensure_schema("popups", kSchema);
    database.transaction([&] {
        // popup.id is not written, because the INTEGER PRIMARY KEY assigns the next id. The time
        // is stored as Unix microseconds.
        database.run("INSERT INTO popups (sender, target, text, time_us) VALUES (?, ?, ?, ?)", popup.sender,
                     popup.target, popup.text, to_unix_micros(popup.time));
    });
}

std::vector<Popup> list_popups(Database& database)
{
    database.ensure_schema("popups", kSchema);
    std::vector<Popup> popups;
    // Ordering by id lists the pop-ups in the order they were recorded.
    for (const auto& row : database.query("SELECT id, sender, target, text, time_us FROM popups ORDER BY id"))
        popups.push_back({row.integer(0), row.text(1), row.text(2), row.text(3), from_unix_micros(row.integer(4))});
    return popups;
}

}  // namespace simhost::machine

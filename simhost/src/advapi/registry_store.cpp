/*
 * Keeps each computer's registry in the machine database: one row per key, named by its full path
 * text, and one row per value under the key's id. Paths and value names are compared without
 * regard to case, both by column collation and by explicit lower() calls, and a key's stored path
 * keeps the case it was first written with. Every store makes sure the tables exist when it is
 * built; key creation and the writes run in transactions, and deleting a key removes every key
 * whose path lies below it.
 */
#include "advapi/registry_store.h"

#include <algorithm>
#include <cctype>

namespace simhost::advapi {
namespace {

// Unique paths per computer with NOCASE mean two paths differing only in case name one key; values
// are declared to go with their key on delete.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS registry_keys (
    id          INTEGER PRIMARY KEY,
    computer_id INTEGER NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
    path        TEXT NOT NULL COLLATE NOCASE,
    UNIQUE (computer_id, path)
);
CREATE TABLE IF NOT EXISTS registry_values (
    key_id INTEGER NOT NULL REFERENCES registry_keys(id) ON DELETE CASCADE,
    name   TEXT NOT NULL COLLATE NOCASE,
    type   INTEGER NOT NULL,
    data   BLOB NOT NULL,
    PRIMARY KEY (key_id, name)
);
)sql";

std::string upper(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// Accepts the short forms HKLM and HKCU or the full root names, after upper-casing the given name.
std::optional<std::string> root_of(std::string_view name)
{
    auto given = upper(name);
    if (given == "HKLM" || given == kLocalMachineRoot) return std::string(kLocalMachineRoot);
    if (given == "HKCU" || given == kCurrentUserRoot) return std::string(kCurrentUserRoot);
    return std::nullopt;
}

}  // namespace

std::string KeyPath::full() const
{
    std::string path = root;
    for (const auto& component : components) path += '\\' + component;
    return path;
}

std::optional<KeyPath> parse_key_path(std::string_view path)
{
    // One trailing backslash is dropped; an empty path, a leading backslash or a doubled one
    // leaves an empty part and gives nullopt. "HKLM\\Software\\" gives the local machine root with
    // the one component Software.
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    std::vector<std::string> parts;
    while (true) {
        auto end = path.find('\\');
        auto part = path.substr(0, end);
        if (part.empty()) return std::nullopt;
        parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    auto root = root_of(parts.front());
    if (!root) return std::nullopt;
    parts.erase(parts.begin());
    return KeyPath{*root, std::move(parts)};
}

RegistryStore::RegistryStore(machine::Database& database, int64_t computerId)
    : database_(database), computerId_(computerId)
{
    database_.ensure_schema("registry", kSchema);
}

std::optional<RegistryKey> RegistryStore::find_key(const KeyPath& path)
{
    // The path column's NOCASE collation makes this match whatever the case of the given path.
    auto row = database_.query_one("SELECT id, path FROM registry_keys WHERE computer_id = ? AND path = ?", computerId_,
                                   path.full());
    if (!row) return std::nullopt;
    return RegistryKey{row->integer(0), row->text(1)};
}

RegistryKey RegistryStore::create_key(const KeyPath& path, bool& created)
{
    // Walks from the root down, one level per pass, inserting each level that is missing; created
    // ends true when any level was inserted, and the deepest key is returned.
    return database_.transaction([&] {
        created = false;
        KeyPath prefix{path.root, {}};
        auto key = find_key(prefix);
        for (std::size_t depth = 0; depth <= path.components.size(); ++depth) {
            if (depth > 0) {
                prefix.components.push_back(path.components[depth - 1]);
                // The parent's path as stored, taken before the lookup replaces key.
                auto parentPath = key->path;
                key = find_key(prefix);
                if (key) continue;
                // A new key's path keeps its parents' names as they were first written.
                key = RegistryKey{0, parentPath + "\\" + path.components[depth - 1]};
            } else if (key) {
                continue;
            } else {
                key = RegistryKey{0, prefix.full()};
            }
            database_.run("INSERT INTO registry_keys (computer_id, path) VALUES (?, ?)", computerId_, key->path);
            // The new row's id is kept so the next level down, or the caller, has it.
            key->id = database_.last_insert_id();
            created = true;
        }
        return *key;
    });
}

bool RegistryStore::key_exists(int64_t keyId)
{
    return database_.query_one("SELECT 1 FROM registry_keys WHERE id = ?", keyId).has_value();
}

std::vector<std::string> RegistryStore::subkeys(const RegistryKey& key)
{
    std::string prefix = key.path + "\\";
    std::vector<std::string> names;
    // SQLite's substr counts from 1, so the start prefix.size() + 1 is the first character after
    // the prefix; for key "R\\A", "R\\A\\B" gives "B", while "R\\A\\B\\C" still holds a backslash
    // and is left out, so only direct children are listed.
    for (const auto& row : database_.query("SELECT substr(path, ?) AS name FROM registry_keys WHERE computer_id = ? "
                                           "AND lower(substr(path, 1, ?)) = lower(?) AND instr(substr(path, ?), '\\') = 0 "
                                           "ORDER BY name COLLATE NOCASE",
                                           static_cast<int64_t>(prefix.size() + 1), computerId_,
                                           static_cast<int64_t>(prefix.size()), prefix,
                                           static_cast<int64_t>(prefix.size() + 1)))
        names.push_back(row.text(0));
    return names;
}

std::optional<RegistryValue> RegistryStore::value(int64_t keyId, std::string_view name)
{
    // The name column's NOCASE collation makes the lookup ignore case.
    auto row = database_.query_one("SELECT name, type, data FROM registry_values WHERE key_id = ? AND name = ?", keyId,
                                   name);
    if (!row) return std::nullopt;
    return RegistryValue{row->text(0), static_cast<uint32_t>(row->integer(1)), row->blob(2)};
}

void RegistryStore::set_value(int64_t keyId, const RegistryValue& value)
{
    // A value written again keeps the name it was first given, as the platform does.
    database_.transaction([&] {
        // The update leaves the name column alone, so the case of the first write is kept.
        database_.run("INSERT INTO registry_values (key_id, name, type, data) VALUES (?, ?, ?, ?) "
                      "ON CONFLICT (key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data",
                      keyId, value.name, value.type, value.data);
    });
}

std::vector<RegistryValue> RegistryStore::values(int64_t keyId)
{
    std::vector<RegistryValue> found;
    // The name column's NOCASE collation also orders this list without regard to case.
    for (const auto& row :
         database_.query("SELECT name, type, data FROM registry_values WHERE key_id = ? ORDER BY name", keyId))
        found.push_back({row.text(0), static_cast<uint32_t>(row.integer(1)), row.blob(2)});
    return found;
}

bool RegistryStore::delete_value(int64_t keyId, std::string_view name)
{
    return database_.transaction([&] {
        database_.run("DELETE FROM registry_values WHERE key_id = ? AND name = ?", keyId, name);
        // Tells whether a row was actually removed; a missing value gives false.
        return database_.changes() > 0;
    });
}

void RegistryStore::delete_key(const RegistryKey& key)
{
    database_.transaction([&] {
        // Removes the key by id and every key whose path starts with its path and a backslash,
        // compared case-insensitively, so "R\\A" takes "R\\A\\B" but not "R\\AB".
        database_.run("DELETE FROM registry_keys WHERE computer_id = ? AND (id = ? OR "
                      "lower(substr(path, 1, ?)) = lower(?))",
                      computerId_, key.id, static_cast<int64_t>(key.path.size() + 1), key.path + "\\");
    });
}

}  // namespace simhost::advapi

// simhost reg set|get|delete: the registry of a computer of the machine.
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "advapi/registry_store.h"
#include "common/parse_number.h"
#include "common/utf16.h"
#include "machine/computers.h"
#include "output.h"
#include "simhost/registry.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

using advapi::RegistryStore;
using advapi::RegistryValue;

struct TypeName {
    uint32_t type;
    std::string_view name;
};
constexpr TypeName kTypeNames[] = {{REG_NONE, "REG_NONE"}, {REG_SZ, "REG_SZ"}, {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
                                   {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"}};

std::string type_name(uint32_t type)
{
    for (const auto& known : kTypeNames) {
        if (known.type == type) return std::string(known.name);
    }
    // A type not in the table is shown by its number: type 7 prints as "type 7".
    return "type " + std::to_string(type);
}

advapi::KeyPath key_path(const std::string& text)
{
    auto path = advapi::parse_key_path(text);
    if (!path) throw UsageError("\"" + text + "\" is not a key path (HKLM\\... or HKCU\\..., no empty names)");
    for (const auto& component : path->components) {
        // The check counts the bytes of each key name in the parsed path.
        if (component.size() > advapi::kMaxKeyNameLength)
            throw UsageError("a key name in \"" + text + "\" is longer than 255 characters");
    }
    return *path;
}

uint32_t parse_dword(const std::string& text)
{
    auto value = simhost::parse_uint32(text);
    if (!value) throw UsageError("REG_DWORD wants a number from 0 to 4294967295 (or 0x...), not \"" + text + "\"");
    return *value;
}

machine::Blob bytes_of(const void* data, std::size_t size)
{
    auto bytes = static_cast<const std::byte*>(data);
    return machine::Blob(bytes, bytes + size);
}

// Programs keep strings in the ANSI code page; the tool speaks UTF-8.
std::string text_of(const RegistryValue& value)
{
    std::string text(reinterpret_cast<const char*>(value.data.data()), value.data.size());
    // Text stops at its first NUL, which drops the terminator that set stores along with the
    // string.
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return utf8_from_ansi(text);
}

std::optional<uint32_t> dword_of(const RegistryValue& value)
{
    // Only REG_DWORD data of exactly four bytes is read as a number. Data of any other size falls
    // back to hex in json_of and display_of.
    if (value.type != REG_DWORD || value.data.size() != sizeof(uint32_t)) return std::nullopt;
    uint32_t number = 0;
    // memcpy reads the four bytes without depending on how the blob's bytes are aligned.
    std::memcpy(&number, value.data.data(), sizeof(number));
    return number;
}

std::string hex_of(const machine::Blob& data)
{
    std::ostringstream out;
    // Each byte becomes two lowercase hex digits. The cast to int makes the stream print a number,
    // and setw is set again for every byte because it lasts for only one output.
    for (std::byte byte : data) out << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(byte);
    return out.str();
}

nlohmann::json json_of(const RegistryValue& value)
{
    nlohmann::json entry{{"name", value.name}, {"type", type_name(value.type)}};
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) entry["data"] = text_of(value);
    else if (auto number = dword_of(value)) entry["data"] = *number;
    else entry["data"] = hex_of(value.data);
    return entry;
}

std::string display_of(const RegistryValue& value)
{
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) return text_of(value);
    if (auto number = dword_of(value)) {
        std::ostringstream out;
        // A DWORD is shown both ways: 255 prints as "0x000000ff (255)". std::dec switches back to
        // decimal before the second form.
        out << "0x" << std::hex << std::setw(8) << std::setfill('0') << *number << std::dec << " (" << *number << ")";
        return out.str();
    }
    return hex_of(value.data);
}

void set(RegistryStore& store, const advapi::KeyPath& path, const std::string& name, const std::string& type,
         const std::string& data)
{
    RegistryValue value{name, 0, {}};
    if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
        value.type = type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        auto ansi = ansi_from_utf8(data);
        if (!ansi) throw UsageError("the data holds a character outside the ANSI code page (1252)");
        // The data is stored as ANSI bytes with its terminating NUL, as programs write it.
        value.data = bytes_of(ansi->c_str(), ansi->size() + 1);  // with its NUL, as programs write it
    } else if (type == "REG_DWORD") {
        value.type = REG_DWORD;
        uint32_t number = parse_dword(data);
        value.data = bytes_of(&number, sizeof(number));
    } else {
        throw UsageError("--type wants REG_SZ, REG_EXPAND_SZ or REG_DWORD, not " + type);
    }
    bool created = false;
    // create_key makes any missing keys along the path before the value is set.
    auto key = store.create_key(path, created);
    store.set_value(key.id, value);
}

void get(RegistryStore& store, const advapi::KeyPath& path, const std::optional<std::string>& name, bool json)
{
    auto key = store.find_key(path);
    if (!key) throw ToolError("no key " + path.full());
    if (name) {
        auto value = store.value(key->id, *name);
        if (!value) throw ToolError("no value \"" + *name + "\" in " + key->path);
        if (json) print_json(json_of(*value));
        else std::cout << display_of(*value) << '\n';
        return;
    }
    auto values = store.values(key->id);
    auto subkeys = store.subkeys(*key);
    if (json) {
        auto valueArray = nlohmann::json::array();
        for (const auto& value : values) valueArray.push_back(json_of(value));
        print_json({{"key", key->path}, {"values", valueArray}, {"subkeys", subkeys}});
        return;
    }
    std::cout << key->path << '\n';
    Table table({"NAME", "TYPE", "DATA"});
    for (const auto& value : values)
        table.add({value.name.empty() ? "(default)" : value.name, type_name(value.type), display_of(value)});
    table.print(std::cout);
    // Subkeys are listed after the table, each indented and ending in a backslash.
    for (const auto& subkey : subkeys) std::cout << "  " << subkey << "\\\n";
}

void remove(RegistryStore& store, const advapi::KeyPath& path, const std::optional<std::string>& name)
{
    // The root key is refused before any lookup, so it is never passed to delete_key.
    if (!name && path.components.empty()) throw ToolError("the root key " + path.full() + " cannot be deleted");
    auto key = store.find_key(path);
    if (!key) throw ToolError("no key " + path.full());
    if (name) {
        if (!store.delete_value(key->id, *name)) throw ToolError("no value \"" + *name + "\" in " + key->path);
        return;
    }
    // Deleting a key also deletes its subkeys, as the usage text says.
    store.delete_key(*key);
}

void run_reg(Arguments& arguments, const std::filesystem::path&)
{
    // Without --computer an empty name is passed, and computer_or_local takes that to mean the
    // local computer.
    auto computerName = arguments.option("--computer").value_or("");
    auto type = arguments.option("--type");
    bool json = arguments.flag("--json");
    auto action = arguments.positional("registry action (set, get or delete)");
    // The key path is parsed and checked before the database is opened, so a bad path fails first.
    auto path = key_path(arguments.positional("key path"));
    auto database = machine::Database::open_machine();
    auto computer = machine::computer_or_local(database, computerName);
    RegistryStore store(database, computer.id);
    if (action == "set") {
        auto name = arguments.positional("value name");
        auto data = arguments.positional("value data");
        arguments.finish();
        set(store, path, name, type.value_or("REG_SZ"), data);
    } else if (action == "get") {
        auto name = arguments.optional_positional();
        arguments.finish();
        get(store, path, name, json);
    } else if (action == "delete") {
        auto name = arguments.optional_positional();
        arguments.finish();
        remove(store, path, name);
    } else {
        throw UsageError("unknown reg action " + action + " (set, get or delete)");
    }
}

const RegisterCommandGroup registration{{
    "reg",
    "  reg set KEY NAME [--type REG_SZ|REG_EXPAND_SZ|REG_DWORD] DATA [--computer C]\n"
    "                                      set a value (KEY is HKLM\\... or HKCU\\...), making the key\n"
    "  reg get KEY [NAME] [--computer C] [--json]\n"
    "                                      one value, or the key's values and subkeys\n"
    "  reg delete KEY [NAME] [--computer C]  delete a value, or the key with its subkeys\n",
    run_reg,
}};

}  // namespace
}  // namespace simhost::tool

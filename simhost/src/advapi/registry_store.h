// The registries of the machine's computers as the database keeps them: keys by full
// path ("HKEY_LOCAL_MACHINE\SYSTEM\...") and typed values, names matched without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"

namespace simhost::advapi {

inline constexpr std::string_view kLocalMachineRoot = "HKEY_LOCAL_MACHINE";
inline constexpr std::string_view kCurrentUserRoot = "HKEY_CURRENT_USER";

// The longest name of one key.
inline constexpr std::size_t kMaxKeyNameLength = 255;

// Splits a full key path ("HKLM\A\B" or "HKEY_LOCAL_MACHINE\A\B", any case) into its root's
// full name and the components below; nullopt for an unknown root or an empty component.
struct KeyPath {
    std::string root;
    std::vector<std::string> components;
    std::string full() const;  // root and components joined with '\'
};
std::optional<KeyPath> parse_key_path(std::string_view path);

struct RegistryValue {
    std::string name;  // "" is the key's default value
    uint32_t type = 0;
    machine::Blob data;
};

struct RegistryKey {
    int64_t id = 0;
    std::string path;  // as first created
};

class RegistryStore {
public:
    RegistryStore(machine::Database& database, int64_t computerId);

    std::optional<RegistryKey> find_key(const KeyPath& path);
    // Opens the key, creating it and every missing key above it; `created` tells which.
    RegistryKey create_key(const KeyPath& path, bool& created);
    bool key_exists(int64_t keyId);
    // The names of the key's direct subkeys, in order without regard to case.
    std::vector<std::string> subkeys(const RegistryKey& key);

    std::optional<RegistryValue> value(int64_t keyId, std::string_view name);
    void set_value(int64_t keyId, const RegistryValue& value);
    std::vector<RegistryValue> values(int64_t keyId);
    // False when there was no such value.
    bool delete_value(int64_t keyId, std::string_view name);
    // Deletes the key with its subkeys and all their values.
    void delete_key(const RegistryKey& key);

private:
    machine::Database& database_;
    int64_t computerId_;
};

}  // namespace simhost::advapi

/*
 * Stores and reads per-user program settings as REG_SZ values under HKEY_CURRENT_USER in
 * Software\Program Settings\<application>\<section>. GetSetting falls back to the default for an
 * empty name, a missing key or value, a value of another type, or a failed read. SaveSetting
 * refuses empty names and throws when the registry refuses the write.
 */
#include <stdexcept>

#include "simhost/forms_files.h"
#include "simhost/registry.h"

namespace {

std::string settings_key(const std::string& application, const std::string& section)
{
    // "App" and "Main" give Software\Program Settings\App\Main.
    return "Software\\Program Settings\\" + application + "\\" + section;
}

}  // namespace

// GetSetting: the REG_SZ value under HKEY_CURRENT_USER, or the default.
std::string GetSetting(const std::string& application, const std::string& section, const std::string& key,
                       const std::string& defaultValue)
{
    if (application.empty() || section.empty() || key.empty()) return defaultValue;
    HKEY settings = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settings_key(application, section).c_str(), 0, KEY_QUERY_VALUE, &settings) !=
        ERROR_SUCCESS) {
        return defaultValue;
    }
    std::string value = defaultValue;
    DWORD type = 0, size = 0;
    // This first query only asks for the type and the size in bytes.
    if (RegQueryValueExA(settings, key.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        std::string data(size, '\0');
        // If this read fails, the default stays.
        if (RegQueryValueExA(settings, key.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
            ERROR_SUCCESS) {
            data.resize(size);
            // The size counts the stored terminating nul, so "abc" plus its nul comes back as
            // "abc".
            if (auto nul = data.find('\0'); nul != std::string::npos) data.resize(nul);
            value = data;
        }
    }
    RegCloseKey(settings);
    return value;
}

// SaveSetting: creates the keys as needed and stores the text as REG_SZ.
void SaveSetting(const std::string& application, const std::string& section, const std::string& key,
                 const std::string& value)
{
    if (application.empty() || section.empty() || key.empty()) {
        throw std::invalid_argument("SaveSetting needs an application, a section and a key");
    }
    HKEY settings = nullptr;
    LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, settings_key(application, section).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &settings, nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegSetValueExA(settings, key.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>(value.size() + 1));
        // The key is closed whether or not the write worked; result then holds the write's
        // outcome.
        RegCloseKey(settings);
    }
    if (result != ERROR_SUCCESS) {
        throw std::runtime_error("SaveSetting: the registry refused " + application + "\\" + section + "\\" + key +
                                 " (error " + std::to_string(result) + ")");
    }
}

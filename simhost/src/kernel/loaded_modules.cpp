/*
 * Keeps the process's table of loaded libraries, keyed by handles that look like load addresses.
 * LoadLibraryA turns a name into a file through the search path and its canonical path. It then
 * either counts one more load on the entry for that file or builds a LoadedModule: the export
 * table for a built-in library, otherwise a parsed message file. GetProcAddress looks up built-in
 * exports by name, find_module hands the shared module to other code, and FreeLibrary drops one
 * load, erasing the entry at zero.
 */
#include "kernel/loaded_modules.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "kernel/file_search.h"
#include "mapi/simple_mapi.h"
#include "simhost/faults.h"

namespace simhost::kernel {
namespace {

// Pairs a file name, compared without case, with the function that returns that library's export
// table.
struct BuiltinLibrary {
    std::string_view file_name;
    std::span<const BuiltinExport> (*exports)();
};

// A file with one of these names stands for the library simhost builds in.
const BuiltinLibrary kBuiltinLibraries[] = {
    {"MAPI32.DLL", &mapi::simple_mapi_exports},
};

// One entry of g_modules: the shared module, and how many LoadLibraryA calls have not yet been
// matched by a FreeLibrary; the entry is erased when this reaches zero.
struct ModuleSlot {
    std::shared_ptr<const LoadedModule> module;
    unsigned loads = 0;
};

// Guards both g_modules and g_nextHandle.
std::mutex g_mutex;
std::map<uintptr_t, ModuleSlot> g_modules;
// Module handles look like the load addresses of libraries and are never reused.
uintptr_t g_nextHandle = 0x10000000;

bool same_without_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The platform adds ".dll" to a name without an extension; a trailing "." says "none".
std::string library_file_name(std::string name)
{
    // Only the last path component is checked, so a dot in a directory name is not an extension:
    // "dir.x\\mapi32" becomes "dir.x\\mapi32.dll", and "foo." becomes "foo".
    auto nameStart = name.find_last_of("\\/:");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    if (name.size() > nameStart && name.back() == '.') {
        name.pop_back();
        return name;
    }
    if (name.find('.', nameStart) == std::string::npos) name += ".dll";
    return name;
}

const BuiltinLibrary* builtin_library(const std::filesystem::path& file)
{
    for (const auto& library : kBuiltinLibraries) {
        // Only the file's own name is compared, so a file named MAPI32.DLL in any searched
        // directory is taken as the built-in library.
        if (same_without_case(file.filename().string(), library.file_name)) return &library;
    }
    return nullptr;
}

HMODULE to_handle(uintptr_t value)
{
    return reinterpret_cast<HMODULE>(value);
}

}  // namespace

std::shared_ptr<const LoadedModule> find_module(HMODULE module)
{
    std::lock_guard guard(g_mutex);
    auto found = g_modules.find(reinterpret_cast<uintptr_t>(module));
    return found == g_modules.end() ? nullptr : found->second.module;
}

}  // namespace simhost::kernel

HMODULE LoadLibraryA(LPCSTR fileName)
{
    using namespace simhost::kernel;
    if (fileName == nullptr || *fileName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (auto fault = simhost::faults::take("LoadLibraryA")) {
        SetLastError(fault->error);
        return nullptr;
    }
    auto found = search_file(library_file_name(fileName), search_path_directories());
    if (!found) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::error_code error;
    // Canonical paths let two spellings of one file share a slot; when canonical fails, the found
    // path is used as it stands.
    auto file = std::filesystem::canonical(found->native, error);
    if (error) file = found->native;

    {
        std::lock_guard guard(g_mutex);
        for (auto& [handle, slot] : g_modules) {
            if (slot.module->file == file) {
                ++slot.loads;
                return to_handle(handle);
            }
        }
    }

    auto module = std::make_shared<LoadedModule>();
    module->file = file;
    if (const auto* builtin = builtin_library(file)) {
        module->exports = builtin->exports();
    } else {
        try {
            module->messages = load_message_file(file);
        } catch (const MessageFileError&) {
            // Anything else would have to be run, and nothing here is ever run.
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
    }
    std::lock_guard guard(g_mutex);
    uintptr_t handle = g_nextHandle;
    // Each handle is 0x10000 past the one before, so the first is 0x10000000 and the second
    // 0x10010000.
    g_nextHandle += 0x10000;
    g_modules.emplace(handle, ModuleSlot{std::move(module), 1});
    return to_handle(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    auto loaded = simhost::kernel::find_module(module);
    if (loaded == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Values up to 0xFFFF are ordinals, not string pointers, and are never looked up, so they end
    // in ERROR_PROC_NOT_FOUND. So does any name asked of a message file, whose exports are empty.
    if (procName != nullptr && reinterpret_cast<uintptr_t>(procName) > 0xFFFF) {
        for (const auto& entry : loaded->exports) {
            if (entry.name == procName) return entry.entry;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    using namespace simhost::kernel;
    std::shared_ptr<const LoadedModule> released;  // destroyed after the lock is dropped
    std::lock_guard guard(g_mutex);
    auto found = g_modules.find(reinterpret_cast<uintptr_t>(module));
    if (found == g_modules.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--found->second.loads == 0) {
        released = std::move(found->second.module);
        g_modules.erase(found);
    }
    return TRUE;
}

// The libraries a process has loaded: message files with their message tables, and the
// libraries simhost builds in with their entry points.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "kernel/message_file.h"
#include "simhost/library.h"

namespace simhost::kernel {

// One entry point of a built-in library.
struct BuiltinExport {
    std::string_view name;
    FARPROC entry;
};

struct LoadedModule {
    std::filesystem::path file;                // the file it was loaded from
    std::optional<MessageTable> messages;      // message files only
    std::span<const BuiltinExport> exports;    // built-in libraries only
};

// The module a handle from LoadLibraryA names, or null when it is not loaded.
std::shared_ptr<const LoadedModule> find_module(HMODULE module);

}  // namespace simhost::kernel

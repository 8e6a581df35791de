/*
 * Implements FormatMessageA for the message tables of loaded modules and for system messages. The
 * flags are checked against the supported subset first, then a pending fault, then the buffer. The
 * text comes from the module when FROM_HMODULE is set, falling back to the system table when
 * FROM_SYSTEM is set. format_message_text then expands it with inserts from a string array or with
 * none. The result is copied out only when it fits with its terminator.
 */
#include "simhost/format_message.h"

#include <cstring>
#include <optional>
#include <string>

#include "common/unsupported_call.h"
#include "kernel/loaded_modules.h"
#include "kernel/message_file.h"
#include "kernel/system_messages.h"
#include "simhost/faults.h"

namespace simhost::kernel {
namespace {

// These are the flags accepted; any other bit is reported as unsupported.
constexpr DWORD kBuiltFlags = FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                              FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;

// The message's text from the module, or the error to report when the module has none.
std::optional<std::string> module_message(LPCVOID source, DWORD messageId, DWORD& error)
{
    if (source == nullptr) {
        // The program's own image: simhost programs carry no message table.
        error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return std::nullopt;
    }
    auto module = find_module(static_cast<HMODULE>(const_cast<void*>(source)));
    if (module == nullptr) {
        error = ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    // A module with no message table is told apart from one whose table lacks the id.
    if (!module->messages) {
        error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return std::nullopt;
    }
    auto found = module->messages->find(messageId);
    if (found == module->messages->end()) {
        error = ERROR_MR_MID_NOT_FOUND;
        return std::nullopt;
    }
    return found->second;
}

}  // namespace
}  // namespace simhost::kernel

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments)
{
    using namespace simhost::kernel;
    // The call is also refused when neither FROM_HMODULE nor FROM_SYSTEM is set, because there is
    // then nowhere to look.
    if ((flags & ~kBuiltFlags) != 0 || (flags & (FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM)) == 0) {
        simhost::report_unsupported("FormatMessageA", "a flag other than FROM_HMODULE, FROM_SYSTEM, ARGUMENT_ARRAY "
                                                      "and IGNORE_INSERTS, or neither source");
        return 0;
    }
    if (languageId != 0) {
        simhost::report_unsupported("FormatMessageA", "a language other than 0");
        return 0;
    }
    // Inserts are filled only from an argument array. IGNORE_INSERTS or a null arguments pointer
    // sends the text through the callback that supplies no inserts.
    bool fillInserts = arguments != nullptr && (flags & FORMAT_MESSAGE_IGNORE_INSERTS) == 0;
    if (fillInserts && (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) == 0) {
        simhost::report_unsupported("FormatMessageA", "a va_list of arguments");
        return 0;
    }
    if (auto fault = simhost::faults::take("FormatMessageA")) {
        SetLastError(fault->error);
        return 0;
    }
    if (buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }

    std::optional<std::string> message;
    // If the module lookup fails and the system lookup fails too, the module's error is replaced
    // by ERROR_MR_MID_NOT_FOUND. If the system message is found, the module's error is dropped.
    DWORD error = ERROR_MR_MID_NOT_FOUND;
    if ((flags & FORMAT_MESSAGE_FROM_HMODULE) != 0) message = module_message(source, messageId, error);
    if (!message && (flags & FORMAT_MESSAGE_FROM_SYSTEM) != 0) {
        // System texts are stored without a line end, so each gets "\r\n" here.
        if (auto text = system_message(messageId)) message = std::string(*text) + "\r\n";
        else error = ERROR_MR_MID_NOT_FOUND;
    }
    if (!message) {
        SetLastError(error);
        return 0;
    }

    std::string text;
    if (fillInserts) {
        const auto* strings = reinterpret_cast<const char* const*>(arguments);
        text = format_message_text(*message, [strings](std::size_t number) -> std::optional<std::string> {
            // Insert number n reads strings[n - 1], so insert 2 takes the second string; a null
            // entry is written as "(null)".
            const char* insert = strings[number - 1];
            return std::string(insert != nullptr ? insert : "(null)");
        });
    } else {
        text = format_message_text(*message, [](std::size_t) -> std::optional<std::string> { return std::nullopt; });
    }
    // size counts the terminator: a 10-character result needs size of at least 11, and 10 is
    // returned.
    if (text.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

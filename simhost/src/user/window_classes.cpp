#include "user/window_classes.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>

#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "common/unsupported_call.h"

namespace simhost::user {
namespace {

// Atoms of registered classes live above the range of integer resource identifiers.
constexpr ATOM first_class_atom = 0xC000;

struct ClassRegistry {
    std::mutex lock;
    std::map<std::string, WindowClass> by_folded_name;
    ATOM next_atom = first_class_atom;
};

ClassRegistry& registry()
{
    static ClassRegistry instance;
    return instance;
}

std::string folded(std::string_view name)
{
    std::string result(name);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool is_atom(LPCSTR nameOrAtom) { return reinterpret_cast<uintptr_t>(nameOrAtom) <= 0xFFFF; }

}  // namespace

std::optional<WindowClass> find_window_class(LPCSTR nameOrAtom)
{
    auto& classes = registry();
    std::scoped_lock held(classes.lock);
    if (is_atom(nameOrAtom)) {
        const auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom));
        for (const auto& [name, windowClass] : classes.by_folded_name) {
            if (windowClass.atom == atom) return windowClass;
        }
        return std::nullopt;
    }
    const auto found = classes.by_folded_name.find(folded(nameOrAtom));
    if (found == classes.by_folded_name.end()) return std::nullopt;
    return found->second;
}

}  // namespace simhost::user

// RegisterClassA: the new class's atom; 0 with ERROR_INVALID_PARAMETER without a class,
// name or procedure, 0 with ERROR_CLASS_ALREADY_EXISTS for a name this process registered
// already (compared without regard to case). Extra class or window bytes are not built.
ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    using namespace simhost::user;
    if (auto fault = simhost::faults::take("RegisterClassA")) {
        SetLastError(fault->error);
        return 0;
    }
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->cbClsExtra < 0 || windowClass->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (is_atom(windowClass->lpszClassName) || windowClass->cbClsExtra != 0 || windowClass->cbWndExtra != 0) {
        simhost::report_unsupported("RegisterClassA", "a class named by atom or with extra bytes");
        return 0;
    }
    auto& classes = registry();
    std::scoped_lock held(classes.lock);
    auto key = folded(windowClass->lpszClassName);
    if (classes.by_folded_name.contains(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    if (classes.next_atom == 0) {  // every atom handed out: the atom table is full
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const ATOM atom = classes.next_atom++;
    classes.by_folded_name.emplace(std::move(key),
                                   WindowClass{windowClass->lpszClassName, atom, windowClass->lpfnWndProc});
    return atom;
}

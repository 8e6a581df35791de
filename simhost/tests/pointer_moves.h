// How long a person's pointer move waits. xdotool's `mousemove --sync` waits until the
// pointer has left the place where it was: sent to where the pointer already is (a label
// clicked again, a row clicked twice), it waits some 15 s for a motion that never comes and
// then goes on as if the pointer had moved. A move waits only when the pointer has somewhere
// to go: the --sync of a move to where the pointer already is, is dropped.
#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace simhost::testing {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// A window's top-left corner on the screen; nullopt when the window is not known.
using WindowOrigin = std::function<std::optional<ScreenPoint>(const std::string& window)>;

namespace pointer_moves_detail {

inline std::optional<int> number(const std::string& word)
{
    int value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

}  // namespace pointer_moves_detail

// The words of an xdotool command (its chain of commands) with the --sync dropped from each
// `mousemove` to the place where the pointer is by then: `pointer` is where it is before
// the command (nullopt when not known), and each move of the chain takes it elsewhere. A
// move with --window is relative to that window's corner. A move whose place cannot be told
// (polar, "restore", a window not known, mousemove_relative) keeps its --sync, and so does
// the move after it.
inline std::vector<std::string> moves_that_wait(std::vector<std::string> words, std::optional<ScreenPoint> pointer,
                                                const WindowOrigin& origin)
{
    using pointer_moves_detail::number;
    for (std::size_t at = 0; at < words.size(); ++at) {
        if (words[at].starts_with("mousemove") && words[at] != "mousemove") {
            pointer.reset();
            continue;
        }
        if (words[at] != "mousemove") continue;
        std::optional<std::size_t> sync;
        std::optional<std::string> window;
        bool polar = false;
        std::size_t next = at + 1;
        for (; next < words.size() && words[next].starts_with("-") && !number(words[next]); ++next) {
            const std::string& option = words[next];
            if (option == "--sync") sync = next;
            else if (option == "--polar" || option == "-p") polar = true;
            else if ((option == "--window" || option == "-w") && next + 1 < words.size()) window = words[++next];
            else if (option == "--screen") ++next;
        }
        std::optional<ScreenPoint> target;
        auto x = next < words.size() ? number(words[next]) : std::nullopt;
        auto y = next + 1 < words.size() ? number(words[next + 1]) : std::nullopt;
        if (!polar && x && y) {
            auto corner = window ? origin(*window) : std::optional<ScreenPoint>(ScreenPoint{});
            if (corner) target = ScreenPoint{corner->x + *x, corner->y + *y};
        }
        if (sync && target && pointer && *target == *pointer) {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(*sync));
            --next;
        }
        pointer = target;
        at = next;
    }
    return words;
}

}  // namespace simhost::testing

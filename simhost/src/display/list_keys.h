// The keys of a list of rows in which one row has the focus, as every list of the
// program's windows and dialogs takes them: Up, Down, Home, End, Page Up and Page Down move
// the focused row and choose it alone (Shift extends the choice from the anchor, Ctrl moves
// the focus without choosing), Space chooses the focused row (Ctrl+Space adds or drops
// it), and a letter or digit goes to the next row that starts with it and chooses it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost::display {

// The item after `after` (from 0; -1 for before the first) of `count` whose text starts
// with the letter, without regard to case and going round the end, or -1 when none does.
int next_item_starting_with(int count, const std::function<std::string_view(int item)>& text, char letter, int after);
inline int next_item_starting_with(const std::vector<std::string>& items, char letter, int after)
{
    return next_item_starting_with(static_cast<int>(items.size()), [&](int item) { return std::string_view(items[item]); },
                                   letter, after);
}

// What a key does to a list: choose the row (as a click on it would, with Shift and Ctrl
// as `extend` and `toggle`), or only move the focus there.
struct ListKeyMove {
    enum class Kind { Choose, Focus, Nothing };
    Kind kind = Kind::Nothing;
    int row = 0;  // from 1
    bool extend = false;
    bool toggle = false;
};

// The move that the toolkit's current key event makes in a list of `rows` rows (texts by
// `text`, from 1) whose focused row is `focusRow` and which shows `rowsShown` rows at a
// time; Nothing for a key that the list takes without a move (Left and Right, which have
// nowhere to go in a list of one column, or a letter no row starts with), nullopt for a
// key that is not the list's and goes on to the window (Enter, Tab, Escape, access keys).
std::optional<ListKeyMove> list_key_move(int focusRow, int rows, int rowsShown,
                                         const std::function<std::string_view(int row)>& text);

}  // namespace simhost::display

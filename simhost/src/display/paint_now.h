// Drawing in the middle of a long piece of work on the toolkit's thread: the windows are
// brought up to date on the screen while the person's clicks and keys wait their turn.
#pragma once

namespace simhost::display {

// Starts noting which windows the server has exposed; once, when the display opens.
void watch_first_exposures();

// Draws every shown window whose contents changed, now. Only what the server sends to
// draw (exposures, mapping, moves) is handled, waiting a short while for the first
// exposure of a window mapped just now, before which nothing drawn into it would show;
// input stays queued for the toolkit's loop. Only on the thread that owns the toolkit.
void paint_now();

}  // namespace simhost::display

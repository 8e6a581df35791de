// The font of everything drawn: the windows' layouts in twips were made for the platform's
// 8-point dialog font at 96 dpi, so their captions fit only in a font of its widths.
#pragma once

#include <FL/Enumerations.H>

namespace simhost::display {

// The dialog font's size in pixels. Nimbus Sans (the metrics of the common Helvetica-like
// sans) at 10 pixels sets text as wide as the platform's 8-point dialog font (10.7 pixels,
// a narrower design); at 11 pixels the longest captions overrun their controls.
inline constexpr Fl_Fontsize kDialogFontSize = 10;

// Makes the toolkit's normal font (FL_HELVETICA, and FL_HELVETICA_BOLD for titles) the
// dialog font and FL_NORMAL_SIZE its size, for every widget made from then on. When the
// display opens, and again (doing nothing more) before a dialog is made; where the family
// is not installed, the font configuration's nearest sans stands in.
void use_dialog_font();

// How wide a window must be for the window manager's title bar to show the whole title:
// the title in bold sans at the platform's 8 points (the font configuration's default,
// which title bars use unless themed otherwise), beside the title bar's icon and buttons.
int width_for_title(const char* title);

}  // namespace simhost::display

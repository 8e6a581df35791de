#include "display/dialog_font.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <atomic>

namespace simhost::display {
namespace {

// The slot of the title bars' font; nothing else uses the toolkit's first free one.
constexpr Fl_Font kTitleFont = FL_FREE_FONT;
// Window managers draw titles in a bold face larger than the dialogs' text: openbox's
// 8-point title font comes out near 15 pixels high, and a box measured for less has its
// title cut short with "...".
constexpr Fl_Fontsize kTitleSize = 15;
// The title bar's icon and buttons (a window manager may show minimise and maximise
// buttons even on a dialog) and the space around them, in pixels.
constexpr int kTitleBarButtons = 104;

}  // namespace

void use_dialog_font()
{
    static std::atomic<bool> used{false};
    if (used.exchange(true)) return;
    // Fl::set_font: names the family the toolkit asks the font configuration for; the
    // first character is the style (' ' regular, 'B' bold). The names must outlive the
    // toolkit, as string literals do.
    Fl::set_font(FL_HELVETICA, " Nimbus Sans");
    Fl::set_font(FL_HELVETICA_BOLD, "BNimbus Sans");
    Fl::set_font(kTitleFont, "Bsans");
    FL_NORMAL_SIZE = kDialogFontSize;
}

int width_for_title(const char* title)
{
    fl_font(kTitleFont, kTitleSize);
    // fl_width: the text's advance in the current font, in pixels.
    return static_cast<int>(fl_width(title)) + kTitleBarButtons;
}

}  // namespace simhost::display

#include "forms/view/focus_sync.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

namespace simhost::forms::view {
namespace {

bool g_syncing = false;

}  // namespace

void give_toolkit_focus(Fl_Widget& widget)
{
    if (Fl::focus() == &widget) return;
    g_syncing = true;
    // Fl_Widget::take_focus: sends FL_FOCUS to the widget (and FL_UNFOCUS to the one
    // that had it) at once; refuses an inactive or hidden widget.
    widget.take_focus();
    g_syncing = false;
}

bool focus_being_synced()
{
    return g_syncing;
}

}  // namespace simhost::forms::view

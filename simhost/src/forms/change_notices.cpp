/*
 * Keeps one listener in a global and passes each change notice to it. Every notice is dropped
 * while no listener is set, and setting a new listener replaces the old one.
 */
#include "forms/change_notices.h"

namespace simhost::forms {
namespace {

ChangeListener* g_listener = nullptr;

}  // namespace

void listen_to_changes(ChangeListener* listener)
{
    g_listener = listener;
}

void notify_changed(const Form& form)
{
    if (g_listener != nullptr) g_listener->window_changed(form);
}

void notify_changed(const Control& control)
{
    if (g_listener != nullptr) g_listener->control_changed(control);
}

void notify_redraw_now()
{
    if (g_listener != nullptr) g_listener->redraw_now();
}

}  // namespace simhost::forms

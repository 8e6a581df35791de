/*
 * Renders forms as text for the operator. render_form writes a title line, then the Render output
 * of each shown control, ordered by its top and then its left on the window. screen joins every
 * visible form in the program state's front-to-back order. Option buttons are placed by, and
 * hidden with, the Container they sit in. The screen size is kept in pixels and reported in twips,
 * and SetMousePointer marks every listed form changed because the title line shows [busy] for the
 * hourglass.
 */
#include "forms/form_screen.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "forms/change_notices.h"
#include "forms/control_names.h"
#include "forms/program_state.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms {
namespace {

struct ScreenPixels {
    // These stay 640 by 480 until set_screen_pixels is called, so ScreenWidth is then 640 × 15 =
    // 9600 twips.
    int width = 640, height = 480;
};

ScreenPixels& screen_pixels()
{
    static ScreenPixels pixels;
    return pixels;
}

}  // namespace

std::pair<LONG, LONG> top_left_on_window(const Control& control)
{
    LONG top = control.Top(), left = control.Left();
    if (const auto* option = dynamic_cast<const OptionButton*>(&control); option != nullptr && option->Container()) {
        top += option->Container()->Top();
        left += option->Container()->Left();
    }
    return {top, left};
}

bool shown(const Control& control)
{
    const auto* option = dynamic_cast<const OptionButton*>(&control);
    return control.Visible() && (option == nullptr || option->Container() == nullptr || option->Container()->Visible());
}

void set_screen_pixels(int width, int height)
{
    screen_pixels() = {width, height};
}

std::string render_form(const Form& form)
{
    std::string caption = without_access_keys(form.Caption());
    std::string text = "--- " + (caption.empty() ? "" : caption + " ") + "(" + form.Name() + ") ---";
    if (MousePointer() == vbHourglass) text += " [busy]";
    text += "\n";

    std::vector<const Control*> controls(form.Controls().begin(), form.Controls().end());
    std::erase_if(controls, [](const Control* control) { return !shown(*control); });
    // stable_sort on the (top, left) pair puts a control at top 120 before one at top 240 whatever
    // their lefts; controls at the same place keep their order in the form's list.
    std::ranges::stable_sort(controls, {}, [](const Control* control) { return top_left_on_window(*control); });
    for (const Control* control : controls) {
        std::string rendered = control->Render();
        if (rendered.empty()) continue;
        std::string prefix = control->HasFocus() ? "> " : "  ";
        std::size_t start = 0;
        // The `<=` lets the piece after the last newline through, so output ending in a newline
        // adds an empty line. Only the first line carries the focus mark.
        while (start <= rendered.size()) {
            std::size_t end = rendered.find('\n', start);
            if (end == std::string::npos) end = rendered.size();
            std::string line = rendered.substr(start, end - start);
            // A trailing CR is dropped, so text with CR LF line ends prints one line per line end.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            text += prefix + line + "\n";
            prefix = "  ";
            start = end + 1;
        }
    }
    return text;
}

std::string screen()
{
    const auto& state = program_state();
    // Once the program has ended, no form is drawn.
    if (state.ended) return "(the program has ended)\n";
    std::string text;
    for (const Form* form : state.frontToBack) {
        if (form->Visible()) text += render_form(*form);
    }
    return text;
}

}  // namespace simhost::forms

namespace {

constexpr LONG kTwipsPerPixel = 15;

}  // namespace

// ScreenWidth/ScreenHeight: the screen the windows are drawn on, in twips.
LONG ScreenWidth()
{
    return simhost::forms::screen_pixels().width * kTwipsPerPixel;
}

LONG ScreenHeight()
{
    return simhost::forms::screen_pixels().height * kTwipsPerPixel;
}

// SetMousePointer: recorded, and shown on each window's title line while busy.
void SetMousePointer(int pointer)
{
    auto& state = simhost::forms::program_state();
    state.mousePointer = pointer;
    for (const Form* form : state.frontToBack) simhost::forms::notify_changed(*form);
}

int MousePointer()
{
    return simhost::forms::program_state().mousePointer;
}

#include "forms/form_screen.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "forms/control_names.h"
#include "forms/program_state.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms {
namespace {

// Where the control sits on its window: an option button is placed within its frame.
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

}  // namespace

std::string render_form(const Form& form)
{
    std::string caption = without_access_keys(form.Caption());
    std::string text = "--- " + (caption.empty() ? "" : caption + " ") + "(" + form.Name() + ") ---";
    if (MousePointer() == vbHourglass) text += " [busy]";
    text += "\n";

    std::vector<const Control*> controls(form.Controls().begin(), form.Controls().end());
    std::erase_if(controls, [](const Control* control) { return !shown(*control); });
    std::ranges::stable_sort(controls, {}, [](const Control* control) { return top_left_on_window(*control); });
    for (const Control* control : controls) {
        std::string rendered = control->Render();
        if (rendered.empty()) continue;
        std::string prefix = control->HasFocus() ? "> " : "  ";
        std::size_t start = 0;
        while (start <= rendered.size()) {
            std::size_t end = rendered.find('\n', start);
            if (end == std::string::npos) end = rendered.size();
            std::string line = rendered.substr(start, end - start);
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

// ScreenWidth/ScreenHeight: a 640 x 480 pixel screen, in twips.
LONG ScreenWidth()
{
    return 640 * kTwipsPerPixel;
}

LONG ScreenHeight()
{
    return 480 * kTwipsPerPixel;
}

// SetMousePointer: recorded, and shown on each window's title line while busy.
void SetMousePointer(int pointer)
{
    simhost::forms::program_state().mousePointer = pointer;
}

int MousePointer()
{
    return simhost::forms::program_state().mousePointer;
}

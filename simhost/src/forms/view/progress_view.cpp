/*
 * Draws a progress bar model with the toolkit's progress widget, its filled part in dark blue; the
 * model is read only through show_own_state.
 */
#include <FL/Fl_Progress.H>

#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "simhost/forms.h"

namespace simhost::forms::view {
namespace {

class ProgressView final : public Fl_Progress, public ControlView {
public:
    explicit ProgressView(const ProgressBar& bar) : Fl_Progress(0, 0, 1, 1), ControlView(bar), bar_(bar)
    {
        selection_color(FL_DARK_BLUE);
    }
    Fl_Widget& widget() override { return *this; }

private:
    void show_own_state() override
    {
        // Bounds and value are copied again on each update, as floats, from the model's own
        // figures.
        minimum(static_cast<float>(bar_.Min()));
        maximum(static_cast<float>(bar_.Max()));
        value(static_cast<float>(bar_.Value()));
    }

    const ProgressBar& bar_;
};

}  // namespace

ControlView* make_progress_view(const ProgressBar& bar)
{
    return new ProgressView(bar);
}

}  // namespace simhost::forms::view

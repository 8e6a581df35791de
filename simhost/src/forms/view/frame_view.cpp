#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "simhost/forms.h"

namespace simhost::forms::view {
namespace {

// A frame: an engraved outline with its caption set into the top edge, or, without a
// caption, an engraved rule along its top (the line above a wizard's buttons). It draws
// no ground, so that what lies within it stays visible whatever the drawing order.
class FrameView final : public Fl_Widget, public ControlView {
public:
    explicit FrameView(const Frame& frame) : Fl_Widget(0, 0, 1, 1), ControlView(frame), frame_(frame)
    {
        // The caption is the widget's label too, set in its top edge, so that what reads the
        // widgets' captions finds it; the frame draws it itself.
        align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    }
    Fl_Widget& widget() override { return *this; }

private:
    void show_own_state() override { copy_label(frame_.Caption().c_str()); }

    void draw() override
    {
        if (frame_.Caption().empty()) {
            draw_box(FL_ENGRAVED_FRAME, x(), y(), w(), 2, FL_BACKGROUND_COLOR);
            return;
        }
        fl_font(labelfont(), labelsize());
        int textHeight = fl_height();
        int top = y() + textHeight / 2;
        draw_box(FL_ENGRAVED_FRAME, x(), top, w(), h() - (top - y()), FL_BACKGROUND_COLOR);
        // fl_draw with FL_ALIGN_LEFT: the caption's "&" underlines its access key.
        int textWidth = 0, unused = 0;
        fl_measure(frame_.Caption().c_str(), textWidth, unused, 0);
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(x() + 6, y(), textWidth + 4, textHeight);
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(frame_.Caption().c_str(), x() + 8, y(), textWidth, textHeight, FL_ALIGN_LEFT);
    }

    const Frame& frame_;
};

}  // namespace

ControlView* make_frame_view(const Frame& frame)
{
    return new FrameView(frame);
}

}  // namespace simhost::forms::view

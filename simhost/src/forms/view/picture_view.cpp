#include <FL/Fl_Box.H>
#include <FL/Fl_Image.H>

#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "forms/view/resource_images.h"
#include "simhost/forms.h"

namespace simhost::forms::view {
namespace {

// A picture: the program's bitmap or icon from its resources, at the top left; a
// picture whose resource the program does not carry is a sunken frame naming it.
class PictureView final : public Fl_Box, public ControlView {
public:
    explicit PictureView(const PictureBox& picture) : Fl_Box(0, 0, 1, 1), ControlView(picture), picture_(picture) {}
    Fl_Widget& widget() override { return *this; }

private:
    void show_own_state() override
    {
        Fl_Image* drawn = picture_image(picture_.PictureResource());
        image(drawn);
        if (drawn != nullptr) {
            box(FL_NO_BOX);
            align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            label(nullptr);
        } else {
            box(FL_DOWN_BOX);
            align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
            copy_label(picture_.Picture().c_str());
        }
    }

    const PictureBox& picture_;
};

}  // namespace

ControlView* make_picture_view(const PictureBox& picture)
{
    return new PictureView(picture);
}

}  // namespace simhost::forms::view

/*
 * Turns each image of the program's icon group into a toolkit RGB image and gives the whole set to
 * a window, whose window manager then shows it as the window's icon.
 */
#include "display/program_icon.h"

#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <memory>
#include <vector>

#include "simhost/resources.h"

namespace simhost::display {

void give_program_icon(Fl_Window& window)
{
    const auto* group = resources::program_icon_group();
    // With no icon group the window is left untouched.
    if (group == nullptr) return;
    std::vector<std::unique_ptr<Fl_RGB_Image>> images;
    std::vector<const Fl_RGB_Image*> shown;
    for (resources::Xpm xpm : *group) {
        Fl_Pixmap pixmap(xpm);
        images.push_back(std::make_unique<Fl_RGB_Image>(&pixmap));
        shown.push_back(images.back().get());
    }
    // The window keeps copies of the images.
    window.icons(shown.data(), static_cast<int>(shown.size()));
}

}  // namespace simhost::display

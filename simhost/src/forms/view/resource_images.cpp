#include "forms/view/resource_images.h"

#include <FL/Fl_Pixmap.H>

#include <cstdlib>
#include <map>
#include <memory>

#include "simhost/resources.h"

namespace simhost::forms::view {
namespace {

Fl_Image* image_of(simhost::resources::Xpm xpm)
{
    // Never destroyed: an image cached on the display must not be freed after it closed.
    static auto& images = *new std::map<simhost::resources::Xpm, std::unique_ptr<Fl_Pixmap>>;
    auto& image = images[xpm];
    // Fl_Pixmap: reads the XPM text; the text must outlive it (resources are static).
    if (!image) image = std::make_unique<Fl_Pixmap>(xpm);
    return image.get();
}

}  // namespace

Fl_Image* picture_image(WORD resource)
{
    if (resource == 0) return nullptr;
    if (auto bitmap = simhost::resources::find_bitmap(resource)) return image_of(bitmap);
    return icon_image(resource, 1 << 16);
}

Fl_Image* icon_image(WORD resource, int pixels)
{
    const auto* group = resource != 0 ? simhost::resources::find_icon_group(resource) : nullptr;
    if (group == nullptr || group->empty()) return nullptr;
    Fl_Image* closest = nullptr;
    for (auto xpm : *group) {
        Fl_Image* image = image_of(xpm);
        if (closest == nullptr || std::abs(image->w() - pixels) < std::abs(closest->w() - pixels)) closest = image;
    }
    return closest;
}

}  // namespace simhost::forms::view

// The program's resources (simhost/resources.h) as toolkit images, made once each and
// kept for the life of the process, as the windows that show them come and go.
#pragma once

#include "simhost/wintypes.h"

class Fl_Image;

namespace simhost::forms::view {

// The picture of the resource: the bitmap of that id, else the largest image of the icon
// group of that id; nullptr when the program carries neither.
Fl_Image* picture_image(WORD resource);
// The icon group's image closest to `pixels` square, or nullptr when there is none.
Fl_Image* icon_image(WORD resource, int pixels);

}  // namespace simhost::forms::view

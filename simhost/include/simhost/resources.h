// Resources built into a program: icon groups and bitmaps of its own drawing, found by
// resource identifier (LoadIconA with the program's module handle, the pictures of its
// windows). Each image is XPM text: a "width height colours chars-per-pixel" line, the
// colours, then the rows. A program registers its resources with static objects in one
// of its own source files, which the program's executable lists (a library member that
// nothing references would be left out by the linker).
#pragma once

#include <initializer_list>
#include <vector>

#include "simhost/wintypes.h"

namespace simhost::resources {

using Xpm = const char* const*;

// Registers an icon group (its images, largest first or in any order) under `id`.
struct IconGroup {
    IconGroup(WORD id, std::initializer_list<Xpm> images);
};
// Registers a bitmap under `id`.
struct Bitmap {
    Bitmap(WORD id, Xpm image);
};

// The images of the program's icon group `id`, or null when it carries none.
const std::vector<Xpm>* find_icon_group(WORD id);
// The program's bitmap `id`, or null.
Xpm find_bitmap(WORD id);
// The program's own icon, shown with its windows: the icon group of the lowest
// identifier, or null when the program carries none.
const std::vector<Xpm>* program_icon_group();

}  // namespace simhost::resources

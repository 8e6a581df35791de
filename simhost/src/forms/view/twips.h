// The model places in twips, the toolkit in pixels: 15 twips to the pixel.
#pragma once

#include <cmath>

namespace simhost::forms::view {

// The pixel that the place falls in (a place between two pixels goes to the first).
inline int pixels(double twips)
{
    constexpr double kTwipsPerPixel = 15.0;
    return static_cast<int>(std::floor(twips / kTwipsPerPixel));
}

}  // namespace simhost::forms::view

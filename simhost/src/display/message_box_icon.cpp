/*
 * Draws the message box signs with the toolkit's shapes. MessageBoxIcon::draw picks a drawing by
 * its kind string. Each drawing paints a dark outer shape and then a smaller one two or three
 * pixels in, so the dark colour shows as a rim. A kind it does not know draws nothing.
 */
#include "display/message_box_icon.h"

#include <FL/fl_draw.H>

namespace simhost::display {
namespace {

// A round sign: a disc with a dark rim and a letter in the middle.
void draw_disc(int x, int y, Fl_Color fill, Fl_Color rim, Fl_Color letterColour, const char* letter)
{
    fl_color(rim);
    fl_pie(x, y, 32, 32, 0, 360);
    fl_color(fill);
    fl_pie(x + 2, y + 2, 28, 28, 0, 360);
    fl_color(letterColour);
    fl_font(FL_TIMES_BOLD, 22);
    // The letter is centred in the whole 32-pixel square, which is also the disc's centre.
    fl_draw(letter, x, y, 32, 32, FL_ALIGN_CENTER, nullptr, 0);
}

void draw_stop(int x, int y)
{
    fl_color(fl_rgb_color(128, 0, 0));
    fl_pie(x, y, 32, 32, 0, 360);
    fl_color(fl_rgb_color(224, 32, 32));
    fl_pie(x + 2, y + 2, 28, 28, 0, 360);
    fl_color(FL_WHITE);
    // Round caps of width 4 make the white cross thick, with blunt ends.
    fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
    fl_line(x + 10, y + 10, x + 22, y + 22);
    fl_line(x + 22, y + 10, x + 10, y + 22);
    // Style 0 brings back the default thin line, so later drawing is not thick.
    fl_line_style(0);
}

void draw_exclamation(int x, int y)
{
    fl_color(FL_BLACK);
    fl_polygon(x + 16, y + 1, x + 31, y + 30, x + 1, y + 30);
    fl_color(fl_rgb_color(255, 220, 0));
    fl_polygon(x + 16, y + 4, x + 28, y + 28, x + 4, y + 28);
    fl_color(FL_BLACK);
    fl_rectf(x + 15, y + 11, 3, 10);
    fl_rectf(x + 15, y + 23, 3, 3);
}

}  // namespace

MessageBoxIcon::MessageBoxIcon(int x, int y, std::string kind) : Fl_Widget(x, y, 32, 32), kind_(std::move(kind)) {}

void MessageBoxIcon::draw()
{
    // The question and information signs share this blue for both rim and letter.
    const Fl_Color blue = fl_rgb_color(0, 64, 192);
    if (kind_ == "stop") draw_stop(x(), y());
    else if (kind_ == "exclamation") draw_exclamation(x(), y());
    else if (kind_ == "question") draw_disc(x(), y(), FL_WHITE, blue, blue, "?");
    else if (kind_ == "information") draw_disc(x(), y(), FL_WHITE, blue, blue, "i");
}

}  // namespace simhost::display

// Whether the texts a drawn window shows fit where it draws them: each widget's caption
// measured in its own font (fl_measure, as the toolkit sets it) against the room the widget
// gives its caption, and the window's title against its width. Runs on the thread that
// owns the toolkit, with the display open.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <vector>

#include "display/dialog_font.h"

namespace simhost::testing {

// The caption as drawn: "&" marks the access key and is not shown ("&&" shows one).
inline std::string shown_caption(const char* caption)
{
    std::string shown;
    for (const char* c = caption; *c != '\0'; ++c) {
        if (*c == '&' && c[1] != '\0') ++c;
        shown += *c;
    }
    return shown;
}

struct TextRoom {
    int width = 0;
    int height = 0;
    bool wraps = false;
};

// The room the toolkit draws the widget's caption in, or a zero width for a widget whose
// caption is not drawn inside it.
inline TextRoom caption_room(const Fl_Widget& widget)
{
    const int frameX = Fl::box_dx(widget.box());
    const int innerW = widget.w() - Fl::box_dw(widget.box()), innerH = widget.h() - Fl::box_dh(widget.box());
    if (dynamic_cast<const Fl_Light_Button*>(&widget) != nullptr) {
        // The check mark or option circle, as wide as the caption's size, 2 pixels either side.
        return {widget.w() - (frameX + 2 + widget.labelsize() + 2) - frameX, widget.h(), false};
    }
    if (dynamic_cast<const Fl_Button*>(&widget) != nullptr) return {innerW - 2, innerH, false};
    const Fl_Align align = widget.align();
    if ((align & FL_ALIGN_INSIDE) == 0) return {};
    // A caption set to one side keeps 3 pixels from either edge.
    const int side = innerW > 11 && (align & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT)) != 0 ? 6 : 0;
    return {innerW - side, innerH, (align & FL_ALIGN_WRAP) != 0};
}

// One line for each text that does not fit: what it is, what it needs and what it has.
inline std::vector<std::string> texts_that_do_not_fit(Fl_Group& group)
{
    std::vector<std::string> overruns;
    for (int index = 0; index < group.children(); ++index) {
        Fl_Widget& widget = *group.child(index);
        if (auto* inner = widget.as_group(); inner != nullptr) {
            auto more = texts_that_do_not_fit(*inner);
            overruns.insert(overruns.end(), more.begin(), more.end());
        }
        std::string text;
        TextRoom room;
        if (const auto* choice = dynamic_cast<const Fl_Choice*>(&widget); choice != nullptr) {
            // The chosen entry beside the drop-down's arrow, which is as wide as the box is high
            // up to 20 pixels.
            if (choice->text() == nullptr) continue;
            text = choice->text();
            room = {widget.w() - Fl::box_dw(widget.box()) - std::min(widget.h(), 20) - 4, widget.h(), false};
            fl_font(choice->textfont(), choice->textsize());
        } else {
            if (widget.label() == nullptr || *widget.label() == '\0') continue;
            text = shown_caption(widget.label());
            room = caption_room(widget);
            if (room.width == 0) continue;
            fl_font(widget.labelfont(), widget.labelsize());
        }
        // fl_measure: the text's size; wrapped at the given width when it is not 0, and wider
        // than that only when a word is.
        int width = room.wraps ? room.width : 0, height = 0;
        fl_measure(text.c_str(), width, height, 0);
        if (width > room.width || height > room.height) {
            overruns.push_back("\"" + text + "\" needs " + std::to_string(width) + "x" + std::to_string(height) +
                               " and has " + std::to_string(room.width) + "x" + std::to_string(room.height));
        }
    }
    return overruns;
}

// One line for each text of the window that does not fit, its title included.
inline std::vector<std::string> window_texts_that_do_not_fit(Fl_Window& window)
{
    auto overruns = texts_that_do_not_fit(window);
    const char* title = window.label() != nullptr ? window.label() : "";
    if (int needed = display::width_for_title(title); needed > window.w())
        overruns.push_back("the title \"" + std::string(title) + "\" needs " + std::to_string(needed) + " and has " +
                           std::to_string(window.w()));
    return overruns;
}

// Measures the texts of the next modal dialog from the toolkit's loop, once it is shown.
// Made on the thread that owns the toolkit before the dialog opens.
class NextDialogTexts {
public:
    NextDialogTexts() { Fl::add_timeout(0.0, &look, this); }
    ~NextDialogTexts() { Fl::remove_timeout(&look, this); }
    NextDialogTexts(const NextDialogTexts&) = delete;
    NextDialogTexts& operator=(const NextDialogTexts&) = delete;

    bool measured() const { return measured_; }
    const std::vector<std::string>& overruns() const { return overruns_; }

private:
    static void look(void* self)
    {
        auto& texts = *static_cast<NextDialogTexts*>(self);
        Fl_Window* dialog = Fl::modal();
        if (dialog == nullptr || !dialog->shown()) {
            Fl::repeat_timeout(0.02, &look, self);
            return;
        }
        texts.overruns_ = window_texts_that_do_not_fit(*dialog);
        texts.measured_ = true;
    }

    bool measured_ = false;
    std::vector<std::string> overruns_;
};

}  // namespace simhost::testing

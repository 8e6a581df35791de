#include <FL/Fl.H>
#include <FL/Fl_Input.H>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/operator_actions.h"
#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "simhost/forms.h"

namespace simhost::forms::view {
namespace {

// How many characters the UTF-8 text holds: every byte but the continuing ones starts one.
int characters_in(std::string_view text)
{
    return static_cast<int>(std::ranges::count_if(text, [](char byte) { return (byte & 0xC0) != 0x80; }));
}

// A text box, or a password box that shows a mark for each character. Each keystroke
// gives the model the text, caret and selection as the box shows them.
class TextBoxView final : public Fl_Input, public ControlView {
public:
    explicit TextBoxView(const TextBox& box) : Fl_Input(0, 0, 1, 1), ControlView(box), box_(box)
    {
        when(FL_WHEN_CHANGED);
        callback([](Fl_Widget*, void* view) { static_cast<TextBoxView*>(view)->typed(); }, this);
    }
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override
    {
        int taken = Fl_Input::handle(event);
        if (event == FL_FOCUS) took_focus();
        return taken;
    }

    // A password box shows its PasswordChar for each character, where the toolkit's own
    // would show a bullet: for the moment of the drawing the box holds that many marks.
    void draw() override
    {
        const char shownMark = box_.PasswordChar();
        if (shownMark == '\0') {
            Fl_Input::draw();
            return;
        }
        const std::string text = value();
        const int caret = position(), anchor = mark();
        const std::string marks(characters_in(text), shownMark);
        input_type(FL_NORMAL_INPUT);
        value(marks.c_str());
        position(characters_in(text.substr(0, static_cast<std::size_t>(caret))),
                 characters_in(text.substr(0, static_cast<std::size_t>(anchor))));
        Fl_Input::draw();
        value(text.c_str());
        position(caret, anchor);
        input_type(FL_SECRET_INPUT);
    }

private:
    void typed()
    {
        std::string text = value();
        auto start = static_cast<LONG>(std::min(position(), mark()));
        auto length = static_cast<LONG>(std::abs(position() - mark()));
        act([&](const std::string& name) { simhost::forms::edit(name, text, start, length); });
    }

    void show_own_state() override
    {
        input_type(box_.PasswordChar() != '\0' ? FL_SECRET_INPUT : FL_NORMAL_INPUT);
        if (box_.Text() != value()) value(box_.Text().c_str());
        // Fl_Input::position(caret, mark): the selection runs between the two.
        position(static_cast<int>(box_.SelStart() + box_.SelLength()), static_cast<int>(box_.SelStart()));
    }

    const TextBox& box_;
};

}  // namespace

ControlView* make_text_box_view(const TextBox& box)
{
    return new TextBoxView(box);
}

}  // namespace simhost::forms::view

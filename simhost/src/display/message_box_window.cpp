/*
 * Builds and runs a message box. run_box measures the text, then sizes the window from the text,
 * the sign, the button row and the title. It places the widgets and runs the window modally until
 * a button or a dismissal sets the answer. show_message_box passes run_box to run and returns the
 * id that it gets back.
 */
#include "display/message_box_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "display/dialog_button.h"
#include "display/dialog_font.h"
#include "display/dialog_window.h"
#include "display/display.h"
#include "display/message_box_icon.h"

namespace simhost::display {
namespace {

constexpr Fl_Font kTextFont = FL_HELVETICA;
constexpr Fl_Fontsize kTextSize = kDialogFontSize;
constexpr int kWidestText = 420;
constexpr int kIconSize = 32;

// The text drawn as given: '@' and '&' are ordinary characters here.
class MessageText : public Fl_Widget {
public:
    MessageText(int x, int y, int width, int height, const std::string& text)
        : Fl_Widget(x, y, width, height), text_(text)
    {
    }
    void draw() override
    {
        fl_font(kTextFont, kTextSize);
        fl_color(FL_FOREGROUND_COLOR);
        fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP | FL_ALIGN_INSIDE, nullptr, 0);
    }

private:
    std::string text_;
};

struct Measure {
    int width;
    int height;
};

Measure measure_text(const std::string& text)
{
    fl_font(kTextFont, kTextSize);
    int width = kWidestText, height = 0;
    // fl_measure reads width as the wrap limit and writes the size it finds back into width and
    // height.
    fl_measure(text.c_str(), width, height, 0);
    // A line longer than the widest text wraps at it.
    if (width > kWidestText) {
        width = kWidestText;
        fl_measure(text.c_str(), width, height, 0);
    }
    return {width, height};
}

int run_box(const MessageBoxContent& box)
{
    const Measure text = measure_text(box.text);
    const bool hasIcon = !box.icon.empty();
    const int textLeft = kMargin + (hasIcon ? kIconSize + kMargin : 0);
    const int bodyHeight = std::max(text.height, hasIcon ? kIconSize : 0);
    const int buttonCount = static_cast<int>(box.buttons.size());
    // Three buttons take three button widths and two gaps.
    const int rowWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
    // The box is as wide as its title too, as the platform makes it.
    const int width = std::max({textLeft + text.width + kMargin, rowWidth + 2 * kMargin,
                                width_for_title(box.caption.c_str())});
    // The buttons stand two margins below the taller of the text and the sign.
    const int buttonTop = kMargin + bodyHeight + 2 * kMargin;
    const int height = buttonTop + kButtonHeight + kMargin;

    DialogWindow window(width, height, box.caption.c_str());
    std::optional<int> answer;
    if (hasIcon) new MessageBoxIcon(kMargin, kMargin, box.icon);
    // A short text stands level with the middle of the sign, as the platform draws it.
    const int textTop = kMargin + (hasIcon && text.height < kIconSize ? (kIconSize - text.height) / 2 : 0);
    new MessageText(textLeft, textTop, text.width, text.height, box.text);
    // The row is centred, since the window may be wider than the row because of the text or the
    // title.
    int left = (width - rowWidth) / 2;
    DialogButton* focused = nullptr;
    for (std::size_t index = 0; index < box.buttons.size(); ++index) {
        const bool isDefault = index == box.defaultButton;
        const int id = box.buttons[index].id;
        auto* button = new DialogButton(left, buttonTop, kButtonWidth, kButtonHeight, box.buttons[index].label.c_str(),
                                        [&answer, &window, id] {
                                            answer = id;
                                            window.hide();
                                        },
                                        isDefault);
        // The default button is the one run_modal gives the focus; with no match, focused stays
        // null.
        if (isDefault) focused = button;
        left += kButtonWidth + kButtonGap;
    }
    if (box.dismissAnswer) {
        // The dismissal value is copied into the closure, so it does not depend on box once the
        // window runs.
        window.on_close([&answer, &window, dismissal = *box.dismissAnswer] {
            answer = dismissal;
            window.hide();
        });
    }
    window.run_modal(focused);
    // When the window closes without any button or dismissal setting the answer, the default
    // button's id is returned.
    return answer.value_or(box.buttons[box.defaultButton].id);
}

}  // namespace

int show_message_box(const MessageBoxContent& box)
{
    int answer = 0;
    run([&] { answer = run_box(box); });
    return answer;
}

}  // namespace simhost::display

// A push button of the modal dialogs: Enter presses the button that has the focus, as
// Space does, and the dialog's default button takes Enter wherever else the focus is.
// The button that Enter presses wears a dark outline.
#pragma once

#include <FL/Fl_Button.H>

#include <functional>

namespace simhost::display {

class DialogButton : public Fl_Button {
public:
    DialogButton(int x, int y, int width, int height, const char* label, std::function<void()> pressed,
                 bool isDefault = false);
    int handle(int event) override;
    void draw() override;

private:
    bool pressed_by_enter() const;

    std::function<void()> pressed_;
    bool isDefault_;
};

// The dark outline around the button that Enter presses, as the platform draws it.
void draw_default_outline(const Fl_Widget& button);

// The size and spacing of the dialogs' buttons, in pixels.
inline constexpr int kButtonWidth = 75;
inline constexpr int kButtonHeight = 23;
inline constexpr int kButtonGap = 6;
inline constexpr int kMargin = 12;

}  // namespace simhost::display

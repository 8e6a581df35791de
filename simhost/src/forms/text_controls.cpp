/*
 * Implements the setters and screen text of the command button, label, text box and frame. Each
 * setter stores the new value and then calls notify_changed. Render gives the text the screen
 * shows, with access-key marks removed from captions and " (disabled)" added after a disabled
 * button or text box.
 */
#include <algorithm>

#include "forms/change_notices.h"
#include "forms/control_names.h"
#include "forms/control_text.h"
#include "simhost/forms.h"

namespace simhost::forms {

std::string disabled_mark(const Control& control)
{
    return control.Enabled() ? "" : " (disabled)";
}

}  // namespace simhost::forms

using simhost::forms::disabled_mark;
using simhost::forms::without_access_keys;

using simhost::forms::notify_changed;

namespace {

// At most one button of the window holds the role: the others that held it lose it.
void take_role_from_others(CommandButton& button, BOOL (CommandButton::*holds)() const,
                           void (CommandButton::*set)(BOOL))
{
    // Only controls of the same window are searched.
    for (Control* control : button.Parent().Controls()) {
        auto* other = dynamic_cast<CommandButton*>(control);
        // Passing FALSE does not search again, and each button that loses the role sends its own
        // change notice.
        if (other != nullptr && other != &button && (other->*holds)()) (other->*set)(FALSE);
    }
}

}  // namespace

void CommandButton::SetCaption(std::string caption)
{
    caption_ = std::move(caption);
    notify_changed(*this);
}

void CommandButton::SetDefault(BOOL isDefault)
{
    if (isDefault) take_role_from_others(*this, &CommandButton::Default, &CommandButton::SetDefault);
    default_ = isDefault ? TRUE : FALSE;
    notify_changed(*this);
}

void CommandButton::SetCancel(BOOL isCancel)
{
    if (isCancel) take_role_from_others(*this, &CommandButton::Cancel, &CommandButton::SetCancel);
    cancel_ = isCancel ? TRUE : FALSE;
    notify_changed(*this);
}

std::string CommandButton::Render() const
{
    return "[ " + without_access_keys(caption_) + " ]" + disabled_mark(*this);
}

void Label::SetCaption(std::string caption)
{
    caption_ = std::move(caption);
    notify_changed(*this);
}

std::string Label::Render() const
{
    return without_access_keys(caption_);
}

void TextBox::SetText(std::string text)
{
    text_ = std::move(text);
    // "abc" leaves start 3 and length 0.
    selStart_ = static_cast<LONG>(text_.size());
    selLength_ = 0;
    notify_changed(*this);
}

void TextBox::SetSelStart(LONG start)
{
    // The start is clamped into 0 to the text length, and the old length is cut to what remains:
    // on "hello" with length 4, SetSelStart(3) gives start 3 and length 2.
    selStart_ = std::clamp<LONG>(start, 0, static_cast<LONG>(text_.size()));
    selLength_ = std::min<LONG>(selLength_, static_cast<LONG>(text_.size()) - selStart_);
    notify_changed(*this);
}

void TextBox::SetSelLength(LONG length)
{
    // The length is clamped to 0 up to the characters after the start.
    selLength_ = std::clamp<LONG>(length, 0, static_cast<LONG>(text_.size()) - selStart_);
    notify_changed(*this);
}

void TextBox::SetPasswordChar(char shown)
{
    passwordChar_ = shown;
    notify_changed(*this);
}

std::string TextBox::Render() const
{
    // The box shows its Name, not a caption, followed by one mask character per byte when a
    // password character is set.
    std::string shown = passwordChar_ != '\0' ? std::string(text_.size(), passwordChar_) : text_;
    return Name() + ": [" + shown + "]" + disabled_mark(*this);
}

void Frame::SetCaption(std::string caption)
{
    caption_ = std::move(caption);
    notify_changed(*this);
}

std::string Frame::Render() const
{
    // A frame without a caption is a plain rule, which tells the operator nothing.
    if (caption_.empty()) return "";
    return "-- " + without_access_keys(caption_) + " --";
}

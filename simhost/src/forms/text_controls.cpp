#include <algorithm>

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

std::string CommandButton::Render() const
{
    return "[ " + without_access_keys(caption_) + " ]" + disabled_mark(*this);
}

std::string Label::Render() const
{
    return without_access_keys(caption_);
}

void TextBox::SetText(std::string text)
{
    text_ = std::move(text);
    selStart_ = static_cast<LONG>(text_.size());
    selLength_ = 0;
}

void TextBox::SetSelStart(LONG start)
{
    selStart_ = std::clamp<LONG>(start, 0, static_cast<LONG>(text_.size()));
    selLength_ = std::min<LONG>(selLength_, static_cast<LONG>(text_.size()) - selStart_);
}

void TextBox::SetSelLength(LONG length)
{
    selLength_ = std::clamp<LONG>(length, 0, static_cast<LONG>(text_.size()) - selStart_);
}

std::string TextBox::Render() const
{
    std::string shown = passwordChar_ != '\0' ? std::string(text_.size(), passwordChar_) : text_;
    return Name() + ": [" + shown + "]" + disabled_mark(*this);
}

std::string Frame::Render() const
{
    // A frame without a caption is a plain rule, which tells the operator nothing.
    if (caption_.empty()) return "";
    return "-- " + without_access_keys(caption_) + " --";
}

/*
 * Picture boxes and progress bars. Each setter stores the new value and sends a change notice, and
 * Render gives the text the operator sees.
 */
#include <algorithm>
#include <stdexcept>

#include "forms/change_notices.h"
#include "simhost/forms.h"

void PictureBox::SetPicture(std::string description, WORD resource)
{
    picture_ = std::move(description);
    resource_ = resource;
    simhost::forms::notify_changed(*this);
}

std::string PictureBox::Render() const
{
    return picture_.empty() ? "[picture]" : "[picture: " + picture_ + "]";
}

void ProgressBar::SetRange(LONG min, LONG max)
{
    if (min >= max) throw std::invalid_argument(Name() + ": a progress bar's minimum must lie below its maximum");
    min_ = min;
    max_ = max;
    // A narrower range pulls the current value inside it: a value of 15 under a new range of 0..10
    // becomes 10.
    value_ = std::clamp(value_, min_, max_);
    simhost::forms::notify_changed(*this);
}

void ProgressBar::SetValue(LONG value)
{
    value_ = std::clamp(value, min_, max_);
    simhost::forms::notify_changed(*this);
}

std::string ProgressBar::Render() const
{
    // A value of 5 in the range 0..10 renders as "Name: 5/10".
    return Name() + ": " + std::to_string(value_) + "/" + std::to_string(max_);
}

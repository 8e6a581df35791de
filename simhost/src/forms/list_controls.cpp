#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "forms/change_notices.h"
#include "forms/control_names.h"
#include "forms/control_text.h"
#include "simhost/forms.h"

namespace {

std::string folded(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void check_position(const Control& control, int position, int count)
{
    if (position < 1 || position > count) {
        throw std::out_of_range("no item " + std::to_string(position) + " in " + simhost::forms::full_name(control));
    }
}

}  // namespace

void ImageList::AddImage(std::string key, std::string description, WORD resource)
{
    images_.push_back({std::move(key), std::move(description), resource});
}

const std::string& ImageList::Key(int position) const
{
    check_position(*this, position, Count());
    return images_[static_cast<std::size_t>(position - 1)].key;
}

const std::string& ImageList::Description(int position) const
{
    check_position(*this, position, Count());
    return images_[static_cast<std::size_t>(position - 1)].description;
}

WORD ImageList::Resource(int position) const
{
    check_position(*this, position, Count());
    return images_[static_cast<std::size_t>(position - 1)].resource;
}

std::string ImageList::Render() const
{
    return "";
}

void ListView::SetSmallIcons(ImageList* images)
{
    smallIcons_ = images;
    simhost::forms::notify_changed(*this);
}

void ListView::SetView(int view)
{
    view_ = view;
    simhost::forms::notify_changed(*this);
}

ListItem& ListView::Item(int position)
{
    check_position(*this, position, Count());
    simhost::forms::notify_changed(*this);
    return items_[static_cast<std::size_t>(position - 1)];
}

const ListItem& ListView::Item(int position) const
{
    check_position(*this, position, Count());
    return items_[static_cast<std::size_t>(position - 1)];
}

int ListView::Add(std::string key, std::string text, int smallIcon)
{
    // Keys, like the platform's collection keys, are told apart without regard to case.
    if (!key.empty() && !foldedKeys_.insert(folded(key)).second) return 0;
    items_.push_back({std::move(key), std::move(text), smallIcon, FALSE});
    simhost::forms::notify_changed(*this);
    return Count();
}

void ListView::Remove(int position)
{
    check_position(*this, position, Count());
    auto item = items_.begin() + (position - 1);
    foldedKeys_.erase(folded(item->Key));
    items_.erase(item);
    simhost::forms::notify_changed(*this);
}

void ListView::Clear()
{
    items_.clear();
    foldedKeys_.clear();
    simhost::forms::notify_changed(*this);
}

void ListView::Refresh()
{
    simhost::forms::notify_changed(*this);
}

std::string ListView::Render() const
{
    std::string shown = Name() + ":" + simhost::forms::disabled_mark(*this);
    for (const auto& item : items_) {
        std::string icon = std::to_string(item.SmallIcon);
        if (smallIcons_ != nullptr && item.SmallIcon >= 1 && item.SmallIcon <= smallIcons_->Count()) {
            icon = smallIcons_->Key(item.SmallIcon);
        }
        shown += std::string("\n") + (item.Selected ? "* " : "  ") + item.Key + " " + icon + " " + item.Text;
    }
    return shown;
}

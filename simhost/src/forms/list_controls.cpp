/*
 * ImageList keeps images in order and answers by 1-based position. ListView keeps its items in a
 * vector with a gap of gapSize_ removed slots starting at gapAt_. Remove moves the gap to the item
 * and grows the gap over it, so several removals near one place move few items. Add first moves
 * the gap past the live items and cuts it off, then appends. Non-empty keys are held once each in
 * foldedKeys_, compared in lower case. Each change, and each non-const Item access, calls
 * notify_changed.
 */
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

// Positions are 1-based: 0, a negative number or one past the count throws out_of_range naming the
// control.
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

std::size_t ListView::place_of(int position) const
{
    auto index = static_cast<std::size_t>(position - 1);
    // This skips the gap: with gapAt_ 2 and gapSize_ 3, position 3 (index 2) is found at place 5.
    return index < gapAt_ ? index : index + gapSize_;
}

// Moves the items between the gap and the place across the gap, so that the gap starts there.
void ListView::move_gap_to(std::size_t place)
{
    if (gapSize_ == 0) {  // nothing to move, and an item moved onto itself could lose its texts
        gapAt_ = place;
        return;
    }
    auto begin = items_.begin();
    auto at = static_cast<std::ptrdiff_t>(place), gapAt = static_cast<std::ptrdiff_t>(gapAt_),
         gapSize = static_cast<std::ptrdiff_t>(gapSize_);
    // A gap moving left shifts the items from place up to the gap right into the gap's end. A gap
    // moving right shifts the items after it left into it. For example, with gapAt_ 1, gapSize_ 2
    // and place 3, the items at 3 and 4 move to 1 and 2.
    if (place < gapAt_) std::move_backward(begin + at, begin + gapAt, begin + gapAt + gapSize);
    else std::move(begin + gapAt + gapSize, begin + at + gapSize, begin + gapAt);
    gapAt_ = place;
}

ListItem& ListView::Item(int position)
{
    check_position(*this, position, Count());
    // The caller can change the returned item, so the view is marked changed on every non-const
    // access.
    simhost::forms::notify_changed(*this);
    return items_[place_of(position)];
}

const ListItem& ListView::Item(int position) const
{
    check_position(*this, position, Count());
    return items_[place_of(position)];
}

int ListView::Add(std::string key, std::string text, int smallIcon)
{
    // Keys, like the platform's collection keys, are told apart without regard to case.
    if (!key.empty() && !foldedKeys_.insert(folded(key)).second) return 0;
    // This is reached only for an empty or new key, because a duplicate returned 0 above. Cutting
    // the gap off leaves place_of equal to the index, so the new item lands right after the live
    // ones.
    move_gap_to(static_cast<std::size_t>(Count()));
    items_.resize(gapAt_);
    gapSize_ = 0;
    items_.push_back({std::move(key), std::move(text), smallIcon, FALSE});
    simhost::forms::notify_changed(*this);
    return Count();
}

void ListView::Remove(int position)
{
    check_position(*this, position, Count());
    move_gap_to(static_cast<std::size_t>(position));
    // Moving the gap to just after the item and then stepping gapAt_ back makes the item's slot
    // the gap's first. Removing position 2 with no gap gives gapAt_ 1 and gapSize_ 1.
    ListItem& item = items_[--gapAt_];
    ++gapSize_;
    // Empty keys are never inserted, so erasing the fold of one finds nothing.
    foldedKeys_.erase(folded(item.Key));
    // The slot is reset, so the gap keeps no old key or text.
    item = ListItem{};
    simhost::forms::notify_changed(*this);
}

void ListView::Clear()
{
    items_.clear();
    gapAt_ = gapSize_ = 0;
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
    for (int position = 1; position <= Count(); ++position) {
        const ListItem& item = Item(position);
        std::string icon = std::to_string(item.SmallIcon);
        // With no image list, or an icon number outside it, the number itself is shown.
        if (smallIcons_ != nullptr && item.SmallIcon >= 1 && item.SmallIcon <= smallIcons_->Count()) {
            icon = smallIcons_->Key(item.SmallIcon);
        }
        shown += std::string("\n") + (item.Selected ? "* " : "  ") + item.Key + " " + icon + " " + item.Text;
    }
    return shown;
}

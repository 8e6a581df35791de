/*
 * Keeps a process-wide registry of icon groups and bitmaps keyed by resource id. Static IconGroup
 * and Bitmap objects fill it as they are constructed, and the find functions read it, each under
 * the table's mutex. A later registration of the same id replaces the earlier one.
 */
#include <map>
#include <mutex>

#include "simhost/resources.h"

namespace simhost::resources {
namespace {

struct Table {
    std::mutex mutex;
    std::map<WORD, std::vector<Xpm>> iconGroups;
    std::map<WORD, Xpm> bitmaps;
};

// Made at first use: the registering objects are static too, in any order.
Table& table()
{
    // The table is never deleted, so it stays usable while static objects are destroyed.
    static Table& resources = *new Table;
    return resources;
}

}  // namespace

IconGroup::IconGroup(WORD id, std::initializer_list<Xpm> images)
{
    std::lock_guard lock(table().mutex);
    table().iconGroups[id] = images;
}

Bitmap::Bitmap(WORD id, Xpm image)
{
    std::lock_guard lock(table().mutex);
    table().bitmaps[id] = image;
}

const std::vector<Xpm>* find_icon_group(WORD id)
{
    std::lock_guard lock(table().mutex);
    auto found = table().iconGroups.find(id);
    return found != table().iconGroups.end() ? &found->second : nullptr;
}

Xpm find_bitmap(WORD id)
{
    std::lock_guard lock(table().mutex);
    auto found = table().bitmaps.find(id);
    return found != table().bitmaps.end() ? found->second : nullptr;
}

const std::vector<Xpm>* program_icon_group()
{
    std::lock_guard lock(table().mutex);
    // std::map is ordered, so this is the group with the lowest id.
    return table().iconGroups.empty() ? nullptr : &table().iconGroups.begin()->second;
}

}  // namespace simhost::resources

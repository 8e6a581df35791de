// The items of an organisation file's folders: read as the file streams by, one item at a
// time, checked, and written into the folders already made for them, so that a load holds
// no more than one item however many the file gives.
#pragma once

#include <istream>
#include <string>

#include "machine/database.h"
#include "organisation_containers.h"
#include "simhost/clock.h"

namespace simhost::tool {

// Reads `in` (the file named `file`) again from its start and writes the items of each
// folder of `folderIds` into it, in file order, `now` giving "age_days" its time. ToolError
// naming the file and the item's JSON path for an item that is not right. Inside the
// caller's transaction.
void write_items(machine::Database& database, std::istream& in, const std::string& file, const FolderIds& folderIds,
                 clock::TimePoint now);

}  // namespace simhost::tool

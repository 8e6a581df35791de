// The platform's byte layout of an event log record, as ReadEventLogA hands records out.
#pragma once

#include <cstddef>
#include <vector>

#include "advapi/event_log_store.h"

namespace simhost::advapi {

// The record in the layout of EVENTLOGRECORD: the fixed part, the source and computer
// names, the (empty) user SID, the strings in the ANSI code page, the data, padding to a
// multiple of four bytes and the length once more at the end.
std::vector<std::byte> encode_event_record(const EventRecord& record);

}  // namespace simhost::advapi

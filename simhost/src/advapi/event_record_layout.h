// The platform's byte layout of an event log record, as ReadEventLogA hands records out.
#pragma once

#include <cstddef>
#include <span>

#include "advapi/event_log_store.h"

namespace simhost::advapi {

// The size of the record in the layout of EVENTLOGRECORD: the fixed part, the source and
// computer names, the (empty) user SID, the strings in the ANSI code page, the data,
// padding to a multiple of four bytes and the length once more at the end. Writes the
// record at the start of `out` only when it fits there. DatabaseError for a record that
// claims more strings than a record can hold.
std::size_t lay_out_event_record(const StoredEventRecord& record, std::span<std::byte> out);

}  // namespace simhost::advapi

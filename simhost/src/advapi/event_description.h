// The text an event viewer shows for an event record: the message its source's
// EventMessageFile gives the identifier, with the record's strings inserted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "advapi/event_log_store.h"
#include "machine/database.h"

namespace simhost::advapi {

// The source's message files are named by the registry of the computer that holds the log
// (...\Services\EventLog\<log>\<source>, files separated by ';', %SystemRoot% expanded, a
// bare file name found in the system directory). Each "%%n" left after the inserts is
// replaced by message n of the ParameterMessageFile. nullopt when no file gives the message.
// A malformed message file throws kernel::MessageFileError.
std::optional<std::string> describe_event(machine::Database& database, int64_t computerId, const std::string& log,
                                          const EventRecord& record);

}  // namespace simhost::advapi

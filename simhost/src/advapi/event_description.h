// The text an event viewer shows for an event record: the message its source's
// EventMessageFile gives the identifier, with the record's strings inserted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "advapi/event_log_store.h"
#include "kernel/message_file.h"
#include "machine/database.h"

namespace simhost::advapi {

// The source's message files are named by the registry of the computer that holds the log
// (...\Services\EventLog\<log>\<source>, files separated by ';', %SystemRoot% expanded, a
// bare file name found in the system directory). Each "%%n" left after the inserts is
// replaced by message n of the ParameterMessageFile. A malformed message file throws
// kernel::MessageFileError. Each source's files are read once per describer.
class EventDescriber {
public:
    EventDescriber(machine::Database& database, int64_t computerId, std::string log);

    // nullopt when no file gives the record's message.
    std::optional<std::string> describe(const EventRecord& record);

private:
    struct SourceFiles {
        std::vector<kernel::MessageTable> event_files;
        std::vector<kernel::MessageTable> parameter_files;
    };
    const SourceFiles& files_of(const std::string& source);

    machine::Database& database_;
    int64_t computerId_;
    std::string log_;
    std::map<std::string, SourceFiles> sources_;  // by source name in upper case
};

}  // namespace simhost::advapi

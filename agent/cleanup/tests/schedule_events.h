// The agent's events with each cleanup run shown by its start event alone, for tests
// of the schedule, which decides when runs happen but not what they do.
#pragma once

#include <string>
#include <vector>

#include "agent_events.h"

namespace cleanup_testing {

inline bool FIsRunStart(const AgentEvent& event)
{
    return event.text.starts_with("Sorvane Agent started processing mailboxes at the scheduled time of ");
}

// Drops what a run reports after its start: its summary, and its internal error when it
// finds no configuration.
inline std::vector<AgentEvent> WithRunStartsOnly(const std::vector<AgentEvent>& events)
{
    std::vector<AgentEvent> kept;
    for (const AgentEvent& event : events) {
        if (event.text.starts_with("The Sorvane Agent has completed processing mailboxes")) continue;
        if (event.text == "Sorvane Agent internal error.") continue;
        kept.push_back(event);
    }
    return kept;
}

}  // namespace cleanup_testing

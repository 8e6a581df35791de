// The cleanup engine's own result codes, beside the platform's: a configuration that
// cannot be used and the end of a table read in batches.
#pragma once

#include "simhost/wintypes.h"

// A configuration section that is missing, empty or not laid out as the engine reads it.
inline constexpr HRESULT E_AGENT_INVALID_CONFIG = static_cast<HRESULT>(0x800B0001u);
// A batch read found no more rows.
inline constexpr HRESULT E_AGENT_END_OF_TABLE = static_cast<HRESULT>(0x800B0004u);

// From an entry-ID getter: the store names no such object, or gave no entry ID for it.
// Not a failure: callers that open treat it as one, callers that only ask treat the
// object as absent.
inline constexpr HRESULT S_AGENT_NOT_AVAILABLE = 1;

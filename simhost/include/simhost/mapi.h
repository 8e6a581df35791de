// Everything of simhost's MAPI core in one include: memory, property values, objects,
// tables and the utility calls.
#pragma once

#include "simhost/mapi_codes.h"
#include "simhost/mapi_memory.h"
#include "simhost/mapi_props.h"
#include "simhost/mapi_table.h"
#include "simhost/mapi_unknown.h"
#include "simhost/mapi_util.h"

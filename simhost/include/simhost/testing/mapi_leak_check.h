// Test fixture for code that uses MAPI: every test must end with no MAPI buffer and no
// MAPI object alive in the process, and leaves no fault pending for the next test.
#pragma once

#include <gtest/gtest.h>

#include "simhost/faults.h"
#include "simhost/mapi_memory.h"
#include "simhost/mapi_unknown.h"

namespace simhost::testing {

class MapiLeakCheck : public ::testing::Test {
protected:
    void TearDown() override
    {
        simhost::faults::clear();
        EXPECT_EQ(simhost::mapi::live_buffers(), 0u) << "MAPI buffers left alive";
        EXPECT_EQ(simhost::mapi::live_objects(), 0u) << "MAPI objects left alive";
    }
};

}  // namespace simhost::testing

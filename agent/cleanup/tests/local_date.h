// Dates of the standard library's calendar as the local clock gives them to the
// schedule, for tests that check the schedule against that calendar.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "simhost/kernel.h"

namespace cleanup_testing {

inline SYSTEMTIME LocalDate(std::chrono::year_month_day ymd)
{
    using namespace std::chrono;
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
    st.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
    st.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
    st.wDayOfWeek = static_cast<WORD>(weekday(sys_days(ymd)).c_encoding());
    return st;
}

inline std::string DateText(std::chrono::year_month_day ymd)
{
    char sz[16];
    snprintf(sz, sizeof(sz), "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
             static_cast<unsigned>(ymd.day()));
    return sz;
}

}  // namespace cleanup_testing

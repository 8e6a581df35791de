// Dates of the standard library's calendar as the local clock gives them to the
// schedule, for tests that check the schedule against that calendar.
#pragma once

#include <chrono>
#include <iomanip>
#include <sstream>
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
    std::ostringstream text;
    text << std::setfill('0') << std::setw(4) << static_cast<int>(ymd.year()) << '-' << std::setw(2)
         << static_cast<unsigned>(ymd.month()) << '-' << std::setw(2) << static_cast<unsigned>(ymd.day());
    return text.str();
}

}  // namespace cleanup_testing

// KestData value arrays for tests, made as the section decoder hands them to the
// configuration callback: one MAPI buffer with the strings chained to it.
#pragma once

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/mapi.h"

namespace cleanup_testing {

// One value of a KestData array as its writer stores it.
struct Boolean {
    bool f;
};
struct Binary {};
using KestValue = std::variant<std::string, LONG, Boolean, Binary>;

// A value array in one MAPI buffer, as the section decoder hands it to the callback.
inline LPSPropValue MakeValues(const std::vector<KestValue>& values)
{
    LPSPropValue lpProps = nullptr;
    EXPECT_EQ(MAPIAllocateBuffer(static_cast<ULONG>(sizeof(SPropValue) * (values.size() + 1)),
                                 reinterpret_cast<LPVOID*>(&lpProps)),
              S_OK);
    for (size_t i = 0; i < values.size(); i++) {
        SPropValue& value = lpProps[i];
        value = SPropValue{};
        ULONG ulId = 0x8000 + static_cast<ULONG>(i);
        if (auto* psz = std::get_if<std::string>(&values[i])) {
            value.ulPropTag = PROP_TAG(PT_STRING8, ulId);
            EXPECT_EQ(MAPIAllocateMore(static_cast<ULONG>(psz->size() + 1), lpProps,
                                       reinterpret_cast<LPVOID*>(&value.Value.lpszA)),
                      S_OK);
            std::memcpy(value.Value.lpszA, psz->c_str(), psz->size() + 1);
        } else if (auto* pl = std::get_if<LONG>(&values[i])) {
            value.ulPropTag = PROP_TAG(PT_LONG, ulId);
            value.Value.l = *pl;
        } else if (auto* pf = std::get_if<Boolean>(&values[i])) {
            value.ulPropTag = PROP_TAG(PT_BOOLEAN, ulId);
            value.Value.b = pf->f ? 1 : 0;
        } else {
            value.ulPropTag = PROP_TAG(PT_BINARY, ulId);
        }
    }
    return lpProps;
}

}  // namespace cleanup_testing

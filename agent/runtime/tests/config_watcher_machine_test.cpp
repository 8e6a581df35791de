// The watcher on a real session of the agent's profile: the configuration that the
// simhost tool writes reaches the section callback, and a change reaches it again.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_machine.h"
#include "agent_profile.h"
#include "config_watcher.h"
#include "simhost/mapi_calls.h"
#include "simhost/mapi_session.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

// One inner vector per callback, so calls.size() counts the dispatches and each entry keeps that
// dispatch's string values in the order the callback received them.
struct Seen {
    std::vector<std::vector<std::string>> calls;  // the string values of each call
};

// Keeps only the PT_STRING8 values, so a dispatch with no strings still adds an empty entry. It
// returns S_OK after freeing the array with MAPIFreeBuffer, taking over the values the watcher
// handed it.
HRESULT Remember(ULONG_PTR ulContext, LPCWSTR, ULONG cValues, LPSPropValue lpProps)
{
    std::vector<std::string> strings;
    for (ULONG i = 0; i < cValues; ++i)
        if (PROP_TYPE(lpProps[i].ulPropTag) == PT_STRING8) strings.emplace_back(lpProps[i].Value.lpszA);
    reinterpret_cast<Seen*>(ulContext)->calls.push_back(strings);
    MAPIFreeBuffer(lpProps);
    return S_OK;
}

// A tag as the record of calls gives it.
std::string TagText(ULONG ulTag)
{
    char szTag[16];
    // The format gives "0x" and eight upper-case hex digits, 10 characters plus the NUL, which
    // fits the 16-byte buffer. For example, 0x1E becomes "0x0000001E", the same text the call
    // record uses as the subject.
    std::snprintf(szTag, sizeof szTag, "0x%08X", ulTag);
    return szTag;
}

class ConfigWatcherOnMachine : public simhost::testing::MapiLeakCheck {};

TEST_F(ConfigWatcherOnMachine, SeesWhatTheToolWrites)
{
    agent_test::AgentMachine machine;
    // The tool writes the configuration before the session exists. The counter is then already
    // non-zero when the watcher opens, so the open reads the sections.
    machine.Run({"kestdata", "set", std::string(EXAMPLES_DIR) + "/kestdata.json"});
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    char szProfile[cbAgentProfileName];
    ASSERT_EQ(HrMakeUniqueProfileName("Tarnwick", sizeof(szProfile), szProfile), S_OK);
    ASSERT_EQ(HrCreateAgentProfile("Tarnwick", szProfile), S_OK);
    LPMAPISESSION session = nullptr;
    ASSERT_EQ(MAPILogonEx(0, szProfile, const_cast<LPSTR>(""), MAPI_NT_SERVICE | MAPI_NO_MAIL | MAPI_EXTENDED | MAPI_NEW_SESSION,
                          &session),
              S_OK);
    // The session stays open after the profile is deleted, and the rest of the test runs on it.
    EXPECT_EQ(HrDeleteAgentProfile(szProfile), S_OK);

    // Recording starts before the open, so the reads the open makes are part of the sequence
    // checked below.
    simhost::mapi::start_recording_calls();
    ConfigWatcher* watcher = nullptr;
    ASSERT_EQ(HrOpenConfigWatcher(session, 0, &watcher), S_OK);
    Seen seen;
    ASSERT_EQ(HrWatchConfigSection(watcher, "KestData", Remember, reinterpret_cast<ULONG_PTR>(&seen)), S_OK);
    // Registering dispatches once at once, with the section as it stands now.
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0].front(), "Weekly");
    EXPECT_EQ(seen.calls[0].back(), "Recipients;s;90;180;0;30;0;x;Front Desk,Help Desk");

    // The start reads the sections once; an unchanged tick reads the counter alone.
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), S_OK);
    EXPECT_EQ(seen.calls.size(), 1u);
    std::vector<std::string> reads;
    for (const auto& call : simhost::mapi::recorded_calls("IMAPIProp::GetProps")) reads.push_back(call.subject);
    simhost::mapi::stop_recording_calls();
    std::string counter = TagText(watcher->ulCounterTag);
    // The expected sequence is: the open reads the counter and then the sections, and the
    // unchanged refresh reads the counter only.
    EXPECT_EQ(reads, (std::vector<std::string>{counter, TagText(watcher->ulSectionsTag), counter}));
    std::ofstream(machine.Directory() / "daily.json") << R"(["Daily", 2])";
    // The second write moves the counter, so the next refresh reads the section again and calls
    // back with only the one string value.
    machine.Run({"kestdata", "set", (machine.Directory() / "daily.json").string()});
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), S_OK);
    ASSERT_EQ(seen.calls.size(), 2u);
    EXPECT_EQ(seen.calls[1], (std::vector<std::string>{"Daily"}));

    // The watcher is closed while the session and MAPI are still up, and only then is the session
    // released and MAPI uninitialized.
    EXPECT_EQ(HrCloseConfigWatcher(watcher), S_OK);
    UlRelease(session);
    MAPIUninitialize();
}

}  // namespace

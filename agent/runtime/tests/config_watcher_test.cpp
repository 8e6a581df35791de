// The configuration watcher over a directory object whose counter and sections the tests
// set: when it reads, whom it calls back, what it keeps after failures, and the poll thread.
#include "config_watcher.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_identity.h"
#include "simhost/clock.h"
#include "simhost/faults.h"
#include "simhost/section_blob.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

using agent_test::Bytes;
using agent_test::FakeIdentity;
using agent_test::FakeSession;

// Gives the i-th string the tag PROP_TAG(PT_STRING8, 0x6800 + i), so {"a", "b"} encodes "a" as
// 0x6800 and "b" as 0x6801. The values point at the caller's strings only until encode has copied
// them into the blob.
Bytes Section(std::u16string_view name, std::vector<const char*> strings)
{
    std::vector<SPropValue> values;
    for (const char* text : strings) {
        SPropValue value{PROP_TAG(PT_STRING8, 0x6800 + static_cast<ULONG>(values.size())), 0, {}};
        value.Value.lpszA = const_cast<LPSTR>(text);
        values.push_back(value);
    }
    return simhost::section_blob::encode(name, values);
}

// Each call the watcher makes: the section and its first value, or "" for none.
struct Call {
    std::u16string section;
    // The cValues the watcher passed, 0 when the section was absent or had no values.
    ULONG count;
    std::string first;
    bool operator==(const Call&) const = default;
};

struct Recorder {
    std::vector<Call> calls;
    // What Record returns, so a test can make the callback refuse a dispatch.
    HRESULT result = S_OK;
};

// Reads lpProps[0] as a string, which holds for blobs built by Section. On a failing result it
// does not free lpProps, so the watcher keeps the job of freeing them.
HRESULT Record(ULONG_PTR ulContext, LPCWSTR lpwszSection, ULONG cValues, LPSPropValue lpProps)
{
    auto* recorder = reinterpret_cast<Recorder*>(ulContext);
    recorder->calls.push_back({lpwszSection, cValues, cValues > 0 ? lpProps[0].Value.lpszA : ""});
    if (SUCCEEDED(recorder->result)) MAPIFreeBuffer(lpProps);  // it owns the values now
    return recorder->result;
}

class ConfigWatcherTest : public simhost::testing::MapiLeakCheck {
protected:
    // Closes even when Open was never reached or the test already closed and nulled the watcher,
    // so closing nullptr must give S_OK. A count of 1 means the watcher gave back every reference
    // it took on the identity.
    void TearDown() override
    {
        EXPECT_EQ(HrCloseConfigWatcher(watcher), S_OK);
        EXPECT_EQ(identity.references, 1) << "the identity object was not released";
        MapiLeakCheck::TearDown();
    }

    // The tests here pass 0 and refresh by hand, while ConfigPollThread passes 500 to get the poll
    // thread.
    void Open(ULONG pollInterval = 0) { ASSERT_EQ(HrOpenConfigWatcher(&session, pollInterval, &watcher), S_OK); }
    HRESULT Watch(const char* name, Recorder& recorder)
    {
        return HrWatchConfigSection(watcher, name, Record, reinterpret_cast<ULONG_PTR>(&recorder));
    }
    // Holds identity.guard because a poll thread may read the identity at the same time. It swaps
    // the sections first and then moves the counter, since the counter is what makes the watcher
    // read again. The counter must hold a value.
    void Publish(std::vector<Bytes> sections)
    {
        std::lock_guard held(identity.guard);
        identity.sections = std::move(sections);
        *identity.counter += 1;
    }

    FakeIdentity identity;
    FakeSession session{identity};
    ConfigWatcher* watcher = nullptr;
};

TEST_F(ConfigWatcherTest, ACounterOfZeroAtOpenReadsNoSections)
{
    // Sections exist, but the counter keeps its starting value of zero. The open therefore reads
    // nothing and keeps no snapshot, yet registering still calls back once, with no values.
    identity.sections = std::vector<Bytes>{Section(u"KestData", {"Daily"})};
    Open();
    EXPECT_EQ(identity.sectionReads, 0);
    EXPECT_EQ(watcher->lpSnapshot, nullptr);
    Recorder recorder;
    EXPECT_EQ(Watch("KestData", recorder), S_OK);
    EXPECT_EQ(recorder.calls, (std::vector<Call>{{u"KestData", 0, ""}}));
}

TEST_F(ConfigWatcherTest, RefreshesFollowTheCounterAndTheBytes)
{
    Open();
    Recorder kest, other;
    ASSERT_EQ(Watch("KestData", kest), S_OK);
    ASSERT_EQ(Watch("Other", other), S_OK);
    // Drops the call each registration makes, so each step checks only what the refresh
    // dispatched.
    kest.calls.clear();
    other.calls.clear();

    struct Step {
        const char* what;
        bool publish;
        std::vector<Bytes> sections;
        std::vector<Call> kestCalls;
        std::vector<Call> otherCalls;
    };
    // Each step builds on the last: a record is called only when its section's bytes change. So
    // once KESTDATA hides KestData (0 values), KestData stays absent and is not called again in
    // the last two steps. Only Other is called when its value becomes "p" and again when the
    // property is gone.
    const Step steps[] = {
        {"both appear", true, {Section(u"KestData", {"a"}), Section(u"Other", {"o"})},
         {{u"KestData", 1, "a"}}, {{u"Other", 1, "o"}}},
        {"the counter stands still: nothing is read", false, {}, {}, {}},
        {"the counter moves, the bytes do not", true, {Section(u"Other", {"o"}), Section(u"KestData", {"a"})}, {}, {}},
        {"the later of two values of a name counts", true,
         {Section(u"KestData", {"first"}), Section(u"KestData", {"second"}), Section(u"Other", {"o"})},
         {{u"KestData", 1, "second"}}, {}},
        {"letter case counts", true, {Section(u"KESTDATA", {"x"}), Section(u"Other", {"o"})},
         {{u"KestData", 0, ""}}, {}},
        {"a value without a terminated name matches nothing", true, {Bytes{'K', 0, 'e'}, Section(u"Other", {"p"})},
         {}, {{u"Other", 1, "p"}}},
        {"the property disappears", true, {}, {}, {{u"Other", 0, ""}}},
    };
    for (const Step& step : steps) {
        if (step.publish) Publish(step.sections);
        // Every publish moves the counter, so it costs exactly one section read, and a step with
        // no publish costs none.
        int readsBefore = identity.sectionReads;
        EXPECT_EQ(HrRefreshConfigWatcher(watcher), S_OK) << step.what;
        EXPECT_EQ(identity.sectionReads - readsBefore, step.publish ? 1 : 0) << step.what;
        EXPECT_EQ(kest.calls, step.kestCalls) << step.what;
        EXPECT_EQ(other.calls, step.otherCalls) << step.what;
        EXPECT_EQ(watcher->ulLastCounter, static_cast<ULONG>(*identity.counter)) << step.what;
        // Every record points into the snapshot it was last dispatched against.
        for (ConfigSection* record = watcher->lpSectionList; record != nullptr; record = record->lpNext) {
            if (record->lpbLastSeen == nullptr) continue;
            bool inside = false;
            for (ULONG index = 0; index < watcher->lpSnapshot->Value.MVbin.cValues; ++index)
                inside = inside || watcher->lpSnapshot->Value.MVbin.lpbin[index].lpb == record->lpbLastSeen;
            EXPECT_TRUE(inside) << step.what;
        }
        kest.calls.clear();
        other.calls.clear();
    }
}

TEST_F(ConfigWatcherTest, TheSectionRegisteredLastIsDispatchedFirst)
{
    Open();
    std::vector<std::u16string> order;
    // Captures nothing, so it converts to the plain function pointer the registration takes.
    auto note = [](ULONG_PTR context, LPCWSTR section, ULONG, LPSPropValue props) -> HRESULT {
        reinterpret_cast<std::vector<std::u16string>*>(context)->push_back(section);
        MAPIFreeBuffer(props);
        return S_OK;
    };
    ASSERT_EQ(HrWatchConfigSection(watcher, "A", note, reinterpret_cast<ULONG_PTR>(&order)), S_OK);
    ASSERT_EQ(HrWatchConfigSection(watcher, "B", note, reinterpret_cast<ULONG_PTR>(&order)), S_OK);
    order.clear();
    // A and B both change in one refresh. B was registered after A and comes first, because
    // dispatch walks the list from the newest record.
    Publish({Section(u"A", {"1"}), Section(u"B", {"2"})});
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), S_OK);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"B", u"A"}));
}

TEST_F(ConfigWatcherTest, ARefusedRegistrationIsNeverCalledAgain)
{
    // A non-zero counter at open makes the open read the section, so the refusing callback gets
    // real data at registration.
    identity.counter = 1;
    identity.sections = std::vector<Bytes>{Section(u"KestData", {"a"})};
    Open();
    Recorder refusing;
    refusing.result = static_cast<HRESULT>(0x800B0001);
    // The callback's own failure code comes back from the registration, and no record is kept, so
    // the later refresh cannot call it: its call count stays at 1.
    EXPECT_EQ(Watch("KestData", refusing), static_cast<HRESULT>(0x800B0001));
    EXPECT_EQ(watcher->lpSectionList, nullptr);
    Publish({Section(u"KestData", {"b"})});
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), S_OK);
    EXPECT_EQ(refusing.calls.size(), 1u);

    // A blob that does not decode is refused the same way, without a call.
    Publish({Bytes{'K', 0, 0, 0, 1, 2, 3}});
    ASSERT_EQ(HrRefreshConfigWatcher(watcher), S_OK);
    Recorder never;
    EXPECT_EQ(Watch("K", never), E_FAIL);
    EXPECT_TRUE(never.calls.empty());
}

TEST_F(ConfigWatcherTest, AFailedRefreshKeepsEverythingAndOffersTheSameDataAgain)
{
    Open();
    Recorder first, second;
    ASSERT_EQ(Watch("First", first), S_OK);
    // Second is dispatched first and accepts s2, then First refuses f2. The refresh must still
    // drop the whole new snapshot and keep the old counter.
    ASSERT_EQ(Watch("Second", second), S_OK);  // dispatched before First
    Publish({Section(u"First", {"f1"}), Section(u"Second", {"s1"})});
    ASSERT_EQ(HrRefreshConfigWatcher(watcher), S_OK);
    LPSPropValue snapshot = watcher->lpSnapshot;
    ULONG lastCounter = watcher->ulLastCounter;
    first.calls.clear();
    second.calls.clear();

    Publish({Section(u"First", {"f2"}), Section(u"Second", {"s2"})});
    first.result = E_FAIL;
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), E_FAIL);
    EXPECT_EQ(watcher->lpSnapshot, snapshot);
    EXPECT_EQ(watcher->ulLastCounter, lastCounter);
    // After the failure, each record still points into the old snapshot, including Second, which
    // had accepted the new data.
    for (ConfigSection* record = watcher->lpSectionList; record != nullptr; record = record->lpNext) {
        bool inside = false;
        for (ULONG index = 0; index < snapshot->Value.MVbin.cValues; ++index)
            inside = inside || snapshot->Value.MVbin.lpbin[index].lpb == record->lpbLastSeen;
        EXPECT_TRUE(inside);
    }

    // Both are offered again, the one that had accepted included.
    first.result = S_OK;
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), S_OK);
    // Each list holds the offer made in the failed refresh and the repeat made in this one. The
    // counter still differs from ulLastCounter, so the data is read and offered again.
    EXPECT_EQ(first.calls, (std::vector<Call>{{u"First", 1, "f2"}, {u"First", 1, "f2"}}));
    EXPECT_EQ(second.calls, (std::vector<Call>{{u"Second", 1, "s2"}, {u"Second", 1, "s2"}}));
}

TEST_F(ConfigWatcherTest, PartialAndFailedReads)
{
    Open();
    Recorder recorder;
    ASSERT_EQ(Watch("KestData", recorder), S_OK);
    Publish({Section(u"KestData", {"a"})});
    // A failed section read returns the MAPI_W_ERRORS_RETURNED warning and leaves ulLastCounter at
    // 0. The data is not dispatched, and the next refresh retries it.
    identity.sectionsError = MAPI_E_NOT_ENOUGH_MEMORY;
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), MAPI_W_ERRORS_RETURNED);
    EXPECT_EQ(watcher->ulLastCounter, 0u);
    EXPECT_EQ(recorder.calls.size(), 1u);
    identity.sectionsError.reset();
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), S_OK);
    EXPECT_EQ(recorder.calls.back(), (Call{u"KestData", 1, "a"}));

    identity.counterFailure = MAPI_E_NO_ACCESS;
    // A failed counter read is reported as E_FAIL, not as the code the identity gave.
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), E_FAIL);
    identity.counterFailure.reset();
    identity.counter.reset();
    // With no counter at all the refresh reports MAPI_E_NOT_FOUND.
    EXPECT_EQ(HrRefreshConfigWatcher(watcher), MAPI_E_NOT_FOUND);
}

// MAPI_W_ERRORS_RETURNED has success severity, so in the last case the open hands out a watcher,
// which the loop closes. Only the failed cases check for a null handle.
TEST(ConfigWatcherOpen, FailuresHandOutNothing)
{
    struct Case {
        const char* what;
        void (*arrange)(FakeIdentity&, FakeSession&);
        HRESULT expected;
    };
    const Case cases[] = {
        {"the identity cannot be opened", [](FakeIdentity&, FakeSession& s) { s.openFailure = MAPI_E_NOT_FOUND; },
         MAPI_E_NOT_FOUND},
        {"the names are unknown", [](FakeIdentity& i, FakeSession&) { i.namesKnown = false; }, MAPI_E_NOT_FOUND},
        {"no change counter", [](FakeIdentity& i, FakeSession&) { i.counter.reset(); }, MAPI_E_NOT_FOUND},
        {"the sections cannot be read", [](FakeIdentity& i, FakeSession&) {
             i.counter = 3;
             i.sectionsError = MAPI_E_CORRUPT_DATA;
         }, MAPI_W_ERRORS_RETURNED},
    };
    for (const Case& c : cases) {
        FakeIdentity identity;
        FakeSession session(identity);
        c.arrange(identity, session);
        // A non-null sentinel shows that a failing open writes nullptr into the out parameter
        // rather than leaving it alone.
        ConfigWatcher* watcher = reinterpret_cast<ConfigWatcher*>(1);
        HRESULT hr = HrOpenConfigWatcher(&session, 0, &watcher);
        if (SUCCEEDED(hr)) HrCloseConfigWatcher(watcher);
        EXPECT_EQ(hr, c.expected) << c.what;
        if (FAILED(hr)) {
            EXPECT_EQ(watcher, nullptr) << c.what;
        }
        // After each case, success or failure, the identity is back to the test's own reference
        // and no MAPI buffer is still allocated.
        EXPECT_EQ(identity.references, 1) << c.what;
        EXPECT_EQ(simhost::mapi::live_buffers(), 0u) << c.what;
    }
    FakeIdentity identity;
    FakeSession session(identity);
    ConfigWatcher* watcher = nullptr;
    // A poll interval of 1000 needs a poll thread. Failing CreateThread makes the open fail with
    // E_FAIL, and nothing is handed out or left allocated.
    simhost::faults::inject("CreateThread");
    EXPECT_EQ(HrOpenConfigWatcher(&session, 1000, &watcher), E_FAIL);
    EXPECT_EQ(watcher, nullptr);
    simhost::faults::clear();
    EXPECT_EQ(simhost::mapi::live_buffers(), 0u);
}

TEST_F(ConfigWatcherTest, ANameMustConvertOneToOne)
{
    Open();
    Recorder recorder;
    std::string longName(1100, 'n');
    // A 1100-character name is refused with E_FAIL and no callback, while 1023 characters are
    // accepted.
    EXPECT_EQ(Watch(longName.c_str(), recorder), E_FAIL);
    EXPECT_TRUE(recorder.calls.empty());
    std::string longest(1023, 'n');
    EXPECT_EQ(Watch(longest.c_str(), recorder), S_OK);
}

class ConfigPollThread : public ConfigWatcherTest {
protected:
    // A manual clock at a fixed local time means the poll thread's timed wait ends only when the
    // test advances it.
    void SetUp() override { simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 12, 0, 0)); }
    void TearDown() override
    {
        // Closes the watcher, joining the poll thread, before the real clock returns, so the
        // thread never waits on a clock the test no longer drives.
        ConfigWatcherTest::TearDown();
        simhost::clock::use_real();
    }
    // Lets one poll interval pass once the poll thread waits.
    static void Tick()
    {
        // Waits until the poll thread is parked in its timed wait. Advancing by the 500 ms
        // interval then wakes it for exactly one poll.
        ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
        simhost::clock::advance(std::chrono::milliseconds(500));
    }
};

TEST_F(ConfigPollThread, RefreshesByItselfAndEndsWhenARefreshFails)
{
    Open(500);
    Recorder recorder;
    ASSERT_EQ(Watch("KestData", recorder), S_OK);
    Publish({Section(u"KestData", {"a"})});
    Tick();
    // The callbacks run on the poll thread under the watcher's lock, so the count is read
    // under it too.
    auto callCount = [&] {
        EnterCriticalSection(&watcher->csLock);
        std::size_t count = recorder.calls.size();
        LeaveCriticalSection(&watcher->csLock);
        return count;
    };
    // Registration gave the first call, and the polled refresh gives the second. The loop allows
    // about 1 s (500 tries of 2 ms) for the poll thread to get there.
    for (int tries = 0; tries < 500 && callCount() < 2; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(callCount(), 2u);
    EXPECT_EQ(recorder.calls.back(), (Call{u"KestData", 1, "a"}));

    {
        std::lock_guard held(identity.guard);
        // Reset under the guard because the poll thread reads the identity. The next polled
        // refresh fails with MAPI_E_NOT_FOUND, and that failure ends the thread.
        identity.counter.reset();
    }
    Tick();
    // The thread ends by itself; the close still joins it and frees everything.
    EXPECT_EQ(WaitForSingleObject(watcher->hPollThread, INFINITE), WAIT_OBJECT_0);
}

TEST_F(ConfigPollThread, ACloseAfterAFailedStopSignalStillEnds)
{
    Open(500);
    ASSERT_TRUE(simhost::clock::wait_for_timed_waiters(1));
    // Makes the stop signal fail, so the close can only end once the poll thread wakes on its own
    // timer.
    simhost::faults::inject("SetEvent");
    HRESULT closed = S_OK;
    std::atomic<bool> done{false};
    std::thread closer([&] {
        closed = HrCloseConfigWatcher(watcher);
        done = true;
    });
    // The poll thread notices the stop at its next wake-up, whenever the close has come.
    while (!done) {
        if (simhost::clock::wait_for_timed_waiters(1, std::chrono::milliseconds(20)))
            simhost::clock::advance(std::chrono::milliseconds(500));
    }
    closer.join();
    EXPECT_EQ(closed, E_FAIL);
    // The close has already freed the watcher, so TearDown closes nullptr instead.
    watcher = nullptr;
}

}  // namespace

// WinExec starts a program without a shell and without waiting; the machine's net program
// turns "net send" into a pop-up on the machine.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kernel/process_records.h"
#include "machine/popups.h"
#include "machine/system_programs.h"
#include "simhost/process.h"
#include "simhost/user.h"
#include "temp_machine.h"

namespace {

class NetSend : public ::testing::Test {
protected:
    void SetUp() override { simhost::machine::install_net_program(machine_.directory(), SIMHOST_NET_PATH); }

    // The pop-ups once `count` have come (real time, bounded): net runs on its own.
    std::vector<simhost::machine::Popup> popups(std::size_t count)
    {
        auto database = simhost::machine::Database::open_machine();
        for (int attempt = 0; attempt < 400; ++attempt) {
            auto found = simhost::machine::list_popups(database);
            if (found.size() >= count) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return simhost::machine::list_popups(database);
    }

    simhost::testing::TempMachine machine_{"MONITOR"};
};

TEST_F(NetSend, ARunOfNetSendShowsAPopUpWithTheMessageWords)
{
    UINT result = WinExec("net send ADMIN1 Event   seen:\ttwice\n\"quoted words\" end.", SW_SHOWDEFAULT);
    EXPECT_GT(result, 31u);
    auto shown = popups(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].target, "ADMIN1");
    EXPECT_EQ(shown[0].sender, "MONITOR");
    EXPECT_EQ(shown[0].text, "Event seen: twice\nquoted words end.");

    auto database = simhost::machine::Database::open_machine();
    auto started = simhost::kernel::list_process_records(database);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].show_window, static_cast<uint32_t>(SW_SHOWDEFAULT));
    EXPECT_EQ(started[0].program, "C:\\WINNT\\system32\\net.exe");
}

// net takes no secrets, so no word of its command line is hidden, whatever it looks like.
TEST_F(NetSend, ItsWordsAreRecordedAndReachItAsGiven)
{
    const char* line = "net send ADMIN1 /pages full -Pool /Psecret";
    EXPECT_GT(WinExec(line, SW_SHOWDEFAULT), 31u);
    auto shown = popups(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "/pages full -Pool /Psecret");
    auto database = simhost::machine::Database::open_machine();
    auto started = simhost::kernel::list_process_records(database);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].command_line, line);
}

TEST_F(NetSend, AProgramThatIsNotThereIsNotFound)
{
    EXPECT_EQ(WinExec("nosuchprogram send ADMIN1 hello", SW_SHOWDEFAULT), ERROR_FILE_NOT_FOUND);
}

}  // namespace

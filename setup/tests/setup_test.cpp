// Setup run as a person would run it: on a machine made with the simhost tool, from a
// folder on drive C: with the installer beside it and the libraries in the system directory.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "private_display.h"
#include "screenshots.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using simhost::testing::run_program;
using simhost::testing::run_tool;

// These are listed in Setup's checking order. A missing library ends Setup with its position plus
// 2: MAPI32.DLL at index 0 gives 2, and MSUILSTF.DLL at index 14 gives 16.
const std::vector<std::string> kLibraries = {
    "MAPI32.DLL",   "CTL3D32.DLL",  "KERNEL32.DLL", "USER32.DLL", "ADVAPI32.DLL",
    "MSCOMSTF.DLL", "MSSHLSTF.DLL", "DAPI.DLL",     "LIBXDS.DLL", "MPR.DLL",
    "RPCDCE4.DLL",  "RPCRT4.DLL",   "MSDETSTF.DLL", "MSINSSTF.DLL", "MSUILSTF.DLL",
};

// Each test gets a fresh machine in a temporary folder, with SETUP.EXE copied to C:\TWSETUP. The
// test itself decides which libraries and whether the installer are present.
class SetupOnMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // Two random numbers are joined into the name so that runs at the same time do not share a
        // machine.
        machine_ = fs::temp_directory_path() / ("setup-test-" + std::to_string(random()) + std::to_string(random()));
        auto init = run_tool(machine_, {"init"});
        // If the tool cannot set up the machine, ASSERT ends the test here, before anything is
        // copied into it.
        ASSERT_EQ(init.exit_code, 0) << init.err;
        // The renaming test relies on this folder being the system directory the machine reports.
        systemDirectory_ = machine_ / "drive_c" / "WINNT" / "system32";
        installDirectory_ = machine_ / "drive_c" / "TWSETUP";
        fs::create_directories(installDirectory_);
        fs::copy_file(SETUP_PATH, installDirectory_ / "SETUP.EXE");
    }
    void TearDown() override { fs::remove_all(machine_); }

    // Every library present, except those named; names are written in lower case now and
    // then, since the platform finds files without regard to case.
    void install_libraries_except(const std::vector<std::string>& missing = {})
    {
        // The flag flips only for files that are written, so the first written name is lower case,
        // the next upper, and so on.
        bool lower = false;
        for (const auto& name : kLibraries) {
            if (std::find(missing.begin(), missing.end(), name) != missing.end()) continue;
            std::string onDisk = name;
            if ((lower = !lower)) std::transform(onDisk.begin(), onDisk.end(), onDisk.begin(), ::tolower);
            // Only the file's presence matters to the library search, not what it contains.
            std::ofstream(systemDirectory_ / onDisk) << "stand-in for " << name << '\n';
        }
    }

    // The installer stand-in writes its arguments where the test can see them.
    void install_payload()
    {
        auto payload = installDirectory_ / "TWSETUP.BIN";
        // The script writes its arguments into payload.txt in SIMHOST_DIR. "started with []"
        // therefore means it got no arguments.
        std::ofstream(payload) << "#!/bin/sh\necho \"started with [$*]\" > \"$SIMHOST_DIR/payload.txt\"\n";
        // Without execute permission the installer could not be started.
        fs::permissions(payload, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    simhost::testing::ToolResult run_setup(std::vector<std::string> arguments = {})
    {
        std::vector<std::string> command{(installDirectory_ / "SETUP.EXE").string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // SIMHOST_DIR is passed in the environment so the installer knows where to write its
        // trace.
        return run_program(command, {machine_ / "drive_c", {{"SIMHOST_DIR", machine_.string()}}});
    }

    // EXPECT rather than ASSERT records a failing tool but still tries to read its output.
    nlohmann::json listing(const std::string& group)
    {
        auto result = run_tool(machine_, {group, "list", "--json"});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return nlohmann::json::parse(result.out);
    }

    // The payload runs on after Setup has ended; give it a moment to leave its trace.
    std::string payload_trace()
    {
        auto trace = machine_ / "payload.txt";
        // This waits at most 500 times 10 ms, five seconds of real time, then reads the file
        // whether it appeared or not.
        for (int i = 0; i < 500 && !fs::exists(trace); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return simhost::testing::read_file(trace);
    }

    fs::path machine_, systemDirectory_, installDirectory_;
};

TEST_F(SetupOnMachine, WithEverythingPresentStartsTheInstallerMaximizedAndEndsAtOnce)
{
    install_libraries_except();
    install_payload();
    auto result = run_setup();
    // A clean start shows no message box and leaves exactly one process, the installer, started by
    // Setup.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(listing("msgbox"), nlohmann::json::array());

    auto processes = listing("processes");
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0]["command_line"], "TWSETUP.BIN");
    EXPECT_EQ(processes[0]["program"], "C:\\TWSETUP\\TWSETUP.BIN");
    EXPECT_EQ(processes[0]["started_by"], "C:\\TWSETUP\\SETUP.EXE");
    EXPECT_EQ(processes[0]["show_window"], 3);  // SW_SHOWMAXIMIZED
    EXPECT_EQ(processes[0]["startup_flags"], 1);  // STARTF_USESHOWWINDOW
    EXPECT_EQ(processes[0]["creation_flags"], 0x220);  // CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS
    EXPECT_EQ(payload_trace(), "started with []\n");
}

// Setup's own arguments reach neither the installer's command line nor its trace.
TEST_F(SetupOnMachine, OwnArgumentsAreNotPassedOn)
{
    install_libraries_except();
    install_payload();
    auto result = run_setup({"/q", "C:\\elsewhere", "extra words"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(listing("processes")[0]["command_line"], "TWSETUP.BIN");
    EXPECT_EQ(payload_trace(), "started with []\n");
}

struct MissingCase {
    std::vector<std::string> missing;
    int exit_code;
    std::string text;
};

// Each case runs on the same machine: the system directory is emptied except for EDKMSG.DLL, then
// refilled without the named libraries. In the last case both MAPI32.DLL and DAPI.DLL are missing,
// and MAPI32.DLL is checked first, so code 2 is expected.
TEST_F(SetupOnMachine, TheFirstMissingLibraryIsReportedWithItsExitCode)
{
    const MissingCase cases[] = {
        {{"MAPI32.DLL"}, 2, "Unable to locate MAPI32.DLL. Please install MAPI first."},
        {{"CTL3D32.DLL"}, 3, "Unable to locate CTL3D32.DLL. Please install MAPI first."},
        {{"KERNEL32.DLL"}, 4, "Unable to locate KERNEL32.DLL."},
        {{"DAPI.DLL"}, 9, "Unable to locate DAPI.DLL."},
        {{"MSUILSTF.DLL"}, 16, "Unable to locate MSUILSTF.DLL."},
        {{"DAPI.DLL", "MAPI32.DLL"}, 2, "Unable to locate MAPI32.DLL. Please install MAPI first."},
    };
    install_payload();
    for (const auto& missingCase : cases) {
        SCOPED_TRACE(missingCase.text);
        for (const auto& entry : fs::directory_iterator(systemDirectory_)) {
            if (entry.path().filename() != "EDKMSG.DLL") fs::remove(entry.path());
        }
        install_libraries_except(missingCase.missing);
        // Boxes from earlier cases stay in the listing, so each run must add exactly one.
        auto before = listing("msgbox").size();

        auto result = run_setup();
        EXPECT_EQ(result.exit_code, missingCase.exit_code);
        auto boxes = listing("msgbox");
        ASSERT_EQ(boxes.size(), before + 1);
        const auto& box = boxes.back();
        EXPECT_EQ(box["caption"], "Setup Failed");
        EXPECT_EQ(box["text"], missingCase.text);
        EXPECT_EQ(box["buttons"], "OK");
        EXPECT_EQ(box["icon"], "exclamation");
        EXPECT_NE(result.err.find(missingCase.text), std::string::npos) << "the box is echoed on standard error";
    }
    // No case got past the library check, so no process was ever started.
    EXPECT_EQ(listing("processes"), nlohmann::json::array());
}

// On a real display the box stays open until it is answered, and Setup keeps running meanwhile.
TEST_F(SetupOnMachine, OnADisplayTheBoxIsDrawnWithSetupsIconAndWaitsForItsButton)
{
    install_libraries_except({"DAPI.DLL"});
    install_payload();
    simhost::testing::PrivateDisplay display;
    auto setup = display.start({(installDirectory_ / "SETUP.EXE").string()},
                               {machine_ / "drive_c", {{"SIMHOST_DIR", machine_.string()}}});
    auto window = display.wait_for_window("^Setup Failed$", *setup);
    EXPECT_EQ(simhost::testing::window_title(display, window), "Setup Failed");
    // More than four colours in the capture show the box was actually drawn with its icon, not
    // left blank.
    EXPECT_GT(simhost::testing::screenshot_colours(display, window, "setup-message-box", 4), 4);
    // The window carries Setup's icon group 101: its three 32 by 32 images.
    std::string icons = display.run({"xprop", "-id", window, "_NET_WM_ICON"}).out;
    int images = 0;
    for (auto at = icons.find("Icon (32 x 32)"); at != std::string::npos; at = icons.find("Icon (32 x 32)", at + 1)) ++images;
    EXPECT_EQ(images, 3) << icons.substr(0, 200);
    EXPECT_TRUE(setup->running()) << "Setup ended before its box was answered";

    // The lone OK button sits in the middle of the box's foot.
    auto size = simhost::testing::window_size(display, window);
    display.xdotool({"mousemove", "--sync", "--window", window, std::to_string(size.width / 2),
                     std::to_string(size.height - 12 - 11), "click", "1"});
    auto result = setup->wait();
    // DAPI.DLL is eighth in the list, so its code is 9.
    EXPECT_EQ(result.exit_code, 9);
    auto boxes = listing("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "Unable to locate DAPI.DLL.");
    EXPECT_EQ(boxes[0]["answer"], "OK");
}

// The display server is killed while the box is open. The box is recorded as answered with OK, and
// the exit code stays that of the failed step, 9.
TEST_F(SetupOnMachine, WhenTheDisplayIsLostUnderItsBoxTheBoxTakesItsDefaultAndSetupEndsWithTheStepsCode)
{
    install_libraries_except({"DAPI.DLL"});
    install_payload();
    simhost::testing::PrivateDisplay display;
    auto setup = display.start({(installDirectory_ / "SETUP.EXE").string()},
                               {machine_ / "drive_c", {{"SIMHOST_DIR", machine_.string()}}});
    display.wait_for_window("^Setup Failed$");
    ASSERT_TRUE(setup->running()) << "Setup ended before its box was answered";

    kill(display.server_pid(), SIGKILL);
    auto result = setup->wait();
    EXPECT_EQ(result.exit_code, 9) << result.err;
    auto boxes = listing("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "Unable to locate DAPI.DLL.");
    EXPECT_EQ(boxes[0]["answer"], "OK");
    // One line says what happened to the display, beside the box's own line.
    const std::string lost = "the display \"" + display.name() + "\" was lost";
    auto said = result.err.find(lost);
    ASSERT_NE(said, std::string::npos) << result.err;
    // Searching again from just past the first match must fail, so the loss is reported once, not
    // once for every attempt to reach the display.
    EXPECT_EQ(result.err.find(lost, said + 1), std::string::npos) << result.err;
}

// With system32 renamed, the first check fails, and Setup ends with the code it starts with, 1.
TEST_F(SetupOnMachine, WithoutTheSystemDirectoryEndsWithExitCodeOne)
{
    install_libraries_except();
    install_payload();
    fs::rename(systemDirectory_, machine_ / "drive_c" / "WINNT" / "system32.away");
    auto result = run_setup();
    EXPECT_EQ(result.exit_code, 1);
    auto boxes = listing("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "Unable to locate system directory!");
    EXPECT_EQ(boxes[0]["caption"], "Setup Failed");
}

// All 15 libraries are found but the installer is missing, so the code reaches 1 + 15 + 1 = 17 and
// no process is left.
TEST_F(SetupOnMachine, WithoutTheInstallerEndsWithExitCodeSeventeen)
{
    install_libraries_except();
    auto result = run_setup();
    EXPECT_EQ(result.exit_code, 17);
    auto boxes = listing("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "Unable to run TWSETUP.BIN.");
    EXPECT_EQ(listing("processes"), nlohmann::json::array());
}

}  // namespace

// Orskel end to end on a machine with two remote computers, on a virtual clock that runs
// fast: the first pass only looks, a matching event brings its pop-ups, its mail and the
// service action, failures show as the program reports them, a server that goes off the
// network in the middle of a pass has nothing answered twice, and services the tool refused
// to let depend on each other leave the watching undisturbed. Each run is ended by the test.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "organisation.h"
#include "orskel_process.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orskel_test::OrskelProcess;

// Every test gets a fresh machine directory holding MONITOR, the servers SRV1 and SRV2, and the
// list Operators with alias Ops, on a clock that runs fast. TearDown removes the directory, and
// each OrskelProcess is ended when it goes out of scope.
class OrskelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // The random suffix gives every test its own directory.
        machine_ = fs::temp_directory_path() / ("orskel-" + std::to_string(random() % 1000000));
        // Tool reports a failed command through EXPECT, so a setup step that fails shows its error
        // but does not stop SetUp.
        Tool({"init", "--computer", "MONITOR"});
        Tool({"computer", "add", "SRV1"});
        Tool({"computer", "add", "SRV2"});
        ASSERT_EQ(orskel_test::LoadOrganisation(machine_, {{"Operators", "Ops"}}), "");
        // Sixteen seconds between passes take a third of a second; a stop's polls fifty times less.
        Tool({"clock", "set", "2024-03-11T10:00:00", "--rate", "50"});
        // The first pass of SRV1 takes this record as its mark.
        Tool({"eventlog", "write", "--computer", "SRV1", "--source", "Old", "--id", "1"});
    }
    void TearDown() override { fs::remove_all(machine_); }

    // Runs the simhost tool on this machine and returns its standard output. A non-zero exit is
    // reported along with the tool's error text.
    std::string Tool(const std::vector<std::string>& arguments)
    {
        auto result = simhost::testing::run_tool(machine_, arguments);
        EXPECT_EQ(result.exit_code, 0) << arguments.at(0) << ": " << result.err;
        return result.out;
    }
    std::string Config(const std::string& text)
    {
        // Binary, so line ends reach the config file as written.
        auto file = machine_ / "orskel.cfg";
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    // The default identifier 0xC00003E8 matches entries for 1000 because the top bits are ignored.
    // The single string "disk full" then shows in the fallback description.
    void WriteEvent(const std::string& server, const std::string& source, const std::string& id = "0xC00003E8")
    {
        Tool({"eventlog", "write", "--computer", server, "--source", source, "--id", id, "--string", "disk full"});
    }
    // What the service action printed: from its first line up to the report of its pass.
    static std::string ActionLines(const OrskelProcess& orskel)
    {
        // With no "Stopping service" line, the whole output is returned so a failure shows
        // everything. Otherwise the text runs from that line to the next "Reported 1", or to the
        // end if there is none.
        auto out = orskel.out();
        auto start = out.find("Stopping service");
        if (start == std::string::npos) return out;
        return out.substr(start, out.find("Reported 1", start) - start);
    }
    // Waits (real time, bounded) until `count` mails have been sent.
    bool Mailed(std::size_t count)
    {
        // Up to 1000 polls 10 ms apart.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (json::parse(Tool({"mail", "list", "--json"})).size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    json Popups(std::size_t count)
    {
        // Up to 500 polls 20 ms apart. After a timeout it returns the last list, so its size shows
        // in the failure.
        for (int attempt = 0; attempt < 500; ++attempt) {
            auto shown = json::parse(Tool({"popups", "list", "--json"}));
            if (shown.size() >= count) return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return json::parse(Tool({"popups", "list", "--json"}));
    }
    std::vector<std::string> History(const std::string& service)
    {
        std::vector<std::string> states;
        // The states the service on SRV1 reported, in order.
        for (const auto& report :
             json::parse(Tool({"service", "history", service, "--computer", "SRV1", "--json"})))
            states.push_back(report["state"]);
        return states;
    }

    fs::path machine_;
};

TEST_F(OrskelEndToEnd, TheFirstPassOnlyLooksAndAMatchBringsPopUpsMailAndProgress)
{
    // The entry has no action, two net send targets and the list Ops. -t gives the seconds between
    // passes, and the servers come as one comma-separated argument.
    OrskelProcess orskel(machine_, {"-f", Config("1000;SampleService;;ADMIN1,ADMIN2;Ops;Check the service.\n"),
                                    "-t", "16", "SRV1,SRV2"});
    ASSERT_TRUE(orskel.wait_for_output("Sleeping for 16 seconds...\n")) << orskel.out() << orskel.err();
    auto firstPass = orskel.out();
    // 27 is the length of "Sleeping for 16 seconds...\n", so firstPass keeps everything up to and
    // including the first sleep line.
    firstPass.resize(firstPass.find("Sleeping for 16 seconds...\n") + 27);
    // The first pass reports no events on either server; it only marks where each log ends. Times
    // are printed on a 12-hour clock with AM or PM.
    EXPECT_TRUE(std::regex_match(firstPass, std::regex("Checking event log for server SRV1 at: \\d+:\\d\\d:\\d\\d [AP]M\n"
                                                          "Reported 0 events for server SRV1.\n"
                                                          "Checking event log for server SRV2 at: \\d+:\\d\\d:\\d\\d [AP]M\n"
                                                          "Reported 0 events for server SRV2.\n"
                                                          "Sleeping for 16 seconds...\n")))
        << firstPass;

    WriteEvent("SRV1", "SampleService");
    ASSERT_TRUE(orskel.wait_for_output("Reported 1 events for server SRV1.\n")) << orskel.out() << orskel.err();
    // The text ends in ".." because a period is added after the user text, which already ends in
    // one. There is no action, so no action sentence appears.
    const std::string text = "Orskel: Event 1000 for source SampleService on server SRV1 encountered: The description "
                             "for Event ID (1000) in Source (SampleService) could not be found.It contains the "
                             "following insertion string(s): disk full.\n User text follows: Check the service..";
    auto popups = Popups(2);
    ASSERT_EQ(popups.size(), 2u);
    // The two net programs run side by side, so their pop-ups may come in either order.
    std::set<std::string> targets{popups[0]["target"], popups[1]["target"]};
    EXPECT_EQ(targets, (std::set<std::string>{"ADMIN1", "ADMIN2"}));
    // Both pop-ups carry the same text, so their order does not matter here.
    EXPECT_EQ(popups[0]["text"], text);
    EXPECT_EQ(popups[1]["text"], text);
    auto mail = json::parse(Tool({"mail", "list", "--json"}));
    ASSERT_EQ(mail.size(), 1u);
    ASSERT_EQ(mail[0]["recipients"].size(), 1u);
    EXPECT_EQ(mail[0]["recipients"][0]["name"], "Operators");
    EXPECT_EQ(mail[0]["subject"], "Orskel: Event 1000 for source SampleService on server SRV1 encountered");
    EXPECT_EQ(orskel.err(), "");

    // The next pass finds nothing new.
    std::size_t passes = OrskelProcess::occurrences(orskel.out(), "Sleeping for");
    // Counting the sleep lines first and then waiting for one more proves that a whole further
    // pass ran without reporting the event again.
    ASSERT_TRUE(orskel.wait_for_output("Sleeping for", passes + 1));
    EXPECT_EQ(OrskelProcess::occurrences(orskel.out(), "Reported 1 events"), 1u);
}

TEST_F(OrskelEndToEnd, ANetPlantedWhereOrskelIsStartedIsNotTheOneItRuns)
{
    // A script named net.exe in the directory Orskel is started from. If it ran, it would create
    // the file planted-net-ran.
    auto downloads = machine_ / "drive_c" / "Downloads";
    fs::create_directories(downloads);
    std::ofstream(downloads / "net.exe") << "#!/bin/sh\ntouch \"$SIMHOST_DIR/planted-net-ran\"\n";
    fs::permissions(downloads / "net.exe", fs::perms::owner_all);
    auto previous = fs::current_path();
    fs::current_path(downloads);  // the child starts here
    OrskelProcess orskel(machine_, {"-f", Config("1000;SampleService;;ADMIN1;;\n"), "-t", "16", "SRV1"});
    fs::current_path(previous);
    ASSERT_TRUE(orskel.wait_for_output("Sleeping for 16 seconds...\n")) << orskel.out() << orskel.err();

    WriteEvent("SRV1", "SampleService");
    auto popups = Popups(1);
    ASSERT_EQ(popups.size(), 1u) << orskel.out() << orskel.err();
    EXPECT_EQ(popups[0]["target"], "ADMIN1");
    // The planted script never ran: only the system net program showed the pop-up.
    EXPECT_FALSE(fs::exists(machine_ / "planted-net-ran"));
    auto started = json::parse(Tool({"processes", "list", "--json"}));
    ASSERT_EQ(started.size(), 1u);
    // The only process started is net.exe from system32, named by its full path.
    EXPECT_EQ(started[0]["program"], "C:\\WINNT\\system32\\net.exe");
}

TEST_F(OrskelEndToEnd, ARestartStopsTheDependentsFirstAndStartsThemInReverse)
{
    // Store takes time to stop and to start, so its pending states are recorded in its history.
    Tool({"service", "create", "Store", "--computer", "SRV1", "--state", "running", "--stop-delay", "2000",
          "--start-delay", "2000"});
    // Connector depends on Gateway, and Gateway on Store: a chain of three.
    Tool({"service", "create", "Gateway", "--computer", "SRV1", "--state", "running", "--depends", "Store"});
    Tool({"service", "create", "Connector", "--computer", "SRV1", "--state", "running", "--depends", "Gateway"});
    // "store" in lower case still matches the source Store.
    OrskelProcess orskel(machine_, {"-f", Config("1000;store;restart;;;\n"), "-t", "16", "SRV1"});
    ASSERT_TRUE(orskel.wait_for_output("Sleeping for 16 seconds...\n")) << orskel.out() << orskel.err();
    WriteEvent("SRV1", "Store");
    ASSERT_TRUE(orskel.wait_for_output("Reported 1 events for server SRV1.\n")) << orskel.out() << orskel.err();
    // The stop goes deepest first, Connector before Gateway before Store. The restart runs in the
    // reverse order, and each service gets one line.
    EXPECT_EQ(ActionLines(orskel),
              "Stopping service Store and its dependents on server SRV1...\n"
              "Service Connector on server SRV1 was successfully stopped.\n"
              "Service Gateway on server SRV1 was successfully stopped.\n"
              "Service Store on server SRV1 was successfully stopped.\n"
              "Restarting service Store and its dependents on server SRV1...\n"
              "Service Store on server SRV1 was successfully restarted.\n"
              "Service Gateway on server SRV1 was successfully restarted.\n"
              "Service Connector on server SRV1 was successfully restarted.\n");
    // Store and Connector each went through stop-pending, stopped, start-pending and running, once
    // each.
    EXPECT_EQ(History("Store"),
              (std::vector<std::string>{"STOP_PENDING", "STOPPED", "START_PENDING", "RUNNING"}));
    EXPECT_EQ(History("Connector"),
              (std::vector<std::string>{"STOP_PENDING", "STOPPED", "START_PENDING", "RUNNING"}));
}

TEST_F(OrskelEndToEnd, AStopThatTakesTooLongTimesOut)
{
    // The stop delay is far longer than the stop is allowed to wait, so the stop times out.
    Tool({"service", "create", "Slow", "--computer", "SRV1", "--state", "running", "--stop-delay", "600000"});
    OrskelProcess orskel(machine_, {"-f", Config("1000;Slow;stop;;;\n"), "-t", "16", "SRV1"});
    ASSERT_TRUE(orskel.wait_for_output("Sleeping for 16 seconds...\n")) << orskel.out() << orskel.err();
    WriteEvent("SRV1", "Slow");
    ASSERT_TRUE(orskel.wait_for_output("Reported 1 events for server SRV1.\n")) << orskel.out() << orskel.err();
    const std::string timedOut = "The service did not respond to the start or control request in a timely fashion.\r\n";
    // Two reports: one from the stop on the remote server, with "Timed out.", and one from the
    // action as a whole, each followed by the system text.
    EXPECT_EQ(orskel.err(), "Error stopping service Slow on remote server SRV1. Timed out. " + timedOut +
                                "Error stopping service Slow on server SRV1. " + timedOut);
    // No service is reported as stopped.
    EXPECT_EQ(orskel.out().find("successfully"), std::string::npos);
}

TEST_F(OrskelEndToEnd, AServerThatGoesOffTheNetworkMidPassHasNothingAnsweredTwice)
{
    // At this rate the pause of five seconds after each answered event takes two and a half
    // real seconds, time enough to take the server off the network while its pass goes on,
    // and the eight seconds between passes time enough to write all three records.
    Tool({"clock", "set", "2024-03-11T10:00:00", "--rate", "2"});
    // The entry only mails Ops, so each answered event gives exactly one mail.
    OrskelProcess orskel(machine_, {"-f", Config("1000;Big;;;Ops;\n"), "-t", "16", "SRV1,SRV2"});
    ASSERT_TRUE(orskel.wait_for_output("Sleeping for 16 seconds...\n")) << orskel.out() << orskel.err();
    // Two of these records fill the first read of the log; the third needs a second read.
    for (const std::string name : {"a", "b", "c"}) {
        // Each record carries a string of over 30000 characters, so two records fill one read, as
        // the comment above says.
        Tool({"eventlog", "write", "--computer", "SRV1", "--source", "Big", "--id", "0xC00003E8", "--string",
              name + std::string(30000, '-')});
    }
    // Once the first mail is out the pass is answering, and the server is taken off the network
    // while the pass pauses.
    ASSERT_TRUE(Mailed(1)) << orskel.out() << orskel.err();
    Tool({"computer", "set", "SRV1", "--reachable", "no"});
    const std::string readFailed = "Error reading the event log for server SRV1. The RPC server is unavailable.\r\n";
    // The second read of the log fails and is reported once on stderr.
    ASSERT_TRUE(orskel.wait_for_output(readFailed)) << orskel.out() << orskel.err();
    Tool({"computer", "set", "SRV1", "--reachable", "yes"});

    // The pass after the failure answers only the record left unread.
    ASSERT_TRUE(orskel.wait_for_output("Reported 1 events for server SRV1.\n")) << orskel.out() << orskel.err();
    // One pass reported two events and a later pass one event, so three records were answered in
    // all, none twice.
    EXPECT_EQ(OrskelProcess::occurrences(orskel.out(), "Reported 2 events for server SRV1.\n"), 1u) << orskel.out();
    EXPECT_EQ(OrskelProcess::occurrences(orskel.out(), "Reported 1 events for server SRV1.\n"), 1u) << orskel.out();
    EXPECT_EQ(orskel.err(), readFailed);
    std::vector<std::string> mailed;
    for (const auto& mail : json::parse(Tool({"mail", "list", "--json"}))) {
        std::string body = mail["body"];
        // 11 is the length of "string(s): ". Each name is cut from there up to its first dash.
        auto start = body.find("string(s): ") + 11;
        mailed.push_back(body.substr(start, body.find('-', start) - start));
    }
    // The mails name c, b, a: the first read answered c and b, and the pass after the failure
    // answered only a.
    EXPECT_EQ(mailed, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(OrskelEndToEnd, ServicesTheToolRefusedToLetDependOnEachOtherLeaveTheWatchingUndisturbed)
{
    // Alpha is made to depend on Beta before Beta exists.
    Tool({"service", "create", "Alpha", "--computer", "SRV1", "--depends", "Beta"});
    // "ALPHA" in capitals still names Alpha, and the loop is refused. Beta is not created, which
    // is why the create below succeeds.
    auto loop = simhost::testing::run_tool(machine_, {"service", "create", "Beta", "--computer", "SRV1", "--depends",
                                                      "ALPHA", "--state", "running"});
    EXPECT_NE(loop.exit_code, 0);
    EXPECT_EQ(loop.err, "simhost: the service Beta cannot depend on Alpha: the dependencies would form the loop "
                        "Beta -> Alpha -> Beta\n");
    // Without the loop: starting Alpha starts Beta, which it depends on, first.
    Tool({"service", "create", "Beta", "--computer", "SRV1", "--start-delay", "2000"});
    // Starting Alpha starts Beta first, so Beta's history shows it starting and running.
    Tool({"service", "start", "Alpha", "--computer", "SRV1", "--wait", "30"});
    EXPECT_EQ(History("Beta"), (std::vector<std::string>{"START_PENDING", "RUNNING"}));

    // The first pass of SRV2 takes this record as its mark.
    Tool({"eventlog", "write", "--computer", "SRV2", "--source", "Old", "--id", "1"});
    // The second entry matches an event on SRV2, whose report marks when the pass that includes
    // SRV1's restart is over.
    OrskelProcess orskel(machine_, {"-f", Config("1000;Beta;restart;;;\n1000;Other;;;;\n"), "-t", "16", "SRV1,SRV2"});
    ASSERT_TRUE(orskel.wait_for_output("Sleeping for 16 seconds...\n")) << orskel.out() << orskel.err();
    WriteEvent("SRV1", "Beta");
    WriteEvent("SRV2", "Other");
    // SRV2 is checked after SRV1, so its report means SRV1's action has finished.
    ASSERT_TRUE(orskel.wait_for_output("Reported 1 events for server SRV2.\n")) << orskel.out() << orskel.err();
    // Alpha, the dependent, stops before Beta and restarts after it. The refused loop adds no
    // extra service.
    EXPECT_EQ(ActionLines(orskel),
              "Stopping service Beta and its dependents on server SRV1...\n"
              "Service Alpha on server SRV1 was successfully stopped.\n"
              "Service Beta on server SRV1 was successfully stopped.\n"
              "Restarting service Beta and its dependents on server SRV1...\n"
              "Service Beta on server SRV1 was successfully restarted.\n"
              "Service Alpha on server SRV1 was successfully restarted.\n");
    EXPECT_EQ(orskel.err(), "");
}

TEST_F(OrskelEndToEnd, AnUnreachableServerIsSkippedAmongSeveralAndEndsARunAlone)
{
    // SRV2 is off the network before Orskel starts.
    Tool({"computer", "set", "SRV2", "--reachable", "no"});
    {
        // SRV2 comes first in the list. Its failure is reported, and SRV1 is still checked in the
        // same pass.
        OrskelProcess several(machine_, {"-f", Config("1000;Store;;;;\n"), "-t", "20", "SRV2,SRV1"});
        // Waiting for the second sleep line means at least two passes, so SRV2 is reported in each
        // of them.
        ASSERT_TRUE(several.wait_for_output("Sleeping for 20 seconds...\n", 2)) << several.out() << several.err();
        const std::string report = "Error opening the event log for server SRV2. The RPC server is unavailable.\r\n";
        auto err = several.err();
        EXPECT_GE(OrskelProcess::occurrences(err, report), 2u);
        // stderr holds nothing but copies of this report.
        EXPECT_EQ(OrskelProcess::occurrences(err, report) * report.size(), err.size()) << err;
        // No check or report lines are printed for SRV2.
        EXPECT_EQ(several.out().find("server SRV2"), std::string::npos);
        EXPECT_NE(several.out().find("Reported 0 events for server SRV1.\n"), std::string::npos);
    }
    // No -t is given, and the server is named with leading backslashes. With only this unreachable
    // server, the run ends with exit code 1, prints nothing on stdout, and reports the name as
    // given.
    OrskelProcess alone(machine_, {"-f", Config("1000;Store;;;;\n"), "\\\\SRV2"});
    EXPECT_EQ(alone.wait_for_exit(), 1);
    EXPECT_EQ(alone.out(), "");
    EXPECT_EQ(alone.err(), "Error opening the event log for server \\\\SRV2. The RPC server is unavailable.\r\n");
}

TEST_F(OrskelEndToEnd, WithoutMapi32TheMailCannotStartButThePopUpsGo)
{
    // MAPI32.DLL is removed from system32, so no MAPI session can start.
    fs::remove(machine_ / "drive_c" / "WINNT" / "system32" / "MAPI32.DLL");
    OrskelProcess orskel(machine_, {"-f", Config("1000;SampleService;;ADMIN1;Ops;\n"), "-t", "16", "SRV1"});
    ASSERT_TRUE(orskel.wait_for_output("Sleeping for 16 seconds...\n")) << orskel.out() << orskel.err();
    WriteEvent("SRV1", "SampleService");
    WriteEvent("SRV1", "SampleService");
    // The two events may fall into one pass or two; each tries to start the session again.
    ASSERT_TRUE(orskel.wait_for_output("Error starting MAPI session", 2)) << orskel.out() << orskel.err();
    // Each event reports the failed session once, the pop-ups still go out, and no mail is sent.
    EXPECT_EQ(orskel.err(), "Error starting MAPI session. The specified module could not be found.\r\n"
                            "Error starting MAPI session. The specified module could not be found.\r\n");
    EXPECT_EQ(Popups(2).size(), 2u);
    EXPECT_EQ(json::parse(Tool({"mail", "list", "--json"})).size(), 0u);
}

TEST_F(OrskelEndToEnd, BadStartsEndWithExitCodeOne)
{
    // The unknown option -q gives the usage text and exit code 1.
    OrskelProcess usage(machine_, {"-f", "x.cfg", "-q", "SRV1"});
    EXPECT_EQ(usage.wait_for_exit(), 1);
    EXPECT_EQ(usage.err(), "ORSKEL.EXE\tEvent log monitoring utility.\r\n"
                           "Usage: orskel -f <config file> [-t <delay in seconds>] server-list\r\n"
                           "Example: orskel -f test1.cfg -t 30 server1,server2,server4\r\n");
    auto missing = (machine_ / "missing.cfg").string();
    // A missing config file is reported with its path and the system text, and the run ends with
    // code 1.
    OrskelProcess config(machine_, {"-f", missing, "SRV1"});
    EXPECT_EQ(config.wait_for_exit(), 1);
    EXPECT_EQ(config.err(), "Error reading config file '" + missing + "'. The system cannot find the file specified.\r\n");
    // An empty config file cannot be mapped. The report carries the system text for
    // ERROR_FILE_INVALID, which speaks of the volume being externally altered.
    OrskelProcess empty(machine_, {"-f", Config(""), "SRV1"});
    EXPECT_EQ(empty.wait_for_exit(), 1);
    EXPECT_NE(empty.err().find("externally altered"), std::string::npos) << empty.err();
}

}  // namespace

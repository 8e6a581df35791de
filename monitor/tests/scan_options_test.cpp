// The command line: options, delays, server lists and the lines that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan_options.h"

namespace {

// What one ParseArgs call gave: its verdict, the filled options and, on success only, the server
// names copied into strings, so a refused line leaves servers empty.
struct Parsed {
    BOOL fOk = FALSE;
    ScanOptions options{};
    std::vector<std::string> servers;
};

// Puts "orskel" in front as the program name, so {"-f", "a.cfg", "srv"} is passed with argc 4. The
// char pointers point into storage, which lives until Parse returns.
Parsed Parse(std::vector<std::string> words)
{
    std::vector<std::string> storage{"orskel"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& word : storage) argv.push_back(word.data());
    Parsed parsed;
    parsed.fOk = ParseArgs(static_cast<int>(argv.size()), argv.data(), &parsed.options);
    if (parsed.fOk) {
        // The names are copied while storage is still alive, so later checks of servers hold no
        // pointers into it.
        for (DWORD i = 0; i < parsed.options.cServers; ++i) parsed.servers.emplace_back(parsed.options.rgpszServers[i]);
    }
    return parsed;
}

TEST(ParseArgs, DelaysAreSecondsWithADefaultAndAFloor)
{
    struct Case {
        std::vector<std::string> delay;
        DWORD dwExpected;
    };
    // The value is seconds times 1000. Zero, "-0" and text that is not a number give the default
    // of 300000, and 1 to 15 are raised to the floor of 15000. Leading spaces, a plus sign and a
    // trailing letter are accepted. 4294967 times 1000 is 4294967000, which still fits in 32 bits,
    // while 4294968 is refused below. When -t is given twice, the later value wins.
    const Case cases[] = {
        {{}, 300000},
        {{"-t", "0"}, 300000},
        {{"-t", "soon"}, 300000},
        {{"-t", "1"}, 15000},
        {{"-t", "15"}, 15000},
        {{"-t", "16"}, 16000},
        {{"-T", "  +30s"}, 30000},
        {{"/t", "60"}, 60000},
        {{"-time", "-0"}, 300000},
        {{"-t", "4294967"}, 4294967000u},
        {{"-t", "20", "-t", "40"}, 40000},
    };
    for (const auto& c : cases) {
        // Each delay sits between a valid file option and a server list, so the delay is the only
        // thing that changes between cases.
        std::vector<std::string> words{"-f", "a.cfg"};
        words.insert(words.end(), c.delay.begin(), c.delay.end());
        words.push_back("server1");
        auto parsed = Parse(words);
        ASSERT_TRUE(parsed.fOk) << testing::PrintToString(c.delay);
        EXPECT_EQ(parsed.options.dwDelay, c.dwExpected) << testing::PrintToString(c.delay);
    }
}

TEST(ParseArgs, TheFileOptionTakesAnySpellingThatStartsWithF)
{
    // Only the first letter after the minus sign or slash is checked, in either case.
    for (std::string option : {"-f", "-F", "/f", "/F", "-file", "-fxyz"}) {
        auto parsed = Parse({option, "watch.cfg", "srv"});
        ASSERT_TRUE(parsed.fOk) << option;
        EXPECT_STREQ(parsed.options.szConfigFile, "watch.cfg") << option;
    }
    // A second -f after the server list still replaces the first file.
    auto later = Parse({"-f", "first.cfg", "srv", "-f", "second.cfg"});
    ASSERT_TRUE(later.fOk);
    EXPECT_STREQ(later.options.szConfigFile, "second.cfg");
}

TEST(ParseArgs, ServerListsAreSplitAtCommasAndTheLastOneCounts)
{
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> servers;
    };
    // Empty items between commas are dropped, a later bare word replaces the whole earlier list,
    // and the list may come before the options. Sixteen names are accepted; the seventeenth is
    // refused in the next test.
    const Case cases[] = {
        {{"-f", "a.cfg", "srv1,srv2,,srv3,"}, {"srv1", "srv2", "srv3"}},
        {{"-f", "a.cfg", "old1,old2", "new1"}, {"new1"}},
        {{"srvA", "-f", "a.cfg"}, {"srvA"}},
        {{"-f", "a.cfg", ",,,"}, {}},
        {{"-f", "a.cfg", "\\\\srv1"}, {"\\\\srv1"}},
        {{"-f", "a.cfg", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p"},
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}},
    };
    for (const auto& c : cases) {
        auto parsed = Parse(c.words);
        ASSERT_TRUE(parsed.fOk) << testing::PrintToString(c.words);
        EXPECT_EQ(parsed.servers, c.servers) << testing::PrintToString(c.words);
    }
}

TEST(ParseArgs, BadLinesAreRefused)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-f", "a.cfg"},                   // no server list
        {"srv1"},                          // no file
        {"-f", "a.cfg", "srv", "-t"},      // delay without a value
        {"srv", "-f"},                     // file without a value
        {"-f", "a.cfg", "-x", "1", "srv"}, // an option letter other than f or t
        {"-f", "a.cfg", "-", "srv"},       // a lone minus sign
        {"-f", "a.cfg", "/", "srv"},       // a lone slash
        {"-f", "a.cfg", "-t", "-1", "srv"},        // a negative delay would wrap to weeks
        {"-f", "a.cfg", "-t", "4294968", "srv"},   // milliseconds beyond 32 bits
        {"-f", "a.cfg", "-t", "99999999999999999999999", "srv"},
        {"-f", "a.cfg", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q"},  // 17 servers
        {"-f", std::string(260, 'x'), "srv"},                  // a path that does not fit
    };
    for (const auto& words : cases) EXPECT_FALSE(Parse(words).fOk) << testing::PrintToString(words);
    // A path of 259 characters is accepted and one of 260 is refused, which marks the limit.
    EXPECT_TRUE(Parse({"-f", std::string(259, 'x'), "srv"}).fOk);
}

TEST(PrintUsage, WritesTheThreeLinesToStandardError)
{
    testing::internal::CaptureStderr();
    PrintUsage();
    // Each of the three lines ends in CR LF.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ORSKEL.EXE\tEvent log monitoring utility.\r\n"
              "Usage: orskel -f <config file> [-t <delay in seconds>] server-list\r\n"
              "Example: orskel -f test1.cfg -t 30 server1,server2,server4\r\n");
}

}  // namespace

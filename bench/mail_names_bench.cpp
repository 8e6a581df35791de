// What mail to many names costs: one MAPISendMail to N of the 20,000 mailboxes of a
// machine, each name resolved and the mail delivered to every Inbox. Each name is found
// by a search of the address book read once, so that twice the names should cost about
// twice the time, and 20,000 names well under 2 s.
// Run: build/release/bench/mail_names_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "simhost/library.h"
#include "simhost/simple_mapi.h"
#include "named_mail.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMailboxes = 20000;
constexpr int kPerContainer = 100;

// A machine of kMailboxes mail users "User 1" to "User 20000", made by the tool once for
// every run of the benchmark.
class MailboxMachine {
public:
    MailboxMachine() : directory_(fs::temp_directory_path() / "mail-names-bench")
    {
        fs::remove_all(directory_);
        run({"init", "--computer", "SRV1"});
        auto file = directory_ / "org.json";
        {
            std::ofstream out(file);
            out << R"({"organisation": "Org", "site": "Site", "servers": ["SRV1"], "containers": [)";
            for (int first = 1; first <= kMailboxes; first += kPerContainer) {
                out << (first == 1 ? "" : ",") << R"({"name": "Group )" << first / kPerContainer << R"(", "recipients": [)";
                for (int user = first; user < first + kPerContainer && user <= kMailboxes; ++user)
                    out << (user == first ? "" : ",") << R"({"display_name": "User )" << user << R"(", "alias": "User)"
                        << user << R"(", "type": "mailuser"})";
                out << "]}";
            }
            out << "]}";
        }
        run({"org", "load", file.string()});
        setenv("SIMHOST_DIR", directory_.c_str(), 1);
    }
    ~MailboxMachine() { fs::remove_all(directory_); }
    MailboxMachine(const MailboxMachine&) = delete;
    MailboxMachine& operator=(const MailboxMachine&) = delete;

private:
    void run(const std::vector<std::string>& arguments)
    {
        auto result = simhost::testing::run_tool(directory_, arguments);
        if (result.exit_code != 0) throw std::runtime_error("simhost " + arguments[0] + ": " + result.err);
    }

    fs::path directory_;
};

void BM_ResolveAndSend(benchmark::State& state)
{
    static MailboxMachine machine;
    HMODULE library = LoadLibraryA("MAPI32.DLL");
    auto logon = reinterpret_cast<LPMAPILOGON>(GetProcAddress(library, "MAPILogon"));
    auto send = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(library, "MAPISendMail"));
    auto logoff = reinterpret_cast<LPMAPILOGOFF>(GetProcAddress(library, "MAPILogoff"));
    LHANDLE session = 0;
    if (logon(0, nullptr, nullptr, 0, 0, &session) != SUCCESS_SUCCESS) state.SkipWithError("no logon");

    std::vector<std::string> names;
    for (int64_t user = 1; user <= state.range(0); ++user) names.push_back("user " + std::to_string(user));
    simhost::testing::NamedMail mail(std::move(names));
    for (auto _ : state) {
        if (send(session, 0, mail.message(), 0, 0) != SUCCESS_SUCCESS) state.SkipWithError("the mail was not sent");
    }
    logoff(session, 0, 0, 0);
    FreeLibrary(library);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ResolveAndSend)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();

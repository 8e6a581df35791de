// Every line Orskel writes on standard error ends the same way, with the CR LF that ends
// the system's message texts: the usage text, failure reports with and without a system
// text, and the reports of Simple MAPI's results.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "print_error.h"
#include "scan_options.h"
#include "simhost/kernel.h"
#include "simhost/simple_mapi.h"

namespace {

TEST(StandardErrorLines, AllEndWithCrLf)
{
    const struct {
        const char* what;
        std::function<void()> write;
        std::size_t lines;
        std::string expected;  // when the whole text is not shown elsewhere
    } cases[] = {
        {"usage", [] { PrintUsage(); }, 3, ""},
        {"a system text",
         [] {
             SetLastError(RPC_S_SERVER_UNAVAILABLE);
             PrintError("opening the event log for server SRV1");
         },
         1, ""},
        {"no system text",
         [] {
             SetLastError(99999);
             PrintError("stopping service Store on server SRV1");
         },
         1, "Error stopping service Store on server SRV1. System error 99999.\r\n"},
        {"a Simple MAPI result",
         [] { PrintMapiError("starting MAPI session", MAPI_E_LOGIN_FAILURE); },
         1, ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        c.write();
        std::string written = testing::internal::GetCapturedStderr();
        if (!c.expected.empty()) {
            EXPECT_EQ(written, c.expected) << c.what;
        }
        ASSERT_FALSE(written.empty()) << c.what;
        std::size_t lines = 0;
        for (std::size_t at = written.find('\n'); at != std::string::npos; at = written.find('\n', at + 1)) {
            EXPECT_TRUE(at > 0 && written[at - 1] == '\r') << c.what << ": " << written;
            ++lines;
        }
        EXPECT_TRUE(written.ends_with("\r\n")) << c.what << ": " << written;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include <FL/Fl.H>
#include <FL/x.H>

#include "display/display.h"
#include "drawing_person.h"
#include "private_display.h"

namespace {

using simhost::display::FormsHost;
using simhost::display::forms_host;

// Sets or clears a variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FormsHost, AnOperatorScriptWinsOverADisplay)
{
    ScopedVariable script("SIMHOST_OPERATOR", "/tmp/steps.txt");
    ScopedVariable display("DISPLAY", ":99");
    EXPECT_EQ(forms_host(), FormsHost::Operator);
}

TEST(FormsHost, WithNeitherTheErrorNamesBothSettings)
{
    ScopedVariable script("SIMHOST_OPERATOR", "");
    ScopedVariable display("DISPLAY", nullptr);
    try {
        forms_host();
        FAIL() << "a host was chosen without a script or a display";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("SIMHOST_OPERATOR"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("DISPLAY"), std::string::npos);
    }
}

TEST(PrivateDisplay, StartsAServerThatToolsReachAndStopsIt)
{
    pid_t server = 0;
    {
        simhost::testing::PrivateDisplay display;
        auto info = display.run({"xdpyinfo"});
        EXPECT_EQ(info.exit_code, 0) << info.err;
        EXPECT_NE(info.out.find("1024x768"), std::string::npos);
        server = display.server_pid();
    }
    EXPECT_NE(kill(server, 0), 0) << "the server outlived its test";
}

// A dialog's placement asks the toolkit for the screen's size before anything asked whether
// the process draws, and the toolkit opens the display itself: the process keeps drawing on
// that connection, where the dialog's events arrive.
TEST(DrawnDisplay, TheConnectionTheToolkitOpenedItselfIsTheOneKept)
{
    simhost::testing::DrawingOnPrivateDisplay drawing;
    Fl::w();
    Display* toolkits = fl_display;
    ASSERT_NE(toolkits, nullptr);
    EXPECT_TRUE(simhost::display::drawing());
    EXPECT_EQ(fl_display, toolkits) << "a second connection took the toolkit's loop off the first";
}

}  // namespace

// Form timers on the manual clock: 50 ms ticks, no backlog, hidden windows tick, and the
// ticks due before an action run first.
#include <gtest/gtest.h>

#include <chrono>

#include "forms_fixture.h"

namespace {

using namespace simhost::forms;
using forms_test::FormsTest;
using forms_test::TwoPageProgram;

TEST_F(FormsTest, ATimerTicksOncePerIntervalWithoutBacklog)
{
    TwoPageProgram program;
    start(program.forms(), program.name);

    wait(49);
    EXPECT_EQ(program.ticks, 0);
    wait(1);
    EXPECT_EQ(program.ticks, 1);
    wait(120);  // at 100 and 150
    EXPECT_EQ(program.ticks, 3);

    // A second without anyone letting events run: one tick, not twenty.
    simhost::clock::advance(std::chrono::seconds(1));
    DoEvents();
    EXPECT_EQ(program.ticks, 4);
    DoEvents();
    EXPECT_EQ(program.ticks, 4);
}

TEST_F(FormsTest, AHiddenWindowKeepsTickingUntilItIsUnloaded)
{
    TwoPageProgram program;
    start(program.forms(), program.name);
    type("frmName.txtName", "Ann");
    wait(50);
    click("frmName.cmdNext");
    ASSERT_FALSE(program.name.Visible());

    wait(100);
    EXPECT_EQ(program.ticks, 3);
    program.name.Unload();
    wait(100);
    EXPECT_EQ(program.ticks, 3);
}

TEST_F(FormsTest, TheTicksDueBeforeAnActionRunFirst)
{
    TwoPageProgram program;
    start(program.forms(), program.name);
    wait(50);
    ASSERT_FALSE(program.name.cmdNext.Enabled());  // the name is empty
    type("frmName.txtName", "Ann");
    EXPECT_THROW(click("frmName.cmdNext"), std::invalid_argument);  // no tick yet

    simhost::clock::advance(std::chrono::milliseconds(50));
    click("frmName.cmdNext");  // the tick enables it first
    EXPECT_TRUE(program.done.Visible());
}

TEST_F(FormsTest, ATickThatEndsTheProgramStopsTheTicks)
{
    TwoPageProgram program;
    program.name.Timer1.Tick = [&] {
        if (++program.ticks == 2) EndProgram();
    };
    start(program.forms(), program.name);
    wait(500);
    EXPECT_TRUE(ended());
    EXPECT_EQ(program.ticks, 2);
}

}  // namespace

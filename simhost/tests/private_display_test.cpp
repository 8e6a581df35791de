// The private display's tools: pointer moves that wait only when the pointer has somewhere
// to go, and screenshots that cannot hold up the display.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <string>
#include <vector>

#include "drawing_person.h"
#include "pointer_moves.h"
#include "screenshots.h"

namespace {

using simhost::testing::ScreenPoint;

// One row of the table: `words` is the xdotool command line given, `sent` is what moves_that_wait
// must turn it into, and `pointer` is where the pointer starts, with std::nullopt standing for a
// place not known.
struct MoveCase {
    const char* what;
    std::vector<std::string> words;
    std::vector<std::string> sent;
    std::optional<ScreenPoint> pointer = ScreenPoint{100, 100};
};

TEST(PointerMoves, AMoveWaitsOnlyWhenThePointerHasSomewhereToGo)
{
    // The pointer is at (100, 100) unless a case says otherwise; the window "42" has its
    // corner at (40, 60).
    const auto origin = [](const std::string& window) -> std::optional<ScreenPoint> {
        // Only window "42" has a known corner. Any other id gives std::nullopt, so a --window move
        // into it keeps its --sync, as the case of window 7 checks.
        if (window == "42") return ScreenPoint{40, 60};
        return std::nullopt;
    };
    // A move inside a window is the window's corner plus its coordinates. In window 42, (60, 40)
    // lands at (40+60, 60+40) = (100, 100), the pointer's place, so --sync is dropped. "--window
    // 42 --sync 100 100" lands at (140, 160) and keeps it. After a kept move, the pointer counts
    // as being at its target, so a second move to (200, 100) loses --sync. After
    // mousemove_relative, or with --polar, --sync stays.
    const std::vector<MoveCase> cases = {
        {"to where the pointer is", {"xdotool", "mousemove", "--sync", "100", "100", "click", "1"},
         {"xdotool", "mousemove", "100", "100", "click", "1"}},
        {"elsewhere", {"xdotool", "mousemove", "--sync", "100", "101"}, {"xdotool", "mousemove", "--sync", "100", "101"}},
        {"in a window, to where the pointer is", {"xdotool", "mousemove", "--sync", "--window", "42", "60", "40"},
         {"xdotool", "mousemove", "--window", "42", "60", "40"}},
        {"in a window, elsewhere", {"xdotool", "mousemove", "--window", "42", "--sync", "100", "100"},
         {"xdotool", "mousemove", "--window", "42", "--sync", "100", "100"}},
        {"in a window not known", {"xdotool", "mousemove", "--sync", "--window", "7", "60", "40"},
         {"xdotool", "mousemove", "--sync", "--window", "7", "60", "40"}},
        {"a drag away and back: each move goes somewhere",
         {"xdotool", "mousemove", "--sync", "200", "100", "mousedown", "1", "mousemove", "--sync", "100", "100", "mouseup", "1"},
         {"xdotool", "mousemove", "--sync", "200", "100", "mousedown", "1", "mousemove", "--sync", "100", "100", "mouseup", "1"}},
        {"a second move to where the first one went",
         {"xdotool", "mousemove", "--sync", "200", "100", "click", "1", "mousemove", "--sync", "200", "100", "click", "1"},
         {"xdotool", "mousemove", "--sync", "200", "100", "click", "1", "mousemove", "200", "100", "click", "1"}},
        {"after a relative move the place is not known",
         {"xdotool", "mousemove_relative", "0", "0", "mousemove", "--sync", "100", "100"},
         {"xdotool", "mousemove_relative", "0", "0", "mousemove", "--sync", "100", "100"}},
        {"polar", {"xdotool", "mousemove", "--polar", "--sync", "100", "100"},
         {"xdotool", "mousemove", "--polar", "--sync", "100", "100"}},
        {"from a place not known, then to where the first move went",
         {"xdotool", "mousemove", "--sync", "100", "100", "mousemove", "--sync", "100", "100"},
         {"xdotool", "mousemove", "--sync", "100", "100", "mousemove", "100", "100"}, std::nullopt},
    };
    // `what` names the failing case in the message, since every case runs inside this one test.
    for (const auto& move : cases)
        EXPECT_EQ(simhost::testing::moves_that_wait(move.words, move.pointer, origin), move.sent) << move.what;
}

// A window of this process on the display, shown, and its id there.
class ShownWindow {
public:
    // The window is left without children and shown, and one Fl::check lets FLTK pass it to the
    // display. Only then is its id looked up, by a title pattern anchored at both ends, so "Next"
    // cannot match a longer title.
    explicit ShownWindow(const simhost::testing::PrivateDisplay& display, const char* title) : window_(200, 150, title)
    {
        window_.end();
        window_.show();
        Fl::check();
        id_ = display.wait_for_window(std::string("^") + title + "$");
    }
    const std::string& id() const { return id_; }
    // Fl::check sends the unmapping to the display at once, before the caller starts polling for
    // the window's going.
    void hide()
    {
        window_.hide();
        Fl::check();
    }

private:
    Fl_Window window_;
    std::string id_;
};

// A screenshot of a window that went a moment before fails, and the display goes on: the
// tools that answer on it answer, and a window shown next is drawn.
TEST(PrivateDisplay, AScreenshotOfAWindowThatHasGoneFailsAndHoldsNothing)
{
    simhost::testing::DrawingOnPrivateDisplay drawing;
    const auto& display = drawing.display();
    ShownWindow gone(display, "Gone");
    gone.hide();
    // The lambda answers "gone" once xwininfo fails for the id and an empty string while the
    // window still exists, within kShowLimit. Only after that is the capture below aimed at a
    // window that surely no longer exists.
    display.poll(
        "the going of the window", [&]() -> std::string {
            return display.run({"xwininfo", "-id", gone.id()}).exit_code != 0 ? "gone" : "";
        },
        simhost::testing::kShowLimit);
    auto taken = display.run({"import", "-window", gone.id(), simhost::testing::screenshot_path("gone").string()});
    // The capture must end with an error naming "no window" instead of waiting. xdpyinfo then
    // succeeding shows the display still answers after the failure.
    EXPECT_NE(taken.exit_code, 0);
    EXPECT_NE(taken.err.find("no window"), std::string::npos) << taken.err;
    EXPECT_EQ(display.run({"xdpyinfo"}).exit_code, 0);
    // A window shown after the failed capture must still be found and captured at its full 200x150
    // size, which identify's "%wx%h" reports.
    ShownWindow next(display, "Next");
    const auto file = simhost::testing::screenshot_path("private-display-next");
    display.screenshot(file, next.id());
    EXPECT_EQ(display.run({"identify", "-format", "%wx%h", file.string()}).out, "200x150");
}

}  // namespace

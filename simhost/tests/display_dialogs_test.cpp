// Message boxes and the file-open dialog drawn on a private display and answered by a
// person's clicks and keys (xdotool, from a second thread) while the test's thread waits
// in the dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialog_places.h"
#include "drawing_person.h"
#include "screenshots.h"
#include "simhost/forms.h"
#include "simhost/message_box.h"
#include "temp_machine.h"

namespace {

using simhost::testing::DrawingOnPrivateDisplay;
using simhost::testing::Person;
using simhost::testing::PrivateDisplay;

// Keys go to the window with the input focus; there is no window manager to give it.
void press(const PrivateDisplay& display, const std::string& window, const std::string& key)
{
    display.xdotool({"windowfocus", "--sync", window});
    display.xdotool({"key", key});
}

void click_at(const PrivateDisplay& display, const std::string& window, int x, int y, int clicks = 1)
{
    // One connection, and the pointer really there before the button goes down.
    display.xdotool({"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y), "click",
                     "--repeat", std::to_string(clicks), "--delay", "80", "1"});
}

void click_box_button(const PrivateDisplay& display, const std::string& window, int index, int count)
{
    auto button = simhost::testing::message_box_button(simhost::testing::window_size(display, window), index, count);
    click_at(display, window, button.x, button.y);
}

struct BoxCase {
    const char* what;
    UINT type;
    int clickedButton;  // -1: a key instead
    const char* key;
    int expected;
};

TEST(DrawnMessageBox, AnswersWithTheButtonThePersonChooses)
{
    DrawingOnPrivateDisplay drawing;
    const auto& display = drawing.display();
    const std::vector<BoxCase> cases = {
        {"a click on a button that is not the default", MB_YESNO | MB_ICONQUESTION, 1, nullptr, IDNO},
        {"Enter presses the default button", MB_YESNOCANCEL | MB_DEFBUTTON2, -1, "Return", IDNO},
        {"Escape cancels", MB_YESNOCANCEL | MB_ICONEXCLAMATION, -1, "Escape", IDCANCEL},
        {"Escape on a lone OK gives OK", MB_OK | MB_ICONHAND, -1, "Escape", IDOK},
        {"Enter on the third default", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONASTERISK, -1, "Return", IDIGNORE},
    };
    for (const auto& box : cases) {
        SCOPED_TRACE(box.what);
        const std::string caption = std::string("Box: ") + box.what;
        const bool first = &box == &cases.front();
        Person person(display, "^" + caption + "$", [&](const std::string& window) {
            if (first) {
                EXPECT_GT(simhost::testing::screenshot_colours(display, window, "message-box-yes-no", 4), 4);
                EXPECT_EQ(simhost::testing::window_title(display, window), caption);
            }
            if (box.clickedButton >= 0) click_box_button(display, window, box.clickedButton, 2);
            else press(display, window, box.key);
        });
        // Blanks in the text are kept, and '@' and '&' are shown as they are.
        int answer = MessageBoxA(nullptr, "Save the  changes to\nnotes@home & work?", caption.c_str(), box.type);
        person.finish();
        EXPECT_EQ(answer, box.expected);
    }
    auto shown = simhost::message_boxes::shown();
    ASSERT_EQ(shown.size(), cases.size());
    EXPECT_EQ(shown[0].answer, IDNO);
    simhost::message_boxes::clear();
}

TEST(DrawnMessageBox, AScriptedAnswerStillAnswersWithoutDrawing)
{
    DrawingOnPrivateDisplay drawing;
    simhost::message_boxes::script_answers({IDRETRY});
    EXPECT_EQ(MessageBoxA(nullptr, "Try again?", "Scripted", MB_RETRYCANCEL), IDRETRY);
    auto found = drawing.display().run({"xdotool", "search", "--name", "^Scripted$"});
    EXPECT_TRUE(found.out.empty()) << "a scripted box was drawn";
    simhost::message_boxes::clear();
}

class DrawnFileDialog : public testing::Test {
protected:
    void SetUp() override
    {
        auto data = machine_.directory() / "drive_c" / "Data";
        std::filesystem::create_directories(data / "Sub");
        for (const char* name : {"a.txt", "b.csv", "Sub/c.csv"}) std::ofstream(data / name) << "x\n";
        dialog_.Filter = "Text Files (*.csv)|*.csv|All Files (*.*)|*.*";
        dialog_.DialogTitle = "Select Input File";
        dialog_.InitDir = "C:\\data\\";
        dialog_.FileName = "before";
    }

    void click_line(const std::string& window, int line, int clicks)
    {
        auto place = simhost::testing::file_open_line(line);
        click_at(display(), window, place.x, place.y, clicks);
    }
    const PrivateDisplay& display() { return drawing_.display(); }

    simhost::testing::TempMachine machine_;
    DrawingOnPrivateDisplay drawing_;
    Form form_{"frm2", 6000, 4000};
    CommonDialog dialog_{form_, "dlgcommon"};
};

TEST_F(DrawnFileDialog, PicksAFileOfTheFilterAndReturnsItsPlatformPath)
{
    Person person(display(), "^Select Input File$", [&](const std::string& window) {
        EXPECT_GT(simhost::testing::screenshot_colours(display(), window, "file-open-dialog", 4), 4);
        // Line 3 is b.csv: a.txt is filtered out.
        click_line(window, 3, 2);
    });
    dialog_.ShowOpen();
    person.finish();
    EXPECT_EQ(dialog_.FileName, "C:\\Data\\b.csv");
}

TEST_F(DrawnFileDialog, TypedPatternsFoldersAndNamesAndCancel)
{
    auto type_line = [&](const std::string& window, const std::string& text) {
        display().xdotool({"windowfocus", "--sync", window});
        display().xdotool({"type", text});
        display().xdotool({"key", "Return"});
    };
    struct Step {
        const char* what;
        std::function<void(const std::string& window)> actions;
        const char* expected;
        std::string initDir = "C:\\data\\";
    };
    const std::vector<Step> steps = {
        {"a typed wildcard lets every file through",
         [&](const std::string& window) {
             type_line(window, "*.*");
             click_line(window, 3, 2);
         },
         "C:\\Data\\a.txt"},
        {"a folder opened by a double click, then a file in it",
         [&](const std::string& window) {
             click_line(window, 2, 2);
             click_line(window, 2, 2);
         },
         "C:\\Data\\Sub\\c.csv"},
        {"a typed folder, then a typed name that does not exist yet",
         [&](const std::string& window) {
             type_line(window, "Sub");
             type_line(window, "new.csv");
         },
         "C:\\Data\\Sub\\new.csv"},
        {"Escape cancels and keeps the name", [&](const std::string& window) { press(display(), window, "Escape"); },
         ""},
        {"a folder asked for off the drives starts at the first drive's root",
         [&](const std::string& window) { type_line(window, "Data\\b.csv"); }, "C:\\Data\\b.csv",
         machine_.directory().string()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        dialog_.FileName = "";
        dialog_.InitDir = step.initDir;
        Person person(display(), "^Select Input File$", step.actions);
        dialog_.ShowOpen();
        person.finish();
        EXPECT_EQ(dialog_.FileName, step.expected);
    }
}

}  // namespace

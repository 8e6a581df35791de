// Message boxes and the file-open dialog drawn on a private display and answered by a
// person's clicks and keys (xdotool, from a second thread) while the test's thread waits
// in the dialog.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "dialog_places.h"
#include "display/mail_recipients_window.h"
#include "display/ready_list.h"
#include "drawing_person.h"
#include "screenshots.h"
#include "simhost/forms.h"
#include "simhost/message_box.h"
#include "temp_machine.h"
#include "text_fit.h"
#include "window_manager.h"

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

// The wizard's and Setup's boxes, the file-open dialog and the mail dialog: every text fits
// where it is drawn, the title included.
TEST(DrawnDialogs, EveryTextFitsWhereItIsDrawn)
{
    DrawingOnPrivateDisplay drawing;
    const auto& display = drawing.display();
    simhost::testing::TempMachine machine;
    const char* wizardTitle = "Microsoft Exchange Dorvan Utility";
    struct Shown {
        std::string what;
        std::function<void()> open;
    };
    auto box = [&](const char* text, UINT type, const char* title) {
        return Shown{text, [=] { MessageBoxA(nullptr, text, title, type); }};
    };
    Form form{"frm2", 6000, 4000};
    CommonDialog dialog{form, "dlgcommon"};
    dialog.Filter = "Text Files (*.csv)|*.csv|All Files (*.*)|*.*";
    dialog.DialogTitle = "Select Input File";
    const std::vector<Shown> shown = {
        box("     Invalid file name.", MB_OK | MB_ICONEXCLAMATION, wizardTitle),
        box("      Process Completed Successfully!", MB_OK, wizardTitle),
        box("Do you want to send another file ?", MB_YESNO | MB_ICONQUESTION, wizardTitle),
        box("Sending attachment canceled.", MB_OK | MB_ICONASTERISK, wizardTitle),
        box("Unable to locate DAPI.DLL.", MB_OK | MB_ICONHAND, "Setup Failed"),
        {"the file-open dialog", [&] { dialog.ShowOpen(); }},
        {"the mail dialog",
         [] {
             simhost::display::choose_mail_recipients(
                 {"DORVAN Utility", {"dorvan.csv (1234 bytes)"}, {"Alice Archer", "Help Desk"}});
         }},
    };
    for (const auto& each : shown) {
        SCOPED_TRACE(each.what);
        simhost::testing::NextDialogTexts texts;
        // Enter answers a box (a Yes/No box has no Escape); Escape cancels a dialog.
        Person person(display, ".", [&](const std::string& window) {
            const bool isBox = each.what.find("dialog") == std::string::npos;
            press(display, window, isBox ? "Return" : "Escape");
        });
        each.open();
        person.finish();
        EXPECT_TRUE(texts.measured());
        EXPECT_EQ(texts.overruns(), std::vector<std::string>{});
    }
    simhost::message_boxes::clear();
}

class DrawnMailDialog : public testing::Test {
protected:
    std::optional<std::vector<std::string>> Choose(std::vector<std::string> names,
                                                   std::function<void(const std::string&)> actions)
    {
        Person person(display(), "^Send Mail$", std::move(actions));
        auto chosen = simhost::display::choose_mail_recipients({"DORVAN Utility", {"dorvan.csv (12 bytes)"}, names});
        person.finish();
        return chosen;
    }
    void ClickName(const std::string& window, int line, const std::string& modifier = "")
    {
        auto place = simhost::testing::mail_name_line(line);
        std::vector<std::string> words{"mousemove", "--sync", "--window", window, std::to_string(place.x),
                                       std::to_string(place.y)};
        if (!modifier.empty()) words.insert(words.end(), {"keydown", modifier});
        words.insert(words.end(), {"click", "1"});
        if (!modifier.empty()) words.insert(words.end(), {"keyup", modifier});
        display().xdotool(words);
    }
    // Enter on the dialog brings a box that says why the mail does not go; its OK closes it
    // and the dialog stays.
    void ExpectTheBoxWhySendDoesNothing(const std::string& dialog, const std::string& screenshot)
    {
        press(display(), dialog, "Return");
        std::string box = BoxOver(dialog, true);
        ASSERT_NE(box, "") << "Send with nobody to send to showed no box";
        EXPECT_GT(simhost::testing::screenshot_colours(display(), box, screenshot), 4);
        press(display(), box, "Return");
        EXPECT_TRUE(display().run({"xdotool", "search", "--onlyvisible", "--name", "^Send Mail$"}).out.find(dialog) !=
                    std::string::npos)
            << "the dialog went with the box";
    }
    // The box over the dialog once it is shown (`shown`), or once it has gone; "" when that
    // does not come in time.
    std::string BoxOver(const std::string& dialog, bool shown)
    {
        return display().poll("the box over the mail dialog", [&]() -> std::string {
            auto found = display().run({"xdotool", "search", "--onlyvisible", "--name", "^Send Mail$"}).out;
            std::istringstream ids(found);
            for (std::string id; std::getline(ids, id);) {
                if (id != dialog) return shown ? id : "";
            }
            return shown ? "" : "gone";
        }, simhost::testing::kShowLimit);
    }
    const PrivateDisplay& display() { return drawing_.display(); }

    DrawingOnPrivateDisplay drawing_;
};

TEST_F(DrawnMailDialog, EnterSendsToTheNamesChosen)
{
    auto chosen = Choose({"Alice Archer", "Bob Baker", "Help Desk"}, [&](const std::string& window) {
        ClickName(window, 1);
        ClickName(window, 3, "ctrl");
        press(display(), window, "Return");
    });
    EXPECT_EQ(chosen, (std::vector<std::string>{"Alice Archer", "Help Desk"}));
}

TEST_F(DrawnMailDialog, SendWithNoNameChosenSaysSoAndTheDialogStays)
{
    auto chosen = Choose({"Alice Archer", "Bob Baker"}, [&](const std::string& window) {
        ExpectTheBoxWhySendDoesNothing(window, "mail-dialog-no-name-box");
        ClickName(window, 2);
        auto send = simhost::testing::mail_send_button();
        click_at(display(), window, send.x, send.y);
    });
    EXPECT_EQ(chosen, (std::vector<std::string>{"Bob Baker"}));
}

TEST_F(DrawnMailDialog, AnEmptyAddressBookSaysThereIsNobodyToSendTo)
{
    auto chosen = Choose({}, [&](const std::string& window) {
        EXPECT_GT(simhost::testing::screenshot_colours(display(), window, "mail-dialog-empty"), 4);
        ExpectTheBoxWhySendDoesNothing(window, "mail-dialog-nobody-box");
        press(display(), window, "Escape");
    });
    EXPECT_EQ(chosen, std::nullopt);
}

// The keys of the mail dialog's list, as a person presses them from the moment the dialog
// shows, and again after the box that says no name was chosen. Enter then sends to the
// names chosen. Keys are sent to the dialog's window (and to the box's, which then has the
// keyboard as a window manager would give it) until the pointer goes away: from then on
// they go wherever the keyboard is, which is the dialog's, then the box's, then the list's
// again, though the pointer is on no window.
struct MailKeysCase {
    const char* what;
    std::vector<std::string> keys;
    std::vector<std::string> chosen;
};

void PrintTo(const MailKeysCase& keysCase, std::ostream* out)
{
    *out << keysCase.what;
}

class DrawnMailDialogKeys : public DrawnMailDialog, public testing::WithParamInterface<MailKeysCase> {};

// More names than the list shows at once, so that End and the page keys go out of sight.
std::vector<std::string> mail_key_names()
{
    std::vector<std::string> names{"Alice Archer", "Bob Baker", "Help Desk", "Hugo Hart"};
    for (int person = 10; person < 50; ++person) names.push_back("Person " + std::to_string(person));
    names.push_back("Zoe Zane");
    return names;
}

TEST_P(DrawnMailDialogKeys, ChooseTheNames)
{
    const MailKeysCase& keysCase = GetParam();
    auto chosen = Choose(mail_key_names(), [&](const std::string& window) {
        bool pointerAway = false;
        auto type = [&](const std::string& toWindow, const std::string& key) {
            if (pointerAway) display().xdotool({"key", key});
            else press(display(), toWindow, key);
        };
        for (const auto& key : keysCase.keys) {
            if (key == "pointer away") {
                display().xdotool({"mousemove", "0", "0"});
                pointerAway = true;
            } else if (key == "no name chosen") {
                // Enter with no name chosen: a box says so, and Enter on it closes it.
                type(window, "Return");
                std::string box = BoxOver(window, true);
                ASSERT_NE(box, "") << "Enter with no name chosen showed no box";
                type(box, "Return");
                ASSERT_NE(BoxOver(window, false), "") << "the box stayed";
            } else {
                type(window, key);
            }
        }
        simhost::testing::screenshot_colours(display(), window, std::string("mail-dialog-keys-") + keysCase.what);
        type(window, "Return");
    });
    EXPECT_EQ(chosen, std::optional(keysCase.chosen));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DrawnMailDialogKeys,
    testing::Values(
        MailKeysCase{"down", {"Down", "Down"}, {"Help Desk"}},
        MailKeysCase{"end-then-space", {"End", "space"}, {"Zoe Zane"}},
        MailKeysCase{"page-down-then-up", {"Page_Down", "Page_Down", "Page_Up", "Page_Up"}, {"Alice Archer"}},
        MailKeysCase{"shift-extends", {"Down", "shift+Down", "shift+Down"}, {"Bob Baker", "Help Desk", "Hugo Hart"}},
        MailKeysCase{"shift-end", {"End", "Up", "shift+End"}, {"Person 49", "Zoe Zane"}},
        MailKeysCase{"ctrl-moves-without-choosing",
                     {"Down", "ctrl+Down", "ctrl+Down", "ctrl+space"},
                     {"Bob Baker", "Hugo Hart"}},
        MailKeysCase{"ctrl-space-drops", {"Home", "shift+Down", "ctrl+space"}, {"Alice Archer"}},
        MailKeysCase{"letters", {"h", "h", "z"}, {"Zoe Zane"}},
        MailKeysCase{"letter-goes-round", {"z", "a"}, {"Alice Archer"}},
        MailKeysCase{"after-the-box", {"no name chosen", "pointer away", "Down", "h"}, {"Help Desk"}},
        MailKeysCase{"keyboard-alone", {"pointer away", "ctrl+Down", "no name chosen", "Down"}, {"Help Desk"}}),
    [](const testing::TestParamInfo<MailKeysCase>& info) {
        std::string name = info.param.what;
        std::erase(name, '-');
        return name;
    });

// A window manager reads a box's type and Motif hints when it is asked to map the box: they
// are set by then, and the box asks once (no second map that a click could fall into).
TEST(DrawnMessageBox, ItsHintsAreSetWhenTheWindowManagerIsAskedToMapIt)
{
    DrawingOnPrivateDisplay drawing;
    const auto& display = drawing.display();
    simhost::testing::MapRequests requests(display);
    Person person(display, "^Hinted box$", [&](const std::string& window) { press(display, window, "Return"); });
    EXPECT_EQ(MessageBoxA(nullptr, "Hinted?", "Hinted box", MB_YESNO), IDYES);
    person.finish();
    auto asked = requests.of("Hinted box");
    std::string windows;
    for (const auto& request : asked) windows += " " + std::to_string(request.window);
    ASSERT_EQ(asked.size(), 1u) << "the windows asked:" << windows;
    EXPECT_EQ(asked[0].window_type, "_NET_WM_WINDOW_TYPE_DIALOG");
    // Functions and decorations given; move only (a Yes/No box does not close); border,
    // title and menu.
    EXPECT_EQ(asked[0].motif_hints, (std::vector<long>{0x3, 0x4, 0x1a, 0, 0}));
    simhost::message_boxes::clear();
}

// Under a window manager a box is a dialog of a fixed size with no minimise or maximise
// button; its close answers it only where Escape would, and does nothing on a Yes/No box.
// (openbox reads the Motif hints only for moving, resizing and the decorations as a whole:
// it keeps the minimise button, drawn, and the close button of every window, whatever the
// window asks; the maximise button is drawn but does nothing.)
TEST(DrawnMessageBox, UnderAWindowManagerTheTitleBarOffersOnlyWhatTheBoxAllows)
{
    if (!simhost::testing::WindowManager::installed()) GTEST_SKIP() << "openbox is not installed";
    DrawingOnPrivateDisplay drawing;
    const auto& display = drawing.display();
    simhost::testing::WindowManager manager(display);
    struct Case {
        UINT type;
        bool closes;
        int expected;
    };
    for (const Case& box : {Case{MB_YESNO | MB_ICONQUESTION, false, IDNO}, Case{MB_OK, true, IDOK}}) {
        SCOPED_TRACE(box.closes ? "an OK box" : "a Yes/No box");
        Person person(display, "^Microsoft Exchange Dorvan Utility$", [&](const std::string& window) {
            display.xdotool({"windowactivate", "--sync", window});
            auto actions = display.poll(
                "the box's allowed actions",
                [&]() -> std::string {
                    auto listed = simhost::testing::allowed_actions(display, window);
                    return listed.find("_NET_WM_ACTION") != std::string::npos ? listed : "";
                },
                simhost::testing::kShowLimit);
            EXPECT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
            for (const char* never : {"_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"})
                EXPECT_EQ(actions.find(never), std::string::npos) << actions;
            auto type = display.run({"xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "_MOTIF_WM_HINTS"}).out;
            EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << type;
            // Motif hints: functions and decorations given; move (and close where it answers);
            // border, title and menu, without the minimise and maximise buttons.
            EXPECT_NE(type.find(box.closes ? "0x3, 0x24, 0x1a" : "0x3, 0x4, 0x1a"), std::string::npos) << type;
            if (!box.closes) display.screenshot(simhost::testing::screenshot_path("message-box-under-openbox"));
            // The window manager's close key: it closes an OK box with OK; on a Yes/No box it
            // does nothing, and No answers it.
            display.xdotool({"key", "alt+F4"});
            if (!box.closes) click_box_button(display, window, 1, 2);
        });
        EXPECT_EQ(MessageBoxA(nullptr, "Close me?", "Microsoft Exchange Dorvan Utility", box.type), box.expected);
        person.finish();
    }
    simhost::message_boxes::clear();
}

// The lines of a part of the window's screenshot that show something other than the
// colour of the part's corner (ImageMagick's trim). The window is shot again until the
// part shows something, as a dialog just shown may not have drawn its list yet.
struct InkBox {
    int top = 0;
    int bottom = 0;  // the last line with ink
};
InkBox ink_in(const PrivateDisplay& display, const std::string& window, const std::string& image, int x, int y,
              int width, int height)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        display.screenshot(image, window);
        auto found = display.run({"convert", image, "-crop",
                                  std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
                                      "+" + std::to_string(y),
                                  "+repage", "-trim", "-format", "%h %Y", "info:"});
        if (found.exit_code != 0) throw std::runtime_error("convert failed: " + found.err);
        // A part all of one colour trims to a single pixel placed at -1.
        int inkHeight = std::stoi(found.out), inkTop = std::stoi(found.out.substr(found.out.find(' ') + 1));
        if (inkTop >= 0 || std::chrono::steady_clock::now() > deadline) return {inkTop, inkTop + inkHeight - 1};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// How many pixels of the part differ between two images of the same window.
int pixels_changed(const PrivateDisplay& display, const std::string& before, const std::string& after, int x, int y,
                   int width, int height)
{
    std::string part = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                       std::to_string(y);
    auto counted = display.run({"compare", "-metric", "AE", "(", before, "-crop", part, "+repage", ")", "(", after,
                                "-crop", part, "+repage", ")", "null:"});
    // compare writes the count on standard error, and exits 1 when the parts differ.
    if (counted.exit_code > 1) throw std::runtime_error("compare failed: " + counted.err);
    return std::stoi(counted.err);
}

// The first row of the dialogs' lists shows its letters whole under the list's top edge,
// and the dotted outline of the focused row (in the mail dialog) goes around the text, not
// through it.
TEST(DrawnDialogs, AListsFirstRowShowsItsTextWholeAndTheFocusOutlineAroundIt)
{
    DrawingOnPrivateDisplay drawing;
    const auto& display = drawing.display();
    simhost::testing::TempMachine machine;
    std::filesystem::create_directories(machine.directory() / "drive_c" / "Data");
    Form form{"frm2", 6000, 4000};
    CommonDialog dialog{form, "dlgcommon"};
    dialog.DialogTitle = "Select Input File";
    dialog.InitDir = "C:\\Data\\";
    struct Case {
        const char* title;
        std::function<void()> open;
        simhost::testing::Place firstRow;  // the middle of the list's first row
        bool outlined;                     // a row of the list can have the focus's outline
    };
    const std::vector<Case> cases = {
        {"Select Input File", [&] { dialog.ShowOpen(); }, simhost::testing::file_open_line(1), false},
        {"Send Mail",
         [] {
             simhost::display::choose_mail_recipients(
                 {"DORVAN Utility", {"dorvan.csv (12 bytes)"}, {"Tarnwick", "Help Desk"}});
         },
         simhost::testing::mail_name_line(1), true},
    };
    constexpr int kRow = simhost::testing::kListLineHeight, kTextWidth = 120;
    for (const Case& shown : cases) {
        SCOPED_TRACE(shown.title);
        const std::string plain = simhost::testing::screenshot_path("dialog-list-row").string(),
                          outlined = simhost::testing::screenshot_path("dialog-list-row-outlined").string();
        // The row's text starts 3 pixels into the row, and the outline's side is its first pixel.
        const int rowTop = shown.firstRow.y - kRow / 2, textLeft = simhost::display::kMargin + 2 + 2;
        InkBox ink;
        int throughText = 0;
        Person person(display, "^" + std::string(shown.title) + "$", [&](const std::string& window) {
            // The mail dialog's list arrives with the focus on its first row: moved on, the row
            // shows its text alone.
            if (shown.outlined) press(display, window, "Down");
            ink = ink_in(display, window, plain, textLeft, rowTop, kTextWidth, kRow);
            if (shown.outlined) {
                // Chosen and dropped again, the row keeps the outline alone.
                click_at(display, window, shown.firstRow.x, shown.firstRow.y);
                display.xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
                display.screenshot(outlined, window);
                throughText = pixels_changed(display, plain, outlined, textLeft, rowTop + ink.top, kTextWidth,
                                             ink.bottom - ink.top + 1);
            }
            press(display, window, "Escape");
        });
        shown.open();
        person.finish();
        EXPECT_GE(ink.top, 1) << "the letters' tops are cut off at the list's edge";
        EXPECT_LE(ink.bottom, kRow - 2) << "the letters reach the next row";
        EXPECT_EQ(throughText, 0) << "the focus outline runs through the text";
    }
}

// However a dialog's list is scrolled, its top row is a whole row and the rows line up under
// it, so that at the end the last name is in the bottom row; a notch of the wheel scrolls
// three rows. A click on the top pixel line of the first row and one on the bottom pixel
// line of the last row shown choose names that many rows apart, the first of them the one
// the scroll brought to the top.
TEST(DrawnDialogs, AScrolledListShowsWholeRowsFromItsTopAndItsLastNameAtTheBottom)
{
    using simhost::testing::ListRows;
    DrawingOnPrivateDisplay drawing;
    const auto& display = drawing.display();
    simhost::testing::TempMachine machine;
    const auto folder = machine.directory() / "drive_c" / "Many";
    std::filesystem::create_directories(folder);
    std::vector<std::string> files{"[..]"};
    for (int file = 10; file < 56; ++file) {
        files.push_back("n" + std::to_string(file) + ".csv");
        std::ofstream(folder / files.back()) << "x\n";
    }
    Form form{"frm2", 6000, 4000};
    CommonDialog dialog{form, "dlgcommon"};
    dialog.Filter = "Text Files (*.csv)|*.csv|";
    dialog.DialogTitle = "Select Input File";

    using Scroll = std::function<void(const std::string& window, const ListRows& rows)>;
    struct ScrolledList {
        const char* what;
        ListRows rows;
        std::vector<std::string> names;
        // The names that clicks at the heights chose after the scroll, its screenshot named so.
        std::function<std::vector<std::string>(const Scroll&, const std::vector<int>& heights, const std::string& shot)>
            chosen;
    };
    auto screenshot = [&](const std::string& window, const std::string& shot) {
        if (!shot.empty()) display.screenshot(simhost::testing::screenshot_path(shot), window);
    };
    const ScrolledList mail{
        "the mail dialog", simhost::testing::mail_list_rows(), mail_key_names(),
        [&](const Scroll& scroll, const std::vector<int>& heights, const std::string& shot) {
            Person person(display, "^Send Mail$", [&](const std::string& window) {
                scroll(window, simhost::testing::mail_list_rows());
                screenshot(window, shot);
                click_at(display, window, 60, heights.front());
                for (std::size_t at = 1; at < heights.size(); ++at)
                    display.xdotool({"mousemove", "--sync", "--window", window, "60", std::to_string(heights[at]),
                                     "keydown", "ctrl", "click", "1", "keyup", "ctrl"});
                press(display, window, "Return");
            });
            auto chosen = simhost::display::choose_mail_recipients(
                {"DORVAN Utility", {"dorvan.csv (12 bytes)"}, mail_key_names()});
            EXPECT_NO_THROW(person.finish());
            return chosen.value_or(std::vector<std::string>{});
        }};
    const ScrolledList fileOpen{
        "the file-open dialog", simhost::testing::file_open_list_rows(), files,
        [&](const Scroll& scroll, const std::vector<int>& heights, const std::string& shot) {
            std::vector<std::string> chosen;
            for (int height : heights) {
                dialog.FileName = "";
                dialog.InitDir = "C:\\Many\\";
                Person person(display, "^Select Input File$", [&](const std::string& window) {
                    scroll(window, simhost::testing::file_open_list_rows());
                    if (height == heights.front()) screenshot(window, shot);
                    click_at(display, window, 60, height, 2);
                });
                dialog.ShowOpen();
                EXPECT_NO_THROW(person.finish());
                chosen.push_back(dialog.FileName.substr(dialog.FileName.rfind('\\') + 1));
            }
            return chosen;
        }};

    auto wheel = [&](const std::string& window, int x, int y, const char* button) {
        display.xdotool({"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y), "click",
                         button});
    };
    struct Case {
        const char* scroll;
        Scroll act;
        std::vector<const ScrolledList*> lists;
        int top;  // the row (from 1) then at the top, from the end when negative, 0 where the toolkit decides
    };
    const std::vector<Case> cases = {
        {"End", [&](const std::string& window, const ListRows&) { press(display, window, "End"); }, {&mail}, -1},
        {"Shift+End", [&](const std::string& window, const ListRows&) { press(display, window, "shift+End"); },
         {&mail}, -1},
        {"a notch of the wheel down over the rows",
         [&](const std::string& window, const ListRows& rows) { wheel(window, 60, rows.top + 20, "5"); },
         {&mail, &fileOpen}, 4},
        {"a click in the trough",
         [&](const std::string& window, const ListRows& rows) {
             display.xdotool({"mousemove", "--sync", "--window", window, std::to_string(rows.scrollBarX),
                              std::to_string(rows.trough_foot()), "click", "1"});
         },
         {&mail, &fileOpen}, 0},
        {"the trough down to the end",
         [&](const std::string& window, const ListRows& rows) {
             display.xdotool({"mousemove", "--sync", "--window", window, std::to_string(rows.scrollBarX),
                              std::to_string(rows.trough_foot()), "click", "--repeat", "5", "--delay", "150", "1"});
         },
         {&mail, &fileOpen}, -1},
        {"the thumb dragged to the foot, then a notch of the wheel up over the scroll bar",
         [&](const std::string& window, const ListRows& rows) {
             display.xdotool({"mousemove", "--sync", "--window", window, std::to_string(rows.scrollBarX),
                              std::to_string(rows.top + 16 + 4), "mousedown", "1", "mousemove", "--sync", "--window",
                              window, std::to_string(rows.scrollBarX), std::to_string(rows.top + rows.height - 1),
                              "mouseup", "1"});
             wheel(window, rows.scrollBarX, rows.top + 40, "4");
         },
         // The toolkit follows the pointer's moves during a drag only as it has the time to,
         // so on a busy machine the thumb may stop anywhere on its way: the rows still line
         // up, but where they stop is the toolkit's, and the file-open dialog, opened once
         // a click, could stop in another place each time.
         {&mail}, 0},
    };
    constexpr int kRow = simhost::testing::kListLineHeight;
    for (const Case& scrolled : cases) {
        for (const ScrolledList* list : scrolled.lists) {
            SCOPED_TRACE(std::string(scrolled.scroll) + " in " + list->what);
            const int shown = list->rows.rows_shown(), count = static_cast<int>(list->names.size());
            const std::string shot =
                scrolled.top == -1 ? std::string(list == &mail ? "mail-dialog" : "file-open") + "-list-end" : "";
            auto chosen = list->chosen(scrolled.act, {list->rows.top, list->rows.top + shown * kRow - 1}, shot);
            if (chosen.size() != 2u) {
                ADD_FAILURE() << "the clicks chose " << chosen.size() << " names, not the two under them";
                continue;
            }
            const int top = static_cast<int>(std::ranges::find(list->names, chosen[0]) - list->names.begin()) + 1;
            if (scrolled.top != 0) {
                EXPECT_EQ(top, scrolled.top > 0 ? scrolled.top : count - shown + 2 + scrolled.top);
            }
            const int bottom = top + shown - 1;
            EXPECT_EQ(chosen[1], bottom <= count ? list->names[bottom - 1] : "below the last name")
                << "the rows do not line up under the top row";
        }
    }
}

}  // namespace

// A list takes a click from the moment it is shown: the press of a person who clicks as the
// dialog appears can reach the list before its first drawing.
TEST(DrawnList, AClickBeforeTheFirstDrawingChoosesTheRow)
{
    DrawingOnPrivateDisplay drawing;
    Fl_Window window(200, 200, "Names");
    simhost::display::ReadyList<Fl_Multi_Browser> names(0, 0, 200, 200);
    window.end();
    for (const char* name : {"Alice Archer", "Bob Baker", "Help Desk"}) names.add(name);
    window.show();  // mapped, and not drawn until the toolkit's loop runs
    Fl::e_x = 20;
    Fl::e_y = 6;  // inside the list's border, on the first row
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = 0;
    names.handle(FL_PUSH);
    names.handle(FL_RELEASE);
    EXPECT_TRUE(names.selected(1));
    EXPECT_FALSE(names.selected(2));
}

// The quenlith program in its windows on a private X server, used as a person would: keys
// and clicks at the controls' drawn places, a screenshot of each page and dialog. Each page
// is a window of its own with the wizard's title; the test tells them apart by their size.
// The message boxes have the wizard's title too: a box is such a window that is not the page.
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "forms/form_screen.h"
#include "frm2.h"
#include "frm3.h"
#include "frm3_5.h"
#include "frm4.h"
#include "frm4a.h"
#include "frm5.h"
#include "frm5a.h"
#include "frm6.h"
#include "frmmain.h"
#include "mod_shared.h"
#include "dialog_places.h"
#include "drop_down_places.h"
#include "private_display.h"
#include "quenlith_machine.h"
#include "screenshots.h"
#include "close_by_title_bar.h"
#include "window_manager.h"
#include "wizard_forms.h"

namespace {

using namespace std::chrono_literals;
using simhost::testing::Place;
using simhost::testing::PrivateDisplay;
using simhost::testing::kShowLimit;

constexpr int kTwipsPerPixel = 15;
// A list view's rows: 18 pixels each (a small icon and a pixel above and below), inside
// its sunken border of 2 pixels.
constexpr int kListRowPixels = 18;
constexpr int kListBorderPixels = 2;
// The toolkit's scroll bar beside the rows: 16 pixels wide, an arrow button at each end.
constexpr int kScrollBarPixels = 16;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class QuenlithWindows : public ::testing::Test {
protected:
    QuenlithWindows()
    {
        // The wizard's own windows, never started, give the places of the controls.
        CreateWizardForms();
        machine_.CopyExampleExport();
    }
    ~QuenlithWindows() override { DestroyWizardForms(); }

    void StartWizard()
    {
        program_ = display_.start({QUENLITH_PATH}, {.environment = {{"SIMHOST_DIR", machine_.Root().string()}}});
    }

    // The window's place and size; nullopt when it went in the meantime.
    std::optional<Geometry> GeometryOf(const std::string& window) const
    {
        auto shell = display_.run({"xdotool", "getwindowgeometry", "--shell", window});
        if (shell.exit_code != 0) return std::nullopt;
        Geometry geometry;
        std::istringstream lines(shell.out);
        for (std::string line; std::getline(lines, line);) {
            auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            std::string name = line.substr(0, equals);
            int value = std::stoi(line.substr(equals + 1));
            if (name == "X") geometry.x = value;
            else if (name == "Y") geometry.y = value;
            else if (name == "WIDTH") geometry.width = value;
            else if (name == "HEIGHT") geometry.height = value;
        }
        return geometry;
    }

    // The shown windows with the title.
    std::vector<std::string> WindowsTitled(const std::string& title) const
    {
        auto found = display_.run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        std::vector<std::string> ids;
        std::istringstream lines(found.out);
        for (std::string id; std::getline(lines, id);) ids.push_back(id);
        return ids;
    }

    // Polls until `found` gives something; "" when nothing came in time. The wait ends at
    // once, with a failure, when the wizard has ended.
    std::string Await(const std::string& what, const std::function<std::string()>& found,
                      std::chrono::milliseconds limit = kShowLimit) const
    {
        return display_.poll(what, found, limit, [this] { return program_->ended(); });
    }

    // The shown window of the page, once it appears; it gets the keyboard. A page that does
    // not come ends the test here: a helper's ASSERT would only leave the helper, and the
    // test would run on against a page that is not there.
    void ExpectPage(const Form& page)
    {
        auto id = Await(
            "the page " + page.Name(),
            [&]() -> std::string {
                for (const auto& id : WindowsTitled(szWizardTitle)) {
                    auto geometry = GeometryOf(id);
                    if (geometry && id != page_ && geometry->width == page.Width() / kTwipsPerPixel &&
                        geometry->height == page.Height() / kTwipsPerPixel)
                        return id;
                }
                return "";
            });
        if (id.empty()) Fail("the page " + page.Name() + " was not shown");
        page_ = id;
        pageForm_ = &page;
        if (pointsKeyboard_) FocusPage();
    }
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error(what + "; " + program_->state() + "; " + display_.shown_windows());
    }
    // Keys go to the window with the input focus; there is no window manager to give it back
    // to the page when a dialog goes.
    void FocusPage() { display_.xdotool({"windowfocus", "--sync", page_}); }

    // A message box over the page, once it appears.
    std::string FindBox(std::chrono::milliseconds limit = kShowLimit) const
    {
        return Await(
            "a message box",
            [&]() -> std::string {
                for (const auto& id : WindowsTitled(szWizardTitle))
                    if (id != page_) return id;
                return "";
            },
            limit);
    }

    // True once the window with the title is no longer shown.
    bool Goes(const std::string& window, const std::string& title) const
    {
        return !display_.poll(
                    "the going of the window " + window,
                    [&]() -> std::string {
                        auto shown = WindowsTitled(title);
                        return std::find(shown.begin(), shown.end(), window) == shown.end() ? "gone" : "";
                    },
                    30s)
                    .empty();
    }

    // Whether the page's default button, Next, is enabled: only then it wears its dark
    // outline, so the pixel at its corner is black.
    bool NextEnabled() const
    {
        for (const Control* control : pageForm_->Controls()) {
            const auto* button = dynamic_cast<const CommandButton*>(control);
            if (button == nullptr || !button->Default()) continue;
            auto [top, left] = simhost::forms::top_left_on_window(*button);
            auto corner = "1x1+" + std::to_string(left / kTwipsPerPixel) + "+" + std::to_string(top / kTwipsPerPixel);
            auto pixel = display_.run({"import", "-window", page_, "-crop", corner, "txt:-"});
            return pixel.exit_code == 0 && pixel.out.find("#000000") != std::string::npos;
        }
        return true;
    }
    // Presses the key once the page can take it: Enter and Alt+N click Next, which the
    // page's timer enables a moment after the fields are filled, so they wait for that.
    // One press only: a second one could reach the next page.
    void Press(const std::string& key)
    {
        if (key == "Return" || key == "alt+n") {
            auto enabled =
                Await("Next on the page " + pageForm_->Name(), [&] { return NextEnabled() ? "enabled" : ""; });
            if (enabled.empty()) Fail("Next on the page " + pageForm_->Name() + " stayed disabled");
        }
        display_.xdotool({"key", key});
    }
    void PressForPage(const std::string& key, const Form& next)
    {
        Press(key);
        ExpectPage(next);
    }

    void Type(const std::string& text) { display_.xdotool({"type", "--delay", "20", text}); }

    // Clicks the middle of the control where the page draws it, holding the modifier.
    void ClickOn(const Control& control, const std::string& modifier = "")
    {
        auto [top, left] = simhost::forms::top_left_on_window(control);
        ClickAt(page_,
                {left / kTwipsPerPixel + control.Width() / kTwipsPerPixel / 2,
                 top / kTwipsPerPixel + control.Height() / kTwipsPerPixel / 2},
                modifier);
    }
    // Clicks the row (from 0) of the list view.
    void ClickRow(const ListView& list, int row, const std::string& modifier = "")
    {
        ClickAt(page_,
                {list.Left() / kTwipsPerPixel + 40,
                 list.Top() / kTwipsPerPixel + kListBorderPixels + row * kListRowPixels + kListRowPixels / 2},
                modifier);
    }
    void ClickAt(const std::string& window, Place place, const std::string& modifier = "", int clicks = 1)
    {
        Geometry origin = GeometryOf(window).value();
        std::vector<std::string> words{"mousemove", "--sync", std::to_string(origin.x + place.x),
                                       std::to_string(origin.y + place.y)};
        if (!modifier.empty()) words.insert(words.end(), {"keydown", modifier});
        words.insert(words.end(), {"click", "--repeat", std::to_string(clicks), "--delay", "80", "1"});
        if (!modifier.empty()) words.insert(words.end(), {"keyup", modifier});
        display_.xdotool(words);
    }

    // Clicks the button (from 0 of `count`) of the message box over the page, once it comes,
    // and waits for the box to go. The box's screenshot is taken first when it is named.
    void ClickBoxButton(int index, int count, const std::string& screenshot = "")
    {
        std::string box = FindBox();
        if (box.empty()) Fail("no message box was shown");
        if (!screenshot.empty()) Screenshot(screenshot, box, szWizardTitle);
        auto size = GeometryOf(box).value();
        ClickAt(box, simhost::testing::message_box_button({size.width, size.height}, index, count));
        if (!Goes(box, szWizardTitle)) Fail("the message box stayed after the click");
    }

    // A screenshot of the window under the build tree; it must show something and have the title.
    void Screenshot(const std::string& name, const std::string& window, const std::string& title)
    {
        EXPECT_EQ(simhost::testing::window_title(display_, window), title);
        EXPECT_GT(simhost::testing::screenshot_colours(display_, window, "wizard-" + name), 1) << name
                                                                                                 << " is a single colour";
    }
    void Screenshot(const std::string& name) { Screenshot(name, page_, szWizardTitle); }

    // From the start to the what-next page, as a person goes: the example export and the
    // import file typed, SMTP addresses, and Alice Archer, then Bob Baker and Help Desk
    // chosen with the mouse. Each page's screenshot is taken on the way when asked.
    void GoToTheWhatNextPage(bool screenshots)
    {
        auto shot = [&](const char* name) {
            if (screenshots) Screenshot(name);
        };
        StartWizard();
        ExpectPage(frmmain());
        shot("welcome");
        PressForPage("Return", frm2());

        // The caret waits in the export-file box; the import-file box holds the proposed path.
        Type("C:\\exports\\directory-export.csv");
        ClickOn(frm2().txtoutputfile);
        display_.xdotool({"key", "ctrl+a"});
        Type("C:\\exports\\import.txt");
        shot("files");
        PressForPage("Return", frm3());

        ClickOn(frm3().Option1[2]);  // SMTP
        shot("address-type");
        PressForPage("Return", frm4());

        // Alice Archer first; then from the rest Bob Baker to Help Desk, without Front Desk.
        ClickRow(frm4().ListView1, 0);
        ClickOn(frm4().cmdaddmailbox[0]);
        ClickRow(frm4().ListView1, 0);
        ClickRow(frm4().ListView1, 2, "shift");
        ClickRow(frm4().ListView1, 1, "ctrl");
        ClickOn(frm4().cmdaddmailbox[0]);
        // Enter clicks the button that has the focus (Add, now); from the list it is Next's.
        ClickRow(frm4().ListView2, 0);
        shot("names");
        PressForPage("Return", frm4a());
    }

    // The darkest of the page's pixels in the rectangle (0 black, 1 white), from a fresh
    // screenshot.
    double DarkestIn(int x, int y, int width, int height)
    {
        auto file = simhost::testing::screenshot_path("wizard-probe");
        display_.screenshot(file, page_);
        auto darkest = display_.run({"convert", file.string(), "-crop",
                                     std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
                                         "+" + std::to_string(y),
                                     "+repage", "-format", "%[fx:minima.intensity]", "info:"});
        if (darkest.exit_code != 0) throw std::runtime_error("convert failed: " + darkest.err);
        return std::stod(darkest.out);
    }
    // Whether the button wears the dark outline of the button that Enter presses: its left
    // edge is black.
    bool WearsOutline(const Control& button)
    {
        auto [top, left] = simhost::forms::top_left_on_window(button);
        return DarkestIn(left / kTwipsPerPixel, top / kTwipsPerPixel + 4, 1, button.Height() / kTwipsPerPixel - 8) == 0;
    }
    // Whether the button's caption is drawn dark, as on an enabled button (a disabled one is
    // greyed, at about half intensity), inside its raised frame; smoothed glyphs of the small
    // font may nowhere reach black.
    bool ShowsEnabled(const Control& button)
    {
        auto [top, left] = simhost::forms::top_left_on_window(button);
        return DarkestIn(left / kTwipsPerPixel + 4, top / kTwipsPerPixel + 4, button.Width() / kTwipsPerPixel - 8,
                         button.Height() / kTwipsPerPixel - 8) < 0.25;
    }
    // Waits until the page shows what `shown` looks for.
    bool PageShows(const std::function<bool()>& shown)
    {
        return !Await("what the page should show", [&]() -> std::string { return shown() ? "shown" : ""; }, 10s).empty();
    }

    // Reads an export of 4,000 people with long comments (some 32 MB, several seconds) and
    // watches the progress window: drawn at once and again as its bar grows, so that the bar
    // shows blue where an undrawn window would show the page behind it.
    // Starts reading an export of 4,000 people with long comments (some 32 MB, several
    // seconds): the progress window's id once it is shown, "" when it was not.
    std::string StartReadingALargeExport()
    {
        {
            std::ofstream large(machine_.DriveC() / "exports" / "large-export.csv", std::ios::binary);
            large << "Obj-Class,Display Name,Alias Name,Comment,E-mail Addresses\r\n";
            const std::string comment(8000, 'c');
            for (int person = 0; person < 4000; ++person)
                large << "Mailbox,Person " << person << ",P" << person << "," << comment << ",SMTP:P" << person
                      << "@org.example\r\n";
        }
        StartWizard();
        ExpectPage(frmmain());
        PressForPage("Return", frm2());
        Type("C:\\exports\\large-export.csv");
        PressForPage("Return", frm3());
        // A click on an option leaves the focus off the buttons, so Enter presses Next,
        // which reads the file.
        ClickOn(frm3().Option1[2]);
        const Form& progress = frm3_5();
        Press("Return");
        return Await("the progress window", [&]() -> std::string {
            for (const auto& id : WindowsTitled(szWizardTitle)) {
                auto geometry = GeometryOf(id);
                if (geometry && geometry->width == progress.Width() / kTwipsPerPixel &&
                    geometry->height == progress.Height() / kTwipsPerPixel)
                    return id;
            }
            return "";
        });
    }

    // Watches the progress window while a large export is read: drawn at once and again as
    // its bar grows, so that the bar shows blue where an undrawn window would show the page
    // behind it.
    void ExpectTheProgressWindowDrawnWhileALargeExportIsRead(const std::string& screenshot)
    {
        std::string window = StartReadingALargeExport();
        ASSERT_NE(window, "") << "the progress window was not shown; " << program_->state();
        const Control& bar = frm3_5().ProgressBar1;
        const std::string barArea = std::to_string(bar.Width() / kTwipsPerPixel) + "x" +
                                    std::to_string(bar.Height() / kTwipsPerPixel) + "+" +
                                    std::to_string(bar.Left() / kTwipsPerPixel) + "+" +
                                    std::to_string(bar.Top() / kTwipsPerPixel);
        const auto shot = simhost::testing::screenshot_path(screenshot);
        const auto taking = simhost::testing::screenshot_path(screenshot + "-taking");
        std::vector<double> blueShares;
        while (blueShares.empty() || blueShares.back() < 0.5) {
            if (display_.run({"import", "-window", window, taking.string()}).exit_code != 0) break;  // it went
            auto share = display_.run({"convert", taking.string(), "-crop", barArea, "+repage", "-fx",
                                       "b>0.3 && r<0.2 && g<0.2 ? 1 : 0", "-format", "%[fx:mean]", "info:"});
            if (share.exit_code != 0) break;
            blueShares.push_back(std::stod(share.out));
            std::filesystem::rename(taking, shot);
        }
        ASSERT_GE(blueShares.size(), 2u) << "the progress window went too soon to be seen";
        EXPECT_GT(blueShares.back(), blueShares.front()) << "the bar did not move while the file was read";
        EXPECT_GT(blueShares.back(), 0.0);
        ExpectPage(frm4());
    }

    // What the simhost tool lists of the machine, as JSON.
    nlohmann::json Listed(const std::string& what) const
    {
        auto listed = simhost::testing::run_tool(machine_.Root(), {what, "list", "--json"});
        EXPECT_EQ(listed.exit_code, 0) << listed.err;
        return nlohmann::json::parse(listed.out);
    }

    wizard_testing::QuenlithMachine machine_;
    PrivateDisplay display_;
    std::unique_ptr<simhost::testing::BackgroundProgram> program_;
    // Whether the test gives each page it awaits the keyboard, as a person who clicks it
    // does; a test of the keys alone leaves that to the wizard.
    bool pointsKeyboard_ = true;
    std::string page_;  // the page window that has the keyboard
    const Form* pageForm_ = nullptr;  // and its form
};

TEST_F(QuenlithWindows, APersonChoosesNamesWithTheMouseAndDoneWritesTheImportFile)
{
    ASSERT_NO_FATAL_FAILURE(GoToTheWhatNextPage(true));

    // The pages of the IMPORT.EXE path, and back to finish by hand.
    Screenshot("what-next");
    ClickOn(frm4a().Label3);
    PressForPage("alt+n", frm5());
    ClickOn(frm5().txtimportfile);
    Type("C:\\MAILEXE\\IMPORT.EXE");
    Screenshot("import-program");
    PressForPage("Return", frm5a());
    Screenshot("import-options");
    PressForPage("Return", frm6());
    Screenshot("administrator");
    PressForPage("alt+b", frm5a());
    PressForPage("alt+b", frm5());
    PressForPage("alt+b", frm4a());
    ClickOn(frm4a().Label2);
    display_.xdotool({"key", "alt+d"});
    ClickBoxButton(0, 1, "success-box");

    auto run = program_->wait(10s);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Process Completed Successfully! -> OK"), std::string::npos) << run.out;
    EXPECT_EQ(simhost::testing::read_file(machine_.DriveC() / "exports" / "import.txt"),
              wizard_testing::kImportFileOfThreeNames);
}

// The names on the scroll bar are never chosen (two quick clicks on its arrow once moved
// the row beside it and the next); the lists, the address-type options and the drive
// list work from the keyboard, and IMPORT.EXE gets what was chosen.
TEST_F(QuenlithWindows, TheScrollBarChoosesNoNameAndTheKeysChooseNamesOptionsAndTheDrive)
{
    std::filesystem::create_directories(machine_.Root() / "drive_q" / "MAILDATA");
    StartWizard();
    ExpectPage(frmmain());
    PressForPage("Return", frm2());
    Type("C:\\exports\\directory-export.csv");
    ClickOn(frm2().txtoutputfile);
    display_.xdotool({"key", "ctrl+a"});
    Type("C:\\exports\\import.txt");
    PressForPage("Return", frm3());

    // PCM is chosen; Down twice chooses SMTP.
    ClickOn(frm3().Option1[0]);
    display_.xdotool({"key", "Down", "Down"});
    PressForPage("Return", frm4());

    // Nine names in rows for fewer: the scroll bar's arrow, trough and thumb.
    const ListView& names = frm4().ListView1;
    int scrollBarX = (names.Left() + names.Width()) / kTwipsPerPixel - kListBorderPixels - kScrollBarPixels / 2;
    int rowsTop = names.Top() / kTwipsPerPixel + kListBorderPixels;
    int rowsBottom = (names.Top() + names.Height()) / kTwipsPerPixel - kListBorderPixels;
    ClickAt(page_, {scrollBarX, rowsBottom - kScrollBarPixels / 2}, "", 2);
    ClickAt(page_, {scrollBarX, rowsTop + kScrollBarPixels + 2}, "", 2);
    Geometry origin = GeometryOf(page_).value();
    display_.xdotool({"mousemove", "--sync", std::to_string(origin.x + scrollBarX), std::to_string(origin.y + rowsTop + 40),
                      "mousedown", "1", "mousemove", "--sync", std::to_string(origin.x + scrollBarX),
                      std::to_string(origin.y + rowsBottom + 20), "mouseup", "1"});

    // Alice Archer by Home; then Bob Baker to Help Desk with Shift, Front Desk dropped
    // again with Ctrl+Space.
    ClickRow(names, 0);
    display_.xdotool({"key", "Home", "alt+a"});
    ClickRow(names, 0);
    display_.xdotool({"key", "Home", "shift+Down", "shift+Down", "ctrl+Up", "ctrl+space"});
    Screenshot("names-by-keys");
    display_.xdotool({"key", "alt+a"});
    ClickRow(frm4().ListView2, 0);
    PressForPage("Return", frm4a());

    // The options of the what-next page: the third starts IMPORT.EXE.
    ClickOn(frm4a().Option1[0]);
    display_.xdotool({"key", "Down", "Down"});
    PressForPage("alt+n", frm5());
    ClickOn(frm5().txtimportfile);
    Type("C:\\MAILEXE\\IMPORT.EXE");
    // Tab to the drive list over Browse: P is typed, the list opened by the keyboard, and
    // Q chosen in it.
    display_.xdotool({"key", "Tab", "Tab", "p", "alt+Down"});
    const int driveListWidth = frm5().Combo1.Width() / kTwipsPerPixel;
    auto opened = simhost::testing::await_drop_down(display_, driveListWidth);
    display_.screenshot(simhost::testing::screenshot_path("wizard-drive-list"));
    EXPECT_EQ(opened.height, 8 * simhost::testing::kDropDownRowPixels + 2 * simhost::testing::kDropDownBorderPixels);
    display_.xdotool({"key", "Down", "Return"});
    simhost::testing::await_drop_down_gone(display_, driveListWidth);
    PressForPage("Return", frm5a());
    PressForPage("Return", frm6());
    ClickOn(frm6().txtadminname);
    Type("admin");
    ClickOn(frm6().txtpassword);
    Type("secret");
    Press("Return");
    if (FindBox().empty()) Fail("Finish showed no box");
    ClickBoxButton(1, 2);  // no other file

    auto run = program_->wait(10s);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(simhost::testing::read_file(machine_.Root() / "drive_q" / "MAILDATA" / "IMPORT.TXT"),
              "Help Desk\tSMTP:help@org.example\r\nBob Baker\tSMTP:BobB@org.example\r\n"
              "Alice Archer\tSMTP:AliceA@org.example\r\n");
    auto started = simhost::testing::run_tool(machine_.Root(), {"processes", "list", "--json"});
    EXPECT_NE(started.out.find(R"(C:\\MAILEXE\\IMPORT.EXE -dQ admin -p******** -gsmtp -fC:\\exports\\import.txt)"),
              std::string::npos)
        << started.out;
}

TEST_F(QuenlithWindows, AClickOnOKAnswersTheBoxOfAMissingExportFileAndThePageTakesAnotherName)
{
    StartWizard();
    ExpectPage(frmmain());
    PressForPage("Return", frm2());
    Type("C:\\exports\\missing.csv");
    // Enter presses Next and leaves the focus in the file box: the box comes at once.
    Press("Return");
    if (FindBox().empty()) Fail("Next showed no box");
    ClickBoxButton(0, 1, "invalid-file-box");

    // The page stays with the wrong name selected: what is typed replaces it.
    FocusPage();
    Type("C:\\exports\\directory-export.csv");
    PressForPage("Return", frm3());
    auto boxes = Listed("msgbox");
    ASSERT_EQ(boxes.size(), 1u) << boxes.dump(1);
    EXPECT_EQ(boxes[0]["caption"], szWizardTitle);
    EXPECT_EQ(boxes[0]["text"], "     Invalid file name.");
    EXPECT_EQ(boxes[0]["answer"], "OK");
}

TEST_F(QuenlithWindows, BrowsePicksTheExportFileInTheFileOpenDialog)
{
    StartWizard();
    ExpectPage(frmmain());
    PressForPage("Return", frm2());
    // A box that names the export file opens the dialog in its folder: "[..]", then the
    // folder's one export file, chosen by a double click. (Typing a folder into the dialog
    // would leave a click racing the dialog's redraw of the list.)
    Type("C:\\exports\\directory-export.csv");
    ClickOn(frm2().cmdbrowse);
    const std::string dialog = display_.wait_for_window("^Select Input File$", *program_);
    Screenshot("file-open-dialog", dialog, "Select Input File");
    ClickAt(dialog, simhost::testing::file_open_line(2), "", 2);
    ASSERT_TRUE(Goes(dialog, "Select Input File")) << "the file-open dialog stayed";
    EXPECT_NE(program_->output().find("-> C:\\exports\\directory-export.csv\n"), std::string::npos)
        << program_->output();
    // Next goes on only with an export file that is there.
    FocusPage();
    PressForPage("Return", frm3());
}

TEST_F(QuenlithWindows, TheImportFileIsMailedToTheRecipientsChosenInTheMailDialog)
{
    auto loaded = simhost::testing::run_tool(machine_.Root(),
                                             {"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
    ASSERT_NO_FATAL_FAILURE(GoToTheWhatNextPage(false));
    ClickOn(frm4a().Label4);
    display_.xdotool({"key", "alt+n"});
    const std::string dialog = display_.wait_for_window("^Send Mail$", *program_);
    Screenshot("mail-dialog", dialog, "Send Mail");

    // Send (Enter) before a name is chosen says so in a box over the dialog, which stays.
    display_.xdotool({"windowfocus", "--sync", dialog});
    display_.xdotool({"key", "Return"});
    std::string why = Await(
        "a box over the mail dialog",
        [&]() -> std::string {
            for (const auto& id : WindowsTitled("Send Mail"))
                if (id != dialog) return id;
            return "";
        },
        kShowLimit);
    ASSERT_NE(why, "") << "Send with no name chosen showed no box";
    Screenshot("mail-no-name-box", why, "Send Mail");
    display_.xdotool({"windowfocus", "--sync", why});
    display_.xdotool({"key", "Return"});
    ASSERT_TRUE(Goes(why, "Send Mail"));

    // The organisation's names by display name: Alice Archer first, Help Desk eighth; Enter
    // sends to them.
    ClickAt(dialog, simhost::testing::mail_name_line(1));
    ClickAt(dialog, simhost::testing::mail_name_line(8), "ctrl");
    display_.xdotool({"key", "Return"});
    ASSERT_TRUE(Goes(dialog, "Send Mail")) << "the mail dialog stayed";
    ClickBoxButton(1, 2, "send-another-box");  // No
    ClickBoxButton(0, 1);

    auto run = program_->wait(10s);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto mail = Listed("mail");
    ASSERT_EQ(mail.size(), 1u) << mail.dump(1);
    EXPECT_EQ(mail[0]["subject"], "DORVAN Utility");
    std::vector<std::string> recipients;
    for (const auto& recipient : mail[0]["recipients"]) recipients.push_back(recipient["name"]);
    EXPECT_EQ(recipients, (std::vector<std::string>{"Alice Archer", "Help Desk"}));
    ASSERT_EQ(mail[0]["attachments"].size(), 1u);
    EXPECT_EQ(mail[0]["attachments"][0]["text"], wizard_testing::kImportFileOfThreeNames);
    auto boxes = Listed("msgbox");
    ASSERT_EQ(boxes.size(), 2u) << boxes.dump(1);
    EXPECT_EQ(boxes[0]["text"], "Do you want to send another file ?");
    EXPECT_EQ(boxes[0]["answer"], "No");
    EXPECT_EQ(boxes[1]["answer"], "OK");
}

// Enter in a text box presses the page's default button and the focus stays in the box, so
// the box's focus-leaving check does not disable Next first: the first Enter tells that the
// export file is missing.
TEST_F(QuenlithWindows, TheFirstEnterInTheExportFileBoxPressesNext)
{
    StartWizard();
    ExpectPage(frmmain());
    PressForPage("Return", frm2());
    Type("C:\\exports\\missing.csv");
    // Next is enabled by the page's timer once both boxes are filled.
    ASSERT_TRUE(PageShows([&] { return ShowsEnabled(frm2().cmdNext); })) << "Next stayed disabled";
    EXPECT_TRUE(WearsOutline(frm2().cmdNext));
    display_.xdotool({"key", "Return"});
    std::string box = FindBox(10s);
    ASSERT_NE(box, "") << "the first Enter showed no box; " << program_->state();
    Screenshot("invalid-file-box", box, szWizardTitle);
    display_.xdotool({"windowfocus", "--sync", box});
    display_.xdotool({"key", "Return"});
    ASSERT_TRUE(Goes(box, szWizardTitle));
    auto boxes = Listed("msgbox");
    ASSERT_EQ(boxes.size(), 1u) << boxes.dump(1);
    EXPECT_EQ(boxes[0]["text"], "     Invalid file name.");
}

// The dark outline follows the focus: Tab to Cancel moves it from Next to Cancel, and Enter
// then presses Cancel, which ends the wizard.
TEST_F(QuenlithWindows, TheOutlineFollowsTheFocusAndEnterPressesTheButtonWearingIt)
{
    StartWizard();
    ExpectPage(frmmain());
    ASSERT_TRUE(PageShows([&] { return WearsOutline(frmmain().cmdnext); })) << "Next does not wear the outline";
    EXPECT_FALSE(WearsOutline(frmmain().cmdCancel));
    display_.xdotool({"key", "Tab"});  // Back is disabled: the focus goes to Cancel
    ASSERT_TRUE(PageShows([&] { return WearsOutline(frmmain().cmdCancel) && !WearsOutline(frmmain().cmdnext); }))
        << "the outline did not follow the focus to Cancel";
    Screenshot("welcome-cancel-focused");
    display_.xdotool({"key", "Return"});
    auto run = program_->wait(10s);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_TRUE(Listed("msgbox").empty());
}

TEST_F(QuenlithWindows, TheProgressWindowIsDrawnAndItsBarMovesWhileALargeExportIsRead)
{
    ExpectTheProgressWindowDrawnWhileALargeExportIsRead("wizard-progress");
}

TEST_F(QuenlithWindows, ALostDisplayEndsTheWizardWithExitCodeOneAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(GoToTheWhatNextPage(false));
    const auto killed = std::chrono::steady_clock::now();
    kill(display_.server_pid(), SIGKILL);
    auto run = program_->wait(10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    std::cout << "the wizard ended " << took.count() << " ms after its display was lost\n";
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("was lost"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(machine_.DriveC() / "exports" / "import.txt"));
}

// Each page arrives with the keyboard and with the first control of its tab order
// focused, with or without a window manager, the pointer nowhere near: on the address-type
// page that is Back, so Enter goes back to the file page.
class QuenlithKeysAlone : public QuenlithWindows, public ::testing::WithParamInterface<bool> {};

TEST_P(QuenlithKeysAlone, EachPageArrivesWithTheKeyboardOnItsFirstControl)
{
    std::optional<simhost::testing::WindowManager> manager;
    if (GetParam()) {
        if (!simhost::testing::WindowManager::installed()) GTEST_SKIP() << "openbox is not installed";
        manager.emplace(display_);
    }
    pointsKeyboard_ = false;
    display_.xdotool({"mousemove", "0", "0"});
    StartWizard();
    ExpectPage(frmmain());
    PressForPage("Return", frm2());
    Type("C:\\exports\\directory-export.csv");
    PressForPage("Return", frm3());
    Screenshot(GetParam() ? "address-type-arrival-openbox" : "address-type-arrival");
    display_.xdotool({"key", "Return"});
    ExpectPage(frm2());
    display_.xdotool({"key", "Escape"});
    auto run = program_->wait(30s);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(WindowManager, QuenlithKeysAlone, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Openbox" : "None");
                         });

// Finish hides the administrator page before IMPORT.EXE runs: while it runs no page is on
// the screen. The stand-in IMPORT.EXE waits for a file that the test makes once it has
// seen that.
TEST_F(QuenlithWindows, NoPageIsShownWhileImportRuns)
{
    const auto release = machine_.Root() / "import-may-end";
    {
        std::ofstream standIn(machine_.DriveC() / "MAILEXE" / "IMPORT.EXE", std::ios::trunc);
        standIn << "#!/bin/sh\nwhile [ ! -e '" << release.string() << "' ]; do sleep 0.05; done\n";
    }
    ASSERT_NO_FATAL_FAILURE(GoToTheWhatNextPage(false));
    ClickOn(frm4a().Label3);
    PressForPage("alt+n", frm5());
    ClickOn(frm5().txtimportfile);
    Type("C:\\MAILEXE\\IMPORT.EXE");
    PressForPage("Return", frm5a());
    PressForPage("Return", frm6());
    ClickOn(frm6().txtadminname);
    Type("admin");
    Press("Return");
    auto hidden = Await("no page on the screen", [&]() -> std::string {
        return WindowsTitled(szWizardTitle).empty() ? "hidden" : "";
    }, 30s);
    display_.screenshot(simhost::testing::screenshot_path("wizard-while-import-runs"));
    auto started = simhost::testing::run_tool(machine_.Root(), {"processes", "list", "--json"});
    std::ofstream(release).put('\n');
    ASSERT_EQ(hidden, "hidden") << "a page stayed on the screen while IMPORT.EXE ran; " << display_.shown_windows();
    EXPECT_NE(started.out.find("IMPORT.EXE"), std::string::npos) << started.out;
    ClickBoxButton(1, 2);  // no other file
    auto run = program_->wait(30s);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
}

// What the person does while a large export is read is handled once the name page is
// shown, where it lands then: a click on Cancel's place is a click on the name page's
// Cancel, Escape goes to the name page, and a close of the progress window by its title bar
// ends the wizard as Cancel does. Either way the wizard ends without writing anything.
class QuenlithInputDuringTheRead : public QuenlithWindows, public ::testing::WithParamInterface<std::string> {};

TEST_P(QuenlithInputDuringTheRead, EndsTheWizardOnceTheNamePageIsShown)
{
    std::string progress = StartReadingALargeExport();
    ASSERT_NE(progress, "") << "the progress window was not shown; " << program_->state();
    if (GetParam() == "cancel") ClickOn(frm3().cmdcancel);
    else if (GetParam() == "escape") display_.xdotool({"key", "Escape"});
    else ASSERT_TRUE(CloseByTitleBar(display_.name(), progress));
    auto run = program_->wait(60s);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_FALSE(std::filesystem::exists(machine_.DriveC() / "exports" / "import.txt"));
}

INSTANTIATE_TEST_SUITE_P(Input, QuenlithInputDuringTheRead, ::testing::Values("cancel", "escape", "close"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

// The quenlith program in its windows on a private X server, used as a person would: keys
// and clicks at the controls' drawn places, a screenshot of each page and dialog. Each page
// is a window of its own with the wizard's title; the test tells them apart by their size.
// The message boxes have the wizard's title too: a box is such a window that is not the page.
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <functional>
#include <optional>
#include <sstream>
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
#include "private_display.h"
#include "quenlith_machine.h"
#include "screenshots.h"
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

    // Polls until `found` gives a window; "" when none came in time.
    static std::string Await(const std::function<std::string()>& found, std::chrono::milliseconds limit)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto window = found(); !window.empty()) return window;
            std::this_thread::sleep_for(50ms);
        }
        return "";
    }

    // The shown window of the page, once it appears; it gets the keyboard.
    std::string FindPage(const Form& page, std::chrono::milliseconds limit = kShowLimit)
    {
        auto id = Await(
            [&]() -> std::string {
                for (const auto& id : WindowsTitled(szWizardTitle)) {
                    auto geometry = GeometryOf(id);
                    if (geometry && id != page_ && geometry->width == page.Width() / kTwipsPerPixel &&
                        geometry->height == page.Height() / kTwipsPerPixel)
                        return id;
                }
                return "";
            },
            limit);
        if (id.empty()) return "";
        page_ = id;
        FocusPage();
        return id;
    }
    void ExpectPage(const Form& page)
    {
        ASSERT_NE(FindPage(page), "") << "the page " << page.Name() << " was not shown; " << ProgramState();
    }
    // Whether the wizard still runs, and what it said, for a page that did not come.
    std::string ProgramState() const
    {
        if (program_->running()) return "the program runs; it printed: " + program_->output() + program_->errors();
        auto ended = program_->wait(0ms);
        return "the program ended with " + std::to_string(ended.exit_code) + "; it printed: " + ended.out + ended.err;
    }
    // Keys go to the window with the input focus; there is no window manager to give it back
    // to the page when a dialog goes.
    void FocusPage() { display_.xdotool({"windowfocus", "--sync", page_}); }

    // A message box over the page, once it appears.
    std::string FindBox(std::chrono::milliseconds limit = kShowLimit) const
    {
        return Await(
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
        return !Await(
                    [&]() -> std::string {
                        auto shown = WindowsTitled(title);
                        return std::find(shown.begin(), shown.end(), window) == shown.end() ? "gone" : "";
                    },
                    10s)
                    .empty();
    }

    // Presses the key until `shown` says that what it leads to came: Next is enabled by the
    // page's timer a moment after the fields are filled.
    bool PressUntil(const std::string& key, const std::function<bool()>& shown)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            display_.xdotool({"key", key});
            if (shown()) return true;
        }
        return false;
    }
    void PressForPage(const std::string& key, const Form& next)
    {
        if (!PressUntil(key, [&] { return FindPage(next, 6s) != ""; }))
            FAIL() << key << " did not lead to the page " << next.Name() << "; " << ProgramState();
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
        ASSERT_NE(box, "") << "no message box was shown";
        if (!screenshot.empty()) Screenshot(screenshot, box, szWizardTitle);
        auto size = GeometryOf(box).value();
        ClickAt(box, simhost::testing::message_box_button({size.width, size.height}, index, count));
        ASSERT_TRUE(Goes(box, szWizardTitle)) << "the message box stayed after the click";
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

    // Reads an export of 4,000 people with long comments (some 32 MB, several seconds) and
    // watches the progress window: drawn at once and again as its bar grows, so that the bar
    // shows blue where an undrawn window would show the page behind it.
    void ExpectTheProgressWindowDrawnWhileALargeExportIsRead(const std::string& screenshot)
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
        // Enter presses the page's Next, which reads the file.
        const Form& progress = frm3_5();
        std::string window;
        PressUntil("Return", [&] {
            window = Await(
                [&]() -> std::string {
                    for (const auto& id : WindowsTitled(szWizardTitle)) {
                        auto geometry = GeometryOf(id);
                        if (geometry && geometry->width == progress.Width() / kTwipsPerPixel &&
                            geometry->height == progress.Height() / kTwipsPerPixel)
                            return id;
                    }
                    return "";
                },
                6s);
            return !window.empty();
        });
        ASSERT_NE(window, "") << "the progress window was not shown; " << ProgramState();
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
    std::string page_;  // the page window that has the keyboard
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

TEST_F(QuenlithWindows, AClickOnOKAnswersTheBoxOfAMissingExportFileAndThePageTakesAnotherName)
{
    StartWizard();
    ExpectPage(frmmain());
    PressForPage("Return", frm2());
    Type("C:\\exports\\missing.csv");
    ASSERT_TRUE(PressUntil("Return", [&] { return FindBox(6s) != ""; })) << "Next showed no box";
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
    const std::string dialog = display_.wait_for_window("^Select Input File$");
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
    const std::string dialog = display_.wait_for_window("^Send Mail$");
    Screenshot("mail-dialog", dialog, "Send Mail");

    // The organisation's names by display name: Alice Archer first, Help Desk eighth.
    ClickAt(dialog, simhost::testing::mail_name_line(1));
    ClickAt(dialog, simhost::testing::mail_name_line(8), "ctrl");
    ClickAt(dialog, simhost::testing::mail_send_button());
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

}  // namespace

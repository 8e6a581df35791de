// The quenlith program in its windows on a private X server, used as a person would: keys
// and clicks at the controls' drawn places, a screenshot of each page. Each page is a
// window of its own with the wizard's title; the test tells them apart by their size.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "forms/form_screen.h"
#include "frm2.h"
#include "frm3.h"
#include "frm4.h"
#include "frm4a.h"
#include "frm5.h"
#include "frm5a.h"
#include "frm6.h"
#include "frmmain.h"
#include "mod_shared.h"
#include "private_display.h"
#include "quenlith_machine.h"
#include "wizard_forms.h"

namespace {

using namespace std::chrono_literals;
using simhost::testing::PrivateDisplay;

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

    // The shown windows with the wizard's title.
    std::vector<std::string> WizardWindows() const
    {
        auto found = display_.run({"xdotool", "search", "--onlyvisible", "--name", szWizardTitle});
        std::vector<std::string> ids;
        std::istringstream lines(found.out);
        for (std::string id; std::getline(lines, id);) ids.push_back(id);
        return ids;
    }

    // The shown window of the page, once it appears; it gets the keyboard.
    std::string FindPage(const Form& page, std::chrono::milliseconds limit = 20s)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& id : WizardWindows()) {
                auto geometry = GeometryOf(id);
                if (geometry && id != page_ && geometry->width == page.Width() / kTwipsPerPixel &&
                    geometry->height == page.Height() / kTwipsPerPixel) {
                    page_ = id;
                    display_.xdotool({"windowfocus", "--sync", id});
                    return id;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return "";
    }
    void ExpectPage(const Form& page) { ASSERT_NE(FindPage(page), "") << "the page " << page.Name() << " was not shown"; }

    // Presses the key until the next page shows: Next is enabled by the page's timer a
    // moment after the fields are filled.
    void PressForPage(const std::string& key, const Form& next)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            display_.xdotool({"key", key});
            if (FindPage(next, 3s) != "") return;
        }
        FAIL() << key << " did not lead to the page " << next.Name();
    }

    void Type(const std::string& text) { display_.xdotool({"type", "--delay", "20", text}); }

    // Clicks the middle of the control where the page draws it, holding the modifier.
    void ClickOn(const Control& control, const std::string& modifier = "")
    {
        auto [top, left] = simhost::forms::top_left_on_window(control);
        ClickAt(left / kTwipsPerPixel + control.Width() / kTwipsPerPixel / 2,
                top / kTwipsPerPixel + control.Height() / kTwipsPerPixel / 2, modifier);
    }
    // Clicks the row (from 0) of the list view.
    void ClickRow(const ListView& list, int row, const std::string& modifier = "")
    {
        ClickAt(list.Left() / kTwipsPerPixel + 40,
                list.Top() / kTwipsPerPixel + kListBorderPixels + row * kListRowPixels + kListRowPixels / 2, modifier);
    }
    void ClickAt(int x, int y, const std::string& modifier)
    {
        Geometry window = GeometryOf(page_).value();
        std::vector<std::string> words{"mousemove", "--sync", std::to_string(window.x + x), std::to_string(window.y + y)};
        if (!modifier.empty()) words.insert(words.end(), {"keydown", modifier});
        words.insert(words.end(), {"click", "1"});
        if (!modifier.empty()) words.insert(words.end(), {"keyup", modifier});
        display_.xdotool(words);
    }

    // A screenshot of the page shown now, under the build tree; it must show something.
    void Screenshot(const std::string& name)
    {
        auto file = std::filesystem::path(SCREENSHOT_DIR) / ("wizard-" + name + ".png");
        display_.screenshot(file, page_);
        EXPECT_EQ(display_.xdotool({"getwindowname", page_}).out, std::string(szWizardTitle) + "\n");
        auto colours = display_.run({"identify", "-format", "%k", file.string()});
        ASSERT_EQ(colours.exit_code, 0) << colours.err;
        EXPECT_GT(std::stoi(colours.out), 1) << file << " is a single colour";
    }

    // Answers each message box that the program draws (a window with the wizard's title
    // other than the page) with Enter, until the program ends.
    simhost::testing::ToolResult AnswerBoxesUntilTheEnd()
    {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (program_->running() && std::chrono::steady_clock::now() < deadline) {
            for (const auto& id : WizardWindows()) {
                if (id == page_) continue;
                display_.xdotool({"windowfocus", "--sync", id});
                display_.xdotool({"key", "Return"});
            }
            std::this_thread::sleep_for(50ms);
        }
        return program_->wait(5s);
    }

    wizard_testing::QuenlithMachine machine_;
    PrivateDisplay display_;
    std::unique_ptr<simhost::testing::BackgroundProgram> program_;
    std::string page_;  // the page window that has the keyboard
};

TEST_F(QuenlithWindows, APersonChoosesNamesWithTheMouseAndDoneWritesTheImportFile)
{
    StartWizard();
    ExpectPage(frmmain());
    Screenshot("welcome");
    PressForPage("Return", frm2());

    // The caret waits in the export-file box; the import-file box holds the proposed path.
    Type("C:\\exports\\directory-export.csv");
    ClickOn(frm2().txtoutputfile);
    display_.xdotool({"key", "ctrl+a"});
    Type("C:\\exports\\import.txt");
    Screenshot("files");
    PressForPage("Return", frm3());

    ClickOn(frm3().Option1[2]);  // SMTP
    Screenshot("address-type");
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
    Screenshot("names");
    PressForPage("Return", frm4a());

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

    auto run = AnswerBoxesUntilTheEnd();
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Process Completed Successfully! -> OK"), std::string::npos) << run.out;
    EXPECT_EQ(simhost::testing::read_file(machine_.DriveC() / "exports" / "import.txt"),
              wizard_testing::kImportFileOfThreeNames);
}

}  // namespace

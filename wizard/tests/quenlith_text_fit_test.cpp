// Every text on every page of the wizard fits where the page draws it, in the font the
// window host draws with: each caption measured in its font against its control, and the
// window's title against the window. The pages are made as the window host makes them, on a
// private display, and not shown.
#include <gtest/gtest.h>

#include <FL/fl_draw.H>

#include <string>
#include <vector>

#include "display/dialog_font.h"
#include "display/display.h"
#include "drawing_person.h"
#include "forms/view/form_window.h"
#include "frm2.h"
#include "frm3_5.h"
#include "frm4a.h"
#include "text_fit.h"
#include "wizard_forms.h"

namespace {

constexpr int kTitleButtonPixels = 18;

TEST(QuenlithTextFit, EveryCaptionLabelOptionAndTitleFitsOnEveryPage)
{
    simhost::testing::DrawingOnPrivateDisplay drawing;
    ASSERT_TRUE(simhost::display::drawing()) << "the private display did not open";
    std::vector<Form*> pages = CreateWizardForms();
    // The texts the pages set as the person goes: the file names of the README's example, the
    // progress window's first caption, and the what-next page's Done.
    frm2().txtinputfile.SetText("C:\\directory-export.csv");
    frm2().txtoutputfile.SetText("C:\\dorvan.csv");
    frm3_5().Label2.SetCaption("Input File: " + frm2().txtinputfile.Text());
    frm3_5().Label1.SetCaption("Processing... ");
    frm4a().Label1.SetCaption("Congratulations! You have created the " + frm2().txtoutputfile.Text() +
                              " file. Choose an option in order to continue.");
    frm4a().cmdCancel.SetCaption("&Done");

    simhost::display::run([&] {
        for (Form* page : pages) {
            SCOPED_TRACE(page->Name());
            simhost::forms::view::FormWindow window(*page);
            EXPECT_EQ(simhost::testing::texts_that_do_not_fit(window), std::vector<std::string>{});
            // The title in the platform's bold title font, of the dialog font's widths, beside
            // the title bar's icon and its minimise and close buttons. (A window manager's own
            // title font may be wider: the progress window, 261 pixels wide, then cuts it.)
            fl_font(FL_HELVETICA_BOLD, simhost::display::kDialogFontSize);
            EXPECT_LE(fl_width(window.label()) + 3 * kTitleButtonPixels, window.w()) << "the title is cut";
        }
    });
    DestroyWizardForms();
}

}  // namespace

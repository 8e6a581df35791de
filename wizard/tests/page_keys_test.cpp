// Enter and Escape on the pages: Enter clicks each page's Next (Finish on the last page),
// Escape its Cancel, except on the what-next page, whose Cancel may be Done, which writes
// the import file: Escape must never do that.
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

using PageKeys = WizardTest;

TEST_F(PageKeys, NextIsTheDefaultButtonAndCancelTheCancelButton)
{
    struct Page {
        Form& form;
        const CommandButton& next;
        const CommandButton* cancel;
    };
    const Page pages[] = {
        {frmmain(), frmmain().cmdnext, &frmmain().cmdCancel}, {frm2(), frm2().cmdNext, &frm2().cmdcancel},
        {frm3(), frm3().cmdnext, &frm3().cmdcancel},          {frm4(), frm4().cmdnext, &frm4().cmdcancel},
        {frm4a(), frm4a().cmdNext, nullptr},                  {frm5(), frm5().cmdNext, &frm5().cmdCancel},
        {frm5a(), frm5a().cmdNext, &frm5a().cmdCancel},       {frm6(), frm6().cmdNext, &frm6().cmdCancel},
    };
    for (const auto& [form, next, cancel] : pages) {
        for (const Control* control : form.Controls()) {
            const auto* button = dynamic_cast<const CommandButton*>(control);
            if (button == nullptr) continue;
            EXPECT_EQ(button->Default() != FALSE, button == &next) << form.Name() << "." << button->Name();
            EXPECT_EQ(button->Cancel() != FALSE, button == cancel) << form.Name() << "." << button->Name();
        }
    }
}

}  // namespace
}  // namespace wizard_testing

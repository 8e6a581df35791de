// The wizard's nine windows, made once per run of the program, and their accessors.
#include "wizard_forms.h"

#include <memory>

#include "export_run.h"
#include "frm2.h"
#include "frm3.h"
#include "frm3_5.h"
#include "frm4.h"
#include "frm4a.h"
#include "frm5.h"
#include "frm5a.h"
#include "frm6.h"
#include "frmmain.h"

namespace {

struct WizardForms {
    Frmmain main;
    Frm2 page2;
    Frm3 page3;
    Frm3_5 progress;
    Frm4 page4;
    Frm4a page4a;
    Frm5 page5;
    Frm5a page5a;
    Frm6 page6;
};

std::unique_ptr<WizardForms> g_pForms;

}  // namespace

Frmmain& frmmain() { return g_pForms->main; }
Frm2& frm2() { return g_pForms->page2; }
Frm3& frm3() { return g_pForms->page3; }
Frm3_5& frm3_5() { return g_pForms->progress; }
Frm4& frm4() { return g_pForms->page4; }
Frm4a& frm4a() { return g_pForms->page4a; }
Frm5& frm5() { return g_pForms->page5; }
Frm5a& frm5a() { return g_pForms->page5a; }
Frm6& frm6() { return g_pForms->page6; }

std::vector<Form*> CreateWizardForms()
{
    DestroyWizardForms();
    g_exportRun = ExportRun{};
    g_pForms = std::make_unique<WizardForms>();
    WizardForms& forms = *g_pForms;
    std::vector<Form*> rgpForms = {&forms.main,   &forms.page2,  &forms.page3,  &forms.progress, &forms.page4,
                                   &forms.page4a, &forms.page5,  &forms.page5a, &forms.page6};
    // Closing a window by its title bar ends the wizard as Cancel does; otherwise the
    // program would go on with only hidden windows.
    for (Form* pForm : rgpForms) pForm->OnUnload = [] { EndProgram(); };
    return rgpForms;
}

void DestroyWizardForms()
{
    g_pForms.reset();
}

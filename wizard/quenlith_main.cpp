// The Quenlith program: the directory export wizard, started at its welcome page.
#include "frmmain.h"
#include "wizard_forms.h"

int main()
{
    // The windows must exist before the start-up window is named, and go while the
    // forms runtime that knows them is still there.
    std::vector<Form*> rgpForms = CreateWizardForms();
    int exitCode = RunForms(rgpForms, frmmain());
    DestroyWizardForms();
    return exitCode;
}

// The Quenlith program: the directory export wizard, started at its welcome page.
#include "frmmain.h"
#include "wizard_forms.h"

int main()
{
    // The windows must exist before the start-up window is named; they go before the
    // program ends, as every window is unloaded at the end.
    std::vector<Form*> rgpForms = CreateWizardForms();
    int exitCode = RunForms(rgpForms, frmmain());
    DestroyWizardForms();
    return exitCode;
}

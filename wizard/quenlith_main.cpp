// The Quenlith program: the directory export wizard, started at its welcome page.
#include "frmmain.h"
#include "wizard_forms.h"

int main()
{
    // The windows must exist before the start-up window is named.
    std::vector<Form*> rgpForms = CreateWizardForms();
    return RunForms(rgpForms, frmmain());
}

// The Quenlith program: the directory export wizard, started at its welcome page.
#include "frmmain.h"
#include "wizard_forms.h"

int main()
{
    return RunForms(CreateWizardForms(), frmmain());
}

// The wizard's nine windows, made once per run of the program: the pages reach each
// other's controls through these accessors, as they name each other.
#pragma once

#include <vector>

#include "simhost/forms.h"

class Frmmain;
class Frm2;
class Frm3;
class Frm3_5;
class Frm4;
class Frm4a;
class Frm5;
class Frm5a;
class Frm6;

Frmmain& frmmain();
Frm2& frm2();
Frm3& frm3();
Frm3_5& frm3_5();
Frm4& frm4();
Frm4a& frm4a();
Frm5& frm5();
Frm5a& frm5a();
Frm6& frm6();

// Makes the nine windows and a zeroed run record, replacing any earlier ones (each test
// starts a fresh wizard), and gives the windows for RunForms.
std::vector<Form*> CreateWizardForms();
void DestroyWizardForms();

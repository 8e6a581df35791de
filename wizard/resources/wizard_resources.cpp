// The wizard's resources, built into quenlith.
#include "simhost/resources.h"
#include "wizard_resources.h"

#include "list_icons.xpm.h"
#include "program_icon.xpm.h"
#include "wizard_picture.xpm.h"

namespace {

using simhost::resources::Bitmap;
using simhost::resources::IconGroup;

// Each resource is registered under its resource number at static initialization: the program icon
// with two images, each list icon and the wizard picture with one.
const IconGroup g_programIcon(IDI_PROGRAM, {kProgramIcon32, kProgramIcon16});
const IconGroup g_globeIcon(IDI_GLOBE, {kGlobeIcon});
const IconGroup g_peopleIcon(IDI_PEOPLE, {kPeopleIcon});
const IconGroup g_trayIcon(IDI_TRAY, {kTrayIcon});
const Bitmap g_wizardPicture(IDB_WIZARD, kWizardPicture);

}  // namespace

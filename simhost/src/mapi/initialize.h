// Whether MAPIInitialize is in force in the process.
#pragma once

namespace simhost::mapi {

bool initialized();

}  // namespace simhost::mapi

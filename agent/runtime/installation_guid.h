// The installation GUID string: the installation writes it as the agent service's
// "ObjectGUID" Parameters value, and the agent makes its profile only when the two agree.
#pragma once

// 36 characters in registry form without braces; compared without regard to case.
const char szInstallationGuid[] = "3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3";

#pragma once
// pm-demo's dialog and drop parts.
#include "platform/pm/pm.h"

#include <string>

namespace demo {

// Registers the program's resources and the demo dialog's template.
bool RegisterDialogResources();
// Runs the demo dialog modally over owner; its result (DID_OK, DID_CANCEL).
ULONG RunDialogDemo(HWND owner);
// The full name of the first item of a DM_DROP's drag information, which it
// also ends the conversation for and frees; false when there is nothing to take.
bool DroppedPath(MPARAM dragInfo, std::string& path);

} // namespace demo

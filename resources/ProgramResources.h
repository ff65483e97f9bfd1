#pragma once
// The program's resources besides its pictures: the accelerator table, the
// strings and the dialog templates, and the call that registers all of them
// (pictures included) with the window system at start-up.
#include "platform/pm/pm.h"
#include "resources/ProgramIds.h"

#include <span>

namespace qel::res {

struct StringResource {
    ULONG Id;
    PCSZ Text;
};

std::span<const StringResource> Strings();
// The settings dialog: the dialog frame first, then its controls.
std::span<const DLGTITEM> SettingsDialog();

// Bitmaps (and the icon as a pointer), the accelerator table, the strings and
// the dialog templates; false when the window system refused one.
bool RegisterProgramResources();

} // namespace qel::res

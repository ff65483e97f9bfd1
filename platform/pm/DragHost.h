#pragma once
// Drops a host hands to the window system, at a desktop point. They are queued
// and performed on the window thread in turn with the other posted messages.
#include "platform/pm/pm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pm {

// A file manager drop: one item per path, its container the folder (ending in
// "/") and its source name the last name ("/" drops the root: container "/",
// name ""). The window under the point is asked with DM_DRAGOVER and gets
// DM_DROP only when it answers DOR_DROP; source (0: the window system's own)
// receives DM_ENDCONVERSATION from the target. False for an empty list, too
// many items or an over-long name.
bool HostDropFiles(int32_t x, int32_t y, const std::vector<std::string>& paths, HWND source = 0);
// A colour from a palette: PP_BACKGROUNDCOLOR (0x00RRGGBB) on the window under the point.
bool HostDropColour(int32_t x, int32_t y, uint32_t rgb);

} // namespace pm

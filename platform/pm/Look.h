#pragma once
// The light-grey 3-D look shared by the frame, its controls and the standard
// controls: raised and sunken edges, button faces, arrows.
#include "platform/pm/pm.h"

namespace pm {

// Light top-left and dark bottom-right (raised) or the reverse (sunken).
void DrawEdge(HPS hps, const RECTL& r, bool raised);
// A classic two-pixel bevel: an outer and an inner edge.
void DrawBevel(HPS hps, const RECTL& r, bool raised);
// A push-button face: grey fill inside a bevel, sunken while pressed.
void DrawButtonFace(HPS hps, const RECTL& r, bool pressed);
enum class ArrowDir { Up, Down, Left, Right };
void DrawArrow(HPS hps, const RECTL& r, ArrowDir dir, LONG colour);
// Draws one pixel in window coordinates.
void DrawPixel(HPS hps, LONG x, LONG y, LONG colour);

} // namespace pm

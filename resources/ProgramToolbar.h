#pragma once
// The viewer's toolbar: docked left as a column at start; the texts are the
// bubble texts exactly as shown, blanks included. The viewer keeps a copy of
// ProgramToolbar whose flags it changes when it re-creates the toolbar floating.
#include "resources/ProgramIds.h"
#include "ui/Toolbar.h"

namespace qel::ui {

inline constexpr ToolbarItem ProgramToolbarItems[] = {
    {ids::CmdPrevious, " previous picture "},
    {ids::CmdNext, " next picture "},
    {SeparatorId, ""},
    {ids::CmdFitWindow, " Fit Window"},
    {ids::CmdScaleUp, " Scale Up"},
    {ids::CmdScaleDown, " Scale Down"},
    {ids::CmdOverview, " Overview"},
    {SeparatorId, ""},
    {ids::CmdPlay, " play slide show "},
    {ids::CmdStop, " sotp slide show "},
    {SeparatorId, ""},
    {ids::CmdFaster, " Down SlideShow Time"},
    {ids::CmdSlower, " Up SlideShow Time"},
    {SeparatorId, ""},
    {ids::CmdSettings, " Setting"},
    {SeparatorId, ""},
    {ids::CmdExit, " Exit Application "},
    {0, ""},
};

inline constexpr ULONG ProgramToolbarId = ids::ToolbarId;
inline constexpr ToolbarDef ProgramToolbar{TBF_LEFT | TBF_VERTICAL | 0x01, ProgramToolbarId,
                                           ProgramToolbarItems};

} // namespace qel::ui

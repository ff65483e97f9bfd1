#pragma once
// The viewer's toolbar: docked left as a column at start; the texts are the
// bubble texts exactly as shown, blanks included.
#include "ui/Toolbar.h"

namespace qel::ui {

inline constexpr ToolbarItem ProgramToolbarItems[] = {
    {12001, " previous picture "},
    {12002, " next picture "},
    {SeparatorId, ""},
    {12005, " Fit Window"},
    {12003, " Scale Up"},
    {12004, " Scale Down"},
    {SeparatorId, ""},
    {12006, " play slide show "},
    {12007, " sotp slide show "},
    {SeparatorId, ""},
    {12010, " Down SlideShow Time"},
    {12009, " Up SlideShow Time"},
    {SeparatorId, ""},
    {12012, " Setting"},
    {SeparatorId, ""},
    {12008, " Exit Application "},
    {0, ""},
};

inline constexpr ULONG ProgramToolbarId = 11003;
inline constexpr ToolbarDef ProgramToolbar{TBF_LEFT | TBF_VERTICAL | 0x01, ProgramToolbarId,
                                           ProgramToolbarItems};

} // namespace qel::ui

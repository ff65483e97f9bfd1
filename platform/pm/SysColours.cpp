// The colour indexes and system colours, and how a space resolves a colour.
#include "platform/pm/PmInternal.h"

namespace pm {

// Turns a colour index into a 24-bit RGB number with red in the high byte, so CLR_RED gives
// 0xFF0000 and CLR_BLUE 0x0000FF. ResolveColour decides for a given space whether a value is an
// index or already RGB, and sends the indexes here. DesktopColour takes the desktop's fill from
// the same table. No state is kept, so a result depends on the arguments alone.
uint32_t IndexColour(LONG index) {
    switch (index) {
    case CLR_WHITE:
        return 0xFFFFFF;
    case CLR_BLACK:
        return 0x000000;
    case CLR_DEFAULT:
        return 0x000000;
    case CLR_BACKGROUND:
        return 0xFFFFFF;
    case CLR_BLUE:
        return 0x0000FF;
    case CLR_RED:
        return 0xFF0000;
    case CLR_PINK:
        return 0xFF00FF;
    case CLR_GREEN:
        return 0x00FF00;
    case CLR_CYAN:
        return 0x00FFFF;
    case CLR_YELLOW:
        return 0xFFFF00;
    case CLR_NEUTRAL:
        return 0x000000;
    case CLR_DARKGRAY:
        return 0x808080;
    case CLR_DARKBLUE:
        return 0x000080;
    case CLR_DARKRED:
        return 0x800000;
    case CLR_DARKPINK:
        return 0x800080;
    case CLR_DARKGREEN:
        return 0x008000;
    case CLR_DARKCYAN:
        return 0x008080;
    case CLR_BROWN:
        return 0x808000;
    case CLR_PALEGRAY:
        return 0xCCCCCC;
    case SYSCLR_BUTTONMIDDLE:
        return 0xCCCCCC;
    case SYSCLR_BUTTONLIGHT:
        return 0xFFFFFF;
    case SYSCLR_BUTTONDARK:
        return 0x808080;
    case SYSCLR_WINDOW:
        return 0xFFFFFF;
    case SYSCLR_WINDOWTEXT:
        return 0x000000;
    case SYSCLR_ACTIVETITLE:
        return 0x24508C;
    case SYSCLR_INACTIVETITLE:
        return 0xA8A8A8;
    case SYSCLR_ACTIVETITLETEXT:
        return 0xFFFFFF;
    case SYSCLR_INACTIVETITLETEXT:
        return 0x404040;
    case SYSCLR_DIALOGBACKGROUND:
        return 0xCCCCCC;
    case SYSCLR_SCROLLBAR:
        return 0xE2E2E2;
    case SYSCLR_BACKGROUND:
        return 0x3B6E8C;
    case SYSCLR_MENUTEXT:
        return 0x000000;
    case SYSCLR_ACTIVEBORDER:
        return 0xCCCCCC;
    case SYSCLR_INACTIVEBORDER:
        return 0xCCCCCC;
    case SYSCLR_WINDOWFRAME:
        return 0x404040;
    case SYSCLR_BUTTONDEFAULT:
        return 0x000000;
    case SYSCLR_DISABLEDTEXT:
        return 0x8C8C8C;
    case SYSCLR_HILITEBACKGROUND:
        return 0x24508C;
    case SYSCLR_HILITEFOREGROUND:
        return 0xFFFFFF;
    // An index without a case comes out black, the same as CLR_DEFAULT, so a caller cannot tell an
    // unknown index from a real black.
    default:
        return 0x000000;
    }
}

uint32_t ResolveColour(const PresSpace& ps, LONG colour) {
    // A negative value is looked up as an index even in an RGB space, since a colour held in the
    // low 24 bits is not negative.
    if (colour < 0 || !ps.Rgb) return IndexColour(colour);
    // Bits above the low 24 are dropped: 0x01123456 becomes 0x123456.
    return uint32_t(colour) & 0xFFFFFF;
}

uint32_t DesktopColour() {
    return IndexColour(SYSCLR_BACKGROUND);
}

} // namespace pm

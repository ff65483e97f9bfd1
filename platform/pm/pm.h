/*
 * Declares the types, constants, records and functions of an OS/2 style window system. A program
 * calls WinInitialize, registers a class with a window procedure, creates windows and a queue,
 * then passes what WinGetMsg yields to WinDispatchMsg. The procedure gets two pointer-sized
 * parameters per message, and the MPFROM and FROMMP helpers pack and unpack them. Handles for
 * windows, drawing and bitmaps are aliases of one 32-bit integer type, so the compiler does not
 * notice when one kind is passed for another.
 */
#pragma once
// The window system as the viewer calls it: classic names, numbers and records.
// Coordinates: origin bottom-left of the parent, y up, exclusive right/top.
// Handles are 32-bit; message parameters, results and window words that hold
// pointers are pointer-sized.
#include <cstddef>
#include <cstdint>

// ---- basic types -----------------------------------------------------------
using BYTE = uint8_t;
using CHAR = char;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = uint32_t;
using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;
using LHANDLE = uint32_t;
using HWND = LHANDLE;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HPS = LHANDLE;
using HBITMAP = LHANDLE;
using HPOINTER = LHANDLE;
using HACCEL = LHANDLE;
using HMODULE = LHANDLE;
using COLOR = LONG;
using MPARAM = void*;
using MRESULT = void*;
using PULONG = ULONG*;
using PHWND = HWND*;

// BOOL is a 32-bit integer here, not the C++ bool, so a result is best tested against zero instead
// of compared with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
// Zero stands for no handle of any kind; window creation and the window queries return it when
// they have nothing to give.
constexpr LHANDLE NULLHANDLE = 0;

using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

// ---- parameter packing -----------------------------------------------------
constexpr MPARAM MPVOID = nullptr;
// Drops const so that the pointer fits a parameter. The receiver must know whether it may write
// there, as the type no longer says so.
inline MPARAM MPFROMP(const void* p) {
    return const_cast<void*>(p);
}
// Goes through uintptr_t so that the 32-bit handle is widened with zeros where pointers have 64
// bits.
inline MPARAM MPFROMHWND(HWND h) {
    return reinterpret_cast<MPARAM>(uintptr_t(h));
}
// A negative LONG arrives as its 32-bit pattern: -1 travels as 0xFFFFFFFF, and becomes -1 again
// when LONGFROMMP's result is converted to LONG.
inline MPARAM MPFROMLONG(ULONG l) {
    return reinterpret_cast<MPARAM>(uintptr_t(l));
}
inline MPARAM MPFROMSHORT(USHORT s) {
    return reinterpret_cast<MPARAM>(uintptr_t(s));
}
// Puts s1 in the low half and s2 in the high half: 640 and 480 give 0x01E00280. The values are
// widened to ULONG first, because a USHORT would be promoted to signed int before the shift.
inline MPARAM MPFROM2SHORT(USHORT s1, USHORT s2) {
    return reinterpret_cast<MPARAM>(uintptr_t(ULONG(s1) | ULONG(s2) << 16));
}
// Keeps the low 32 bits only. A parameter that carries a pointer must be read with PVOIDFROMMP, or
// its upper half is lost on a 64-bit system.
inline ULONG LONGFROMMP(MPARAM mp) {
    return ULONG(reinterpret_cast<uintptr_t>(mp));
}
// The half comes back unsigned. A coordinate that may be negative needs a conversion to SHORT:
// 0xFFFF then reads as -1.
inline USHORT SHORT1FROMMP(MPARAM mp) {
    return USHORT(LONGFROMMP(mp));
}
// Undoes the second argument of MPFROM2SHORT: 0x01E00280 gives 0x01E0, which is 480.
inline USHORT SHORT2FROMMP(MPARAM mp) {
    return USHORT(LONGFROMMP(mp) >> 16);
}
inline HWND HWNDFROMMP(MPARAM mp) {
    return LONGFROMMP(mp);
}
inline void* PVOIDFROMMP(MPARAM mp) {
    return mp;
}
inline MRESULT MRFROMLONG(ULONG l) {
    return reinterpret_cast<MRESULT>(uintptr_t(l));
}
inline MRESULT MRFROMSHORT(USHORT s) {
    return reinterpret_cast<MRESULT>(uintptr_t(s));
}
// Parameters and results are the same pointer type, so the packing for parameters serves here too.
inline MRESULT MRFROM2SHORT(USHORT s1, USHORT s2) {
    return MPFROM2SHORT(s1, s2);
}
inline MRESULT MRFROMP(const void* p) {
    return const_cast<void*>(p);
}
// As with LONGFROMMP, only 32 bits survive; a result that is a pointer goes through PVOIDFROMMR.
inline ULONG LONGFROMMR(MRESULT mr) {
    return ULONG(reinterpret_cast<uintptr_t>(mr));
}
inline USHORT SHORT1FROMMR(MRESULT mr) {
    return USHORT(LONGFROMMR(mr));
}
inline USHORT SHORT2FROMMR(MRESULT mr) {
    return USHORT(LONGFROMMR(mr) >> 16);
}
inline void* PVOIDFROMMR(MRESULT mr) {
    return mr;
}

// ---- records ---------------------------------------------------------------
struct POINTL {
    LONG x = 0, y = 0;
};
// The lower left corner comes first, then the upper right, so {0, 0, cx, cy} covers a whole
// window. The width is xRight - xLeft, and the default value is an empty rectangle.
struct RECTL {
    LONG xLeft = 0, yBottom = 0, xRight = 0, yTop = 0;
};
using PPOINTL = POINTL*;
using PRECTL = RECTL*;

// A request to WinSetWindowPos in one record. The size and place fields stand in the order cy, cx,
// y, x, the reverse of that function's arguments, so filling them by name avoids a mix-up.
struct SWP {
    ULONG fl = 0;
    LONG cy = 0, cx = 0, y = 0, x = 0;
    // A sibling to go directly below, or HWND_TOP or HWND_BOTTOM. It is read only when fl has
    // SWP_ZORDER.
    HWND hwndInsertBehind = 0;
    HWND hwnd = 0;
    ULONG ulReserved1 = 0, ulReserved2 = 0;
};
using PSWP = SWP*;

struct QMSG {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr, mp2 = nullptr;
    ULONG time = 0;
    POINTL ptl;
    ULONG reserved = 0;
};
using PQMSG = QMSG*;

// What WM_CREATE finds behind mp2. The record lives in WinCreateWindow's own frame, so a handler
// must copy what it wants to keep. The values are those of the caller: the size is not yet clamped
// and the id not yet cut to 16 bits.
struct CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy, cx, y, x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
};

// Input and output of WinTrackRect: rclTrack is the rectangle being dragged, rclBoundary the
// limits, and fs takes the TF_ flags.
struct TRACKINFO {
    LONG cxBorder = 0, cyBorder = 0;
    LONG cxGrid = 0, cyGrid = 0;
    LONG cxKeyboard = 0, cyKeyboard = 0;
    RECTL rclTrack;
    RECTL rclBoundary;
    POINTL ptlMinTrackSize;
    POINTL ptlMaxTrackSize;
    ULONG fs = 0;
};
using PTRACKINFO = TRACKINFO*;

// One shortcut: fs takes AF_ flags, which say how key is to be read, and cmd is the command it
// raises.
struct ACCEL {
    USHORT fs, key, cmd;
};
// Resource form: cAccel entries follow the two 16-bit fields.
struct ACCELTABLE {
    USHORT cAccel;
    USHORT codepage;
    // Declared with one element but used as the start of cAccel entries. A table needs 4 + 6 *
    // cAccel bytes, so three entries take 22, more than sizeof reports.
    ACCEL aaccel[1];
};
using PACCELTABLE = ACCELTABLE*;

#pragma pack(push, 1)
// Laid out byte for byte like the header in a bitmap file, hence the packing. The order and width
// of the fields must not change.
struct BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx, cy;
    USHORT cPlanes, cBitCount;
    ULONG ulCompression, cbImage, cxResolution, cyResolution, cclrUsed, cclrImportant;
    USHORT usUnits, usReserved, usRecording, usRendering;
    ULONG cSize1, cSize2, ulColorEncoding, ulIdentifier;
};
// Blue comes first, as in the colour table of a bitmap file; the fourth byte is not a colour.
struct RGB2 {
    BYTE bBlue, bGreen, bRed, fcOptions;
};
// The same 64 bytes as BITMAPINFOHEADER2 with the colour table directly behind them: entry 2
// starts at 64 + 2 * 4 = 72.
struct BITMAPINFO2 {
    ULONG cbFix;
    ULONG cx, cy;
    USHORT cPlanes, cBitCount;
    ULONG ulCompression, cbImage, cxResolution, cyResolution, cclrUsed, cclrImportant;
    USHORT usUnits, usReserved, usRecording, usRendering;
    ULONG cSize1, cSize2, ulColorEncoding, ulIdentifier;
    RGB2 argbColor[1];
};
#pragma pack(pop)
// Stops the build if a field or the packing changes the size: 16 bytes up to cBitCount, then 24, 8
// and 16.
static_assert(sizeof(BITMAPINFOHEADER2) == 64);

// ---- window handles and words ----------------------------------------------
constexpr HWND HWND_DESKTOP = 1;
// Parent for windows that are never shown: IsShowing is false for anything below it, and Top finds
// no top level there.
constexpr HWND HWND_OBJECT = 2;
// This and HWND_BOTTOM name a place among siblings for hwndInsertBehind, not a window.
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

// The special indexes are negative, so they cannot collide with offsets into the window words,
// which start at 0.
constexpr LONG QWS_ID = -1;
constexpr LONG QWL_STYLE = -2;
constexpr LONG QWP_PFNWP = -3;
// The first window word. It exists only if the class was registered with a cbWindowData above
// zero.
constexpr LONG QWL_USER = 0;
// A frame's words: where restoring puts it (its own place while it is neither
// minimised nor maximised).
constexpr LONG QWS_XRESTORE = 0x0C, QWS_YRESTORE = 0x0E, QWS_CXRESTORE = 0x10, QWS_CYRESTORE = 0x12;

// Next means the sibling below and previous the one above. QW_TOP and QW_BOTTOM ask about the
// window's children, not its siblings.
constexpr LONG QW_NEXT = 0, QW_PREV = 1, QW_TOP = 2, QW_BOTTOM = 3, QW_OWNER = 4, QW_PARENT = 5;
// Answered by WinQueryWindow with the same owner field as QW_OWNER.
constexpr LONG QW_FRAMEOWNER = 7;

// Window styles.
constexpr ULONG WS_VISIBLE = 0x80000000;
constexpr ULONG WS_DISABLED = 0x40000000;
// Has the same bit value as CS_CLIPCHILDREN. WinCreateWindow sets it in the window's style when
// the class asks for it.
constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
constexpr ULONG WS_PARENTCLIP = 0x08000000;
constexpr ULONG WS_SAVEBITS = 0x04000000;
constexpr ULONG WS_SYNCPAINT = 0x02000000;
// WinQueryWindowPos reports this and WS_MAXIMIZED as SWP_MINIMIZE and SWP_MAXIMIZE.
constexpr ULONG WS_MINIMIZED = 0x01000000;
constexpr ULONG WS_MAXIMIZED = 0x00800000;
constexpr ULONG WS_ANIMATE = 0x00400000;
constexpr ULONG WS_TABSTOP = 0x00020000;
constexpr ULONG WS_GROUP = 0x00010000;

// Class styles.
constexpr ULONG CS_MOVENOTIFY = 0x1;
constexpr ULONG CS_SIZEREDRAW = 0x4;
constexpr ULONG CS_HITTEST = 0x8;
constexpr ULONG CS_CLIPCHILDREN = 0x20000000;

// Frame styles and creation flags.
constexpr ULONG FS_ICON = 0x1;
constexpr ULONG FS_ACCELTABLE = 0x2;
constexpr ULONG FS_SHELLPOSITION = 0x4;
constexpr ULONG FS_TASKLIST = 0x8;
constexpr ULONG FS_NOBYTEALIGN = 0x10;
constexpr ULONG FS_DLGBORDER = 0x80;
constexpr ULONG FS_BORDER = 0x100;
constexpr ULONG FS_SIZEBORDER = 0x800;

// Creation flags are numbered apart from the FS_ styles and must not be mixed with them: 0x8 is
// FCF_SIZEBORDER here but FS_TASKLIST there.
constexpr ULONG FCF_TITLEBAR = 0x1;
constexpr ULONG FCF_SYSMENU = 0x2;
constexpr ULONG FCF_MENU = 0x4;
constexpr ULONG FCF_SIZEBORDER = 0x8;
constexpr ULONG FCF_MINBUTTON = 0x10;
constexpr ULONG FCF_MAXBUTTON = 0x20;
// Both buttons together: 0x10 | 0x20.
constexpr ULONG FCF_MINMAX = 0x30;
constexpr ULONG FCF_VERTSCROLL = 0x40;
constexpr ULONG FCF_HORZSCROLL = 0x80;
constexpr ULONG FCF_DLGBORDER = 0x100;
constexpr ULONG FCF_BORDER = 0x200;
constexpr ULONG FCF_SHELLPOSITION = 0x400;
constexpr ULONG FCF_TASKLIST = 0x800;
constexpr ULONG FCF_NOBYTEALIGN = 0x1000;
constexpr ULONG FCF_NOMOVEWITHOWNER = 0x2000;
constexpr ULONG FCF_ICON = 0x4000;
constexpr ULONG FCF_ACCELTABLE = 0x8000;
// The sum of title bar, system menu, menu, size border, both buttons, shell position, task list,
// icon and accelerator table. Scroll bars and the two plain borders are not in it.
constexpr ULONG FCF_STANDARD = 0xCC3F;

constexpr USHORT FID_SYSMENU = 0x8002;
// The id by which WinSetWindowText finds the child that displays a frame's title, so a title bar
// needs exactly this id.
constexpr USHORT FID_TITLEBAR = 0x8003;
constexpr USHORT FID_MINMAX = 0x8004;
constexpr USHORT FID_MENU = 0x8005;
constexpr USHORT FID_VERTSCROLL = 0x8006;
constexpr USHORT FID_HORZSCROLL = 0x8007;
constexpr USHORT FID_CLIENT = 0x8008;

// Built-in classes. An atom in pointer form (WinClassAtom(0xFFFF0001)) and its
// "#1" name stand for the same class; the names are constants, so a table of
// dialog items made of them is filled at compile time, never by start-up code
// that may run after the table's own.
inline PCSZ WinClassAtom(ULONG atom) {
    // The result is a number in the form of a pointer and must not be read as text. Class lookup
    // recognises it by its value.
    return reinterpret_cast<PCSZ>(uintptr_t(atom));
}
inline constexpr PCSZ WC_FRAME = "#1";
inline constexpr PCSZ WC_BUTTON = "#3";
inline constexpr PCSZ WC_MENU = "#4";
inline constexpr PCSZ WC_STATIC = "#5";
inline constexpr PCSZ WC_ENTRYFIELD = "#6";
inline constexpr PCSZ WC_SCROLLBAR = "#8";
inline constexpr PCSZ WC_TITLEBAR = "#9";
// The digits are decimal, while atoms are often written in hexadecimal: 0xFFFF0026 stands for this
// class, as 0x26 is 38.
inline constexpr PCSZ WC_SLIDER = "#38";

// ---- window positions --------------------------------------------------------
constexpr ULONG SWP_SIZE = 0x1;
constexpr ULONG SWP_MOVE = 0x2;
constexpr ULONG SWP_ZORDER = 0x4;
constexpr ULONG SWP_SHOW = 0x8;
constexpr ULONG SWP_HIDE = 0x10;
// Leaves out the repaint of the area the window covers after the change.
constexpr ULONG SWP_NOREDRAW = 0x20;
// Skips WM_ADJUSTWINDOWPOS, so the window cannot alter the request. A frame still gets
// WM_MINMAXFRAME.
constexpr ULONG SWP_NOADJUST = 0x40;
// On a top level without SWP_ZORDER this also raises the window to the top. On a child it raises
// and activates the child's top level.
constexpr ULONG SWP_ACTIVATE = 0x80;
constexpr ULONG SWP_DEACTIVATE = 0x100;
// With SWP_MAXIMIZE and SWP_RESTORE, acts on frames only: the frame gets WM_MINMAXFRAME and fills
// in the place and size itself.
constexpr ULONG SWP_MINIMIZE = 0x400;
constexpr ULONG SWP_MAXIMIZE = 0x800;
constexpr ULONG SWP_RESTORE = 0x1000;

// ---- messages ------------------------------------------------------------------
constexpr ULONG WM_NULL = 0x00;
// mp1 is the control data and mp2 a CREATESTRUCT. A result other than 0 refuses the creation, and
// the window is destroyed.
constexpr ULONG WM_CREATE = 0x01;
// The children have been destroyed by the time a window gets this, but its own handle still works.
constexpr ULONG WM_DESTROY = 0x02;
// mp1 is 1 when the window was enabled and 0 when it was disabled; the style has changed already.
constexpr ULONG WM_ENABLE = 0x04;
// mp1 is 1 for shown and 0 for hidden. WinSetWindowPos sends it last of its notices, after WM_SIZE
// and WM_MOVE.
constexpr ULONG WM_SHOW = 0x05;
// Carries no values; the handler asks WinQueryWindowPos for the new place.
constexpr ULONG WM_MOVE = 0x06;
// mp1 packs the old width and height, mp2 the new ones. Sizes are clamped to 0 to 32767
// beforehand, so they fit the 16-bit halves.
constexpr ULONG WM_SIZE = 0x07;
// mp1 points to the SWP of a change not yet made, and what the handler writes there is what will
// be carried out. The record is gone after the call.
constexpr ULONG WM_ADJUSTWINDOWPOS = 0x08;
// WinSetWindowText sends this with two null parameters after storing the text, so a handler reads
// the new text from the window.
constexpr ULONG WM_SETWINDOWPARAMS = 0x0B;
constexpr ULONG WM_ACTIVATE = 0x0D;
constexpr ULONG WM_SETFOCUS = 0x0F;
constexpr ULONG WM_COMMAND = 0x20;
constexpr ULONG WM_SYSCOMMAND = 0x21;
constexpr ULONG WM_PAINT = 0x23;
constexpr ULONG WM_TIMER = 0x24;
constexpr ULONG WM_CLOSE = 0x29;
constexpr ULONG WM_QUIT = 0x2A;
constexpr ULONG WM_PRESPARAMCHANGED = 0x2F;
constexpr ULONG WM_CONTROL = 0x30;
constexpr ULONG WM_VSCROLL = 0x31;
constexpr ULONG WM_HSCROLL = 0x32;
constexpr ULONG WM_INITDLG = 0x3B;
constexpr ULONG WM_SYSCOLORCHANGE = 0x3C; // the display's colours changed (its profile)
constexpr ULONG WM_FORMATFRAME = 0x41;
constexpr ULONG WM_UPDATEFRAME = 0x42;
// mp1 points to the SWP whose place and size the frame is to fill in. It comes before
// WM_ADJUSTWINDOWPOS, which then sees the completed request.
constexpr ULONG WM_MINMAXFRAME = 0x46;
constexpr ULONG WM_QUERYBORDERSIZE = 0x4D;
constexpr ULONG WM_ERASEBACKGROUND = 0x4F;
constexpr ULONG WM_QUERYFRAMECTLCOUNT = 0x59;
constexpr ULONG WM_MOUSEMOVE = 0x70;
constexpr ULONG WM_BUTTON1DOWN = 0x71;
constexpr ULONG WM_BUTTON1UP = 0x72;
constexpr ULONG WM_BUTTON1DBLCLK = 0x73;
constexpr ULONG WM_BUTTON2DOWN = 0x74;
constexpr ULONG WM_BUTTON2UP = 0x75;
constexpr ULONG WM_BUTTON2DBLCLK = 0x76;
constexpr ULONG WM_CHAR = 0x7A;
// The mouse wheel, to the window under the pointer: mp1 the pointer (x, y) in
// window coordinates, mp2 the steps turned (SHORT1 up, away from the user;
// SHORT2 to the right). Unhandled, it scrolls the nearest frame's scroll bar.
constexpr ULONG WM_WHEEL = 0x7B;
// Messages private to a window class start here, above the system's own numbers.
constexpr ULONG WM_USER = 0x1000;

// WM_COMMAND sources (low word of mp2).
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
constexpr USHORT CMDSRC_ACCELERATOR = 3;
constexpr USHORT CMDSRC_OTHER = 0;

// WM_SYSCOMMAND codes.
constexpr USHORT SC_SIZE = 0x8000;
constexpr USHORT SC_MOVE = 0x8001;
constexpr USHORT SC_MINIMIZE = 0x8002;
constexpr USHORT SC_MAXIMIZE = 0x8003;
constexpr USHORT SC_CLOSE = 0x8004;
constexpr USHORT SC_RESTORE = 0x8008;

// ---- keyboard ------------------------------------------------------------------
// WM_CHAR mp1: flags (low 16), repeat (byte 2), scan code (byte 3);
// mp2: character (low 16), virtual key (high 16).
constexpr USHORT KC_CHAR = 0x0001;
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SCANCODE = 0x0004;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
constexpr USHORT KC_KEYUP = 0x0040;

// The numbers differ from the Windows ones of the same names: VK_TAB is 0x06 here and 0x09 there.
// A host has to translate its key codes.
constexpr USHORT VK_BUTTON1 = 0x01;
constexpr USHORT VK_BACKSPACE = 0x05;
constexpr USHORT VK_TAB = 0x06;
constexpr USHORT VK_BACKTAB = 0x07;
constexpr USHORT VK_NEWLINE = 0x08;
constexpr USHORT VK_SHIFT = 0x09;
constexpr USHORT VK_CTRL = 0x0A;
constexpr USHORT VK_ALT = 0x0B;
constexpr USHORT VK_ESC = 0x0F;
constexpr USHORT VK_SPACE = 0x10;
constexpr USHORT VK_PAGEUP = 0x11;
constexpr USHORT VK_PAGEDOWN = 0x12;
constexpr USHORT VK_END = 0x13;
constexpr USHORT VK_HOME = 0x14;
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_UP = 0x16;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DOWN = 0x18;
constexpr USHORT VK_INSERT = 0x1A;
constexpr USHORT VK_DELETE = 0x1B;
constexpr USHORT VK_ENTER = 0x1E;
// Function key n is VK_F1 + n - 1, so F5 is 0x24.
constexpr USHORT VK_F1 = 0x20; // F1 … F12 follow

// Accelerator flags.
constexpr USHORT AF_CHAR = 0x0001;
constexpr USHORT AF_VIRTUALKEY = 0x0002;
constexpr USHORT AF_SCANCODE = 0x0004;
constexpr USHORT AF_SHIFT = 0x0008;
constexpr USHORT AF_CONTROL = 0x0010;
constexpr USHORT AF_ALT = 0x0020;
// Makes the shortcut raise WM_SYSCOMMAND, with an SC_ code, in place of WM_COMMAND.
constexpr USHORT AF_SYSCOMMAND = 0x0100;

// ---- scroll bars ---------------------------------------------------------------
constexpr ULONG SBS_HORZ = 0;
constexpr ULONG SBS_VERT = 1;
constexpr ULONG SBM_SETSCROLLBAR = 0x1A0;
constexpr ULONG SBM_SETPOS = 0x1A1;
constexpr ULONG SBM_QUERYPOS = 0x1A2;
constexpr ULONG SBM_QUERYRANGE = 0x1A3;
constexpr ULONG SBM_SETTHUMBSIZE = 0x1A6;
// The vertical and horizontal names share their values. Whether WM_VSCROLL or WM_HSCROLL arrived
// tells the direction.
constexpr USHORT SB_LINEUP = 1, SB_LINELEFT = 1;
constexpr USHORT SB_LINEDOWN = 2, SB_LINERIGHT = 2;
constexpr USHORT SB_PAGEUP = 3, SB_PAGELEFT = 3;
constexpr USHORT SB_PAGEDOWN = 4, SB_PAGERIGHT = 4;
// Reported again and again while the slider is dragged; SB_SLIDERPOSITION gives the place where it
// was let go.
constexpr USHORT SB_SLIDERTRACK = 5;
constexpr USHORT SB_SLIDERPOSITION = 6;
constexpr USHORT SB_ENDSCROLL = 7;

// ---- system values and pointers ------------------------------------------------
constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;
constexpr LONG SV_CXVSCROLL = 22;
constexpr LONG SV_CYHSCROLL = 23;
constexpr LONG SV_CXBORDER = 24;
constexpr LONG SV_CYBORDER = 25;
constexpr LONG SV_CXSIZEBORDER = 26;
constexpr LONG SV_CYSIZEBORDER = 27;
constexpr LONG SV_CXDLGFRAME = 28;
constexpr LONG SV_CYDLGFRAME = 29;
constexpr LONG SV_CYTITLEBAR = 30;
constexpr LONG SV_CXMINMAXBUTTON = 31;
constexpr LONG SV_CYMINMAXBUTTON = 32;
constexpr LONG SV_CXDBLCLK = 33;
constexpr LONG SV_CYDBLCLK = 34;
constexpr LONG SV_CYMENU = 35;
constexpr LONG SV_DBLCLKTIME = 36;
constexpr LONG SV_CXICON = 37;
constexpr LONG SV_CYICON = 38;
constexpr LONG SV_CXPOINTER = 39;
constexpr LONG SV_CYPOINTER = 40;
constexpr LONG SV_CXVSLIDER = 41;
constexpr LONG SV_CYHSLIDER = 42;

constexpr LONG SPTR_ARROW = 1;
constexpr LONG SPTR_TEXT = 2;
constexpr LONG SPTR_WAIT = 3;
constexpr LONG SPTR_SIZE = 4;
constexpr LONG SPTR_MOVE = 5;
constexpr LONG SPTR_SIZENWSE = 6;
constexpr LONG SPTR_SIZENESW = 7;
constexpr LONG SPTR_SIZEWE = 8;
constexpr LONG SPTR_SIZENS = 9;
constexpr LONG SPTR_APPICON = 10;
constexpr LONG SPTR_ILLEGAL = 18;
constexpr LONG SPTR_HAND = 19; // an open hand: what is under it can be dragged

// ---- tracking --------------------------------------------------------------------
constexpr ULONG TF_LEFT = 0x1;
constexpr ULONG TF_TOP = 0x2;
constexpr ULONG TF_RIGHT = 0x4;
constexpr ULONG TF_BOTTOM = 0x8;
// The four sides together, 1 | 2 | 4 | 8: moving a rectangle is dragging all of its edges at once.
constexpr ULONG TF_MOVE = 0xF;
constexpr ULONG TF_SETPOINTERPOS = 0x10;
constexpr ULONG TF_GRID = 0x20;
constexpr ULONG TF_STANDARD = 0x40;
constexpr ULONG TF_ALLINBOUNDARY = 0x80;

// ---- drawing -----------------------------------------------------------------------
constexpr LONG CLR_FALSE = -5;
constexpr LONG CLR_TRUE = -4;
constexpr LONG CLR_DEFAULT = -3;
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_BACKGROUND = 0;
constexpr LONG CLR_BLUE = 1;
constexpr LONG CLR_RED = 2;
constexpr LONG CLR_PINK = 3;
constexpr LONG CLR_GREEN = 4;
constexpr LONG CLR_CYAN = 5;
constexpr LONG CLR_YELLOW = 6;
constexpr LONG CLR_NEUTRAL = 7;
constexpr LONG CLR_DARKGRAY = 8;
constexpr LONG CLR_DARKBLUE = 9;
constexpr LONG CLR_DARKRED = 10;
constexpr LONG CLR_DARKPINK = 11;
constexpr LONG CLR_DARKGREEN = 12;
constexpr LONG CLR_DARKCYAN = 13;
constexpr LONG CLR_BROWN = 14;
constexpr LONG CLR_PALEGRAY = 15;

constexpr LONG SYSCLR_BUTTONMIDDLE = -40;
constexpr LONG SYSCLR_BUTTONLIGHT = -41;
constexpr LONG SYSCLR_BUTTONDARK = -42;
constexpr LONG SYSCLR_WINDOW = -43;
constexpr LONG SYSCLR_WINDOWTEXT = -44;
constexpr LONG SYSCLR_ACTIVETITLE = -45;
constexpr LONG SYSCLR_INACTIVETITLE = -46;
constexpr LONG SYSCLR_ACTIVETITLETEXT = -47;
constexpr LONG SYSCLR_INACTIVETITLETEXT = -48;
constexpr LONG SYSCLR_DIALOGBACKGROUND = -49;
constexpr LONG SYSCLR_SCROLLBAR = -50;
constexpr LONG SYSCLR_BACKGROUND = -51;
constexpr LONG SYSCLR_MENUTEXT = -52;
constexpr LONG SYSCLR_ACTIVEBORDER = -53;
constexpr LONG SYSCLR_INACTIVEBORDER = -54;
constexpr LONG SYSCLR_WINDOWFRAME = -55;
constexpr LONG SYSCLR_BUTTONDEFAULT = -56;
constexpr LONG SYSCLR_DISABLEDTEXT = -57;
constexpr LONG SYSCLR_HILITEBACKGROUND = -58;
constexpr LONG SYSCLR_HILITEFOREGROUND = -59;

constexpr ULONG LCOL_RESET = 1;
constexpr LONG LCOLF_DEFAULT = 0;
constexpr LONG LCOLF_INDRGB = 1;
constexpr LONG LCOLF_CONSECRGB = 2;
// Selects plain RGB values: after this a colour number is read as 0xRRGGBB and no longer as an
// index.
constexpr LONG LCOLF_RGB = 3;

// DT_LEFT and DT_TOP are both zero, the defaults when no other alignment is given, so neither can
// be tested as a bit.
constexpr ULONG DT_LEFT = 0x0000;
// Measures the text and returns its extent in the rectangle, without drawing.
constexpr ULONG DT_QUERYEXTENT = 0x0002;
constexpr ULONG DT_UNDERSCORE = 0x0010;
constexpr ULONG DT_STRIKEOUT = 0x0020;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_VCENTER = 0x0400;
constexpr ULONG DT_BOTTOM = 0x0800;
constexpr ULONG DT_HALFTONE = 0x1000;
constexpr ULONG DT_MNEMONIC = 0x2000;
constexpr ULONG DT_WORDBREAK = 0x4000;
constexpr ULONG DT_ERASERECT = 0x8000;

// The TXTBOX_ numbers are positions in the point array that GpiQueryTextBox fills.
constexpr LONG TXTBOX_TOPLEFT = 0;
constexpr LONG TXTBOX_BOTTOMLEFT = 1;
constexpr LONG TXTBOX_TOPRIGHT = 2;
constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
constexpr LONG TXTBOX_CONCAT = 4;
// The array length needed to receive all five points.
constexpr LONG TXTBOX_COUNT = 5;

constexpr ULONG CBM_INIT = 0x4;
constexpr ULONG DBM_NORMAL = 0x0;
constexpr ULONG DBM_INVERT = 0x1;
constexpr ULONG DBM_HALFTONE = 0x2;
// Decides how WinDrawBitmap reads its destination pointer, so it must be set when a rectangle is
// passed.
constexpr ULONG DBM_STRETCH = 0x4;
constexpr ULONG DBM_IMAGEATTRS = 0x8;

constexpr LONG GPI_ERROR = 0;
constexpr LONG GPI_OK = 1;

// ---- presentation parameters ---------------------------------------------------
constexpr ULONG PP_FOREGROUNDCOLOR = 1;
constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
constexpr ULONG PP_BACKGROUNDCOLOR = 3;
constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
constexpr ULONG PP_FONTNAMESIZE = 15;
constexpr ULONG QPF_NOINHERIT = 0x1;
constexpr ULONG QPF_ID1COLORINDEX = 0x2;
constexpr ULONG QPF_ID2COLORINDEX = 0x4;
constexpr ULONG QPF_PURERGBCOLOR = 0x8;

// ---- start and end ---------------------------------------------------------------
HAB WinInitialize(ULONG options);
// Destroys the windows still alive, with their WM_DESTROY messages, before the state is reset.
// FALSE when the system was not initialised.
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last);
constexpr ULONG PM_REMOVE = 1, PM_NOREMOVE = 0;
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);

// ---- classes and windows -----------------------------------------------------------
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flStyleClient, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
BOOL WinIsChild(HWND hwnd, HWND hwndParent);

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, char* pchBuffer);

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
// Goes through WinSetWindowPos with SWP_SHOW or SWP_HIDE, so WM_SHOW comes only when the style
// really changes.
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
// Asks whether the ancestors are visible as well: a child with WS_VISIBLE inside a hidden frame
// gives FALSE.
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
// Applies the entries one after another and goes on after a failure, without undoing earlier ones;
// FALSE then means that at least one failed. Entries with no window are skipped.
BOOL WinSetMultWindowPos(HAB hab, const SWP* pswp, ULONG cswp);
// hwndInsertBehind comes back as the sibling directly above, or HWND_TOP, so it can be handed to
// WinSetWindowPos to return to the same place.
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
// In the window's own coordinates, so the lower left corner is always 0, 0. For the place in the
// parent use WinQueryWindowPos.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
// Converts the points in place; a handle of 0 means the desktop. From a window at desktop position
// (100, 50) to one at (30, 20), the point (5, 5) becomes (75, 35).
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND WinQueryFocus(HWND hwndDesktop);
HWND WinQueryActiveWindow(HWND hwndDesktop);
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

// ---- rectangles ----------------------------------------------------------------------
BOOL WinEqualRect(HAB hab, const RECTL* prcl1, const RECTL* prcl2);
BOOL WinIsRectEmpty(HAB hab, const RECTL* prcl);
BOOL WinIntersectRect(HAB hab, PRECTL prclDst, const RECTL* prcl1, const RECTL* prcl2);
BOOL WinUnionRect(HAB hab, PRECTL prclDst, const RECTL* prcl1, const RECTL* prcl2);
BOOL WinPtInRect(HAB hab, const RECTL* prcl, const POINTL* pptl);
BOOL WinOffsetRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);
BOOL WinInflateRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);

// ---- messages and timers ---------------------------------------------------------------
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2); // any thread
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
ULONG WinGetCurrentTime(HAB hab);

// ---- painting ------------------------------------------------------------------------
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);
// Pairs with WinEndPaint, while a space from WinGetPS goes back through WinReleasePS.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);
LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd);
BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG flCmd);
BOOL GpiSetColor(HPS hps, LONG lColor);
BOOL GpiMove(HPS hps, const POINTL* pptl);
LONG GpiLine(HPS hps, const POINTL* pptl);
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints);
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            const LONG* alTable);
LONG GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColorIndex);

// Bitmaps: the header (BITMAPINFOHEADER2 or a shorter OS/2 1.x / Windows header),
// colour table and bits a BMP file carries. The byte counts bound every read.
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions,
                        const BYTE* pbInitData, const BITMAPINFO2* pbmiInfoTable);
HBITMAP GpiCreateBitmapChecked(HPS hps, const void* info, size_t infoBytes, const BYTE* bits,
                               size_t bitsBytes);
BOOL GpiDeleteBitmap(HBITMAP hbm);
BOOL GpiQueryBitmapSize(HBITMAP hbm, LONG* cx, LONG* cy);
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst,
                   LONG clrFore, LONG clrBack, ULONG fl);
// WinDrawBitmap's destination is a point, or a rectangle with DBM_STRETCH.
inline BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const RECTL* prclDst,
                          LONG clrFore, LONG clrBack, ULONG fl) {
    // Passes the rectangle as a pointer to its first corner. Only DBM_STRETCH in fl tells the
    // other overload that a full RECTL lies behind it; this function does not add the flag.
    return WinDrawBitmap(hpsDst, hbm, pwrcSrc, reinterpret_cast<const POINTL*>(prclDst), clrFore,
                         clrBack, fl);
}

// ---- presentation parameters -------------------------------------------------------------
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs);

// ---- input ----------------------------------------------------------------------------------
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
HPOINTER WinQueryPointer(HWND hwndDesktop);
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad);
// 0x8000 while VK_SHIFT, VK_CTRL or VK_ALT is held, as the last key or wheel
// input reported it; 0 otherwise.
LONG WinGetKeyState(HWND hwndDesktop, LONG vkey);
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
BOOL WinTrackRect(HWND hwnd, HPS hps, PTRACKINFO pti);

// ---- accelerators and resources --------------------------------------------------------------
HACCEL WinCreateAccelTable(HAB hab, const ACCELTABLE* pAccelTable);
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
BOOL WinTranslateAccel(HAB hab, HWND hwnd, HACCEL haccel, PQMSG pqmsg);

// Resources of the program file, registered at start-up by the resource module.
constexpr ULONG RT_POINTER = 1;
constexpr ULONG RT_BITMAP = 2;
constexpr ULONG RT_DIALOG = 5;
constexpr ULONG RT_STRING = 6;
constexpr ULONG RT_ACCELTABLE = 8;
BOOL PmAddResource(ULONG type, ULONG id, const void* data, size_t bytes);
// Null when missing; the bytes stay valid until the process ends.
const BYTE* PmFindResource(ULONG type, ULONG id, size_t* bytes);

// Work on another thread that will post to the window thread (a background load):
// the headless host's "idle" waits until every begun piece of work has ended.
void PmBackgroundBegin();
// Has to be called once for each PmBackgroundBegin, also when the work fails, or the wait for idle
// does not end.
void PmBackgroundEnd();

// Standard controls, dialogs, resources, drag and drop.
#include "platform/pm/pmctl.h"

#pragma once
// Standard controls, dialogs, resources and direct manipulation (drag and drop)
// of the window system. Included by pm.h; the numbers the viewer passes are fixed,
// the rest are this window system's own.
#include "platform/pm/pm.h"

// ---- resources -----------------------------------------------------------------
// 24-bit pixel data (R, G, B, top row first) becomes a bitmap (RT_BITMAP) or an
// icon (RT_POINTER) resource that GpiLoadBitmap turns into a device bitmap.
BOOL PmAddBitmapResource(ULONG type, ULONG id, LONG cx, LONG cy, const BYTE* rgbTopFirst);
BOOL PmAddStringResource(ULONG id, PCSZ text);
// A bitmap of the resource; cx and cy are 0 or the resource's own size.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG cx, LONG cy);
HBITMAP PmLoadBitmapResource(ULONG type, ULONG id);
// Copies at most cchMax - 1 bytes and a terminating zero; the length copied, 0 when missing.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);

// One window of a dialog template. The first item is the dialog frame (its
// flCreateFlags are FCF_ flags); the others are its controls, first on top.
// Positions and sizes are dialog units, relative to the dialog's inside.
struct DLGTITEM {
    PCSZ pszClass; // a class name or a WC_ atom
    PCSZ pszText;
    ULONG flStyle;
    ULONG flCreateFlags;
    SHORT x, y, cx, cy;
    USHORT id;
    const void* pCtlData;
    USHORT cbCtlData;
};
// Stores the template in the resource form that WinLoadDlg reads back.
BOOL PmAddDialogResource(ULONG id, const DLGTITEM* items, ULONG count);

// Pixels per dialog unit, across and up: a quarter and an eighth of the 8 x 16
// system-font cell, fixed so that templates keep their geometry whatever face draws.
constexpr LONG DLGUNIT_CX = 2;
constexpr LONG DLGUNIT_CY = 2;

// ---- messages of the dialog manager and the controls --------------------------
constexpr ULONG WM_QUERYDLGCODE = 0x3A;
constexpr ULONG WM_MATCHMNEMONIC = 0x3D;

// WM_QUERYDLGCODE answers.
constexpr ULONG DLGC_BUTTON = 0x0002;
constexpr ULONG DLGC_RADIOBUTTON = 0x0004;
constexpr ULONG DLGC_STATIC = 0x0008;
constexpr ULONG DLGC_DEFAULT = 0x0010;
constexpr ULONG DLGC_PUSHBUTTON = 0x0020;
constexpr ULONG DLGC_SLIDER = 0x0080;

// ---- static control (WC_STATIC) ----------------------------------------------------
// The low bits choose the kind; SS_TEXT also takes DT_ alignment bits.
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_BITMAP = 0x0004;
constexpr ULONG SS_GROUPBOX = 0x0005;
constexpr ULONG SS_KINDMASK = 0x007F;
constexpr ULONG SM_SETHANDLE = 0x100;
constexpr ULONG SM_QUERYHANDLE = 0x101;

// ---- buttons (WC_BUTTON) -----------------------------------------------------------
constexpr ULONG BS_PUSHBUTTON = 0x0000;
constexpr ULONG BS_RADIOBUTTON = 0x0003;
constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
constexpr ULONG BS_DEFAULT = 0x0400;
constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;

constexpr ULONG BM_CLICK = 0x120;
constexpr ULONG BM_QUERYCHECKINDEX = 0x121;
constexpr ULONG BM_QUERYCHECK = 0x124;
constexpr ULONG BM_SETCHECK = 0x125;
constexpr ULONG BM_SETDEFAULT = 0x126;

// WM_CONTROL codes (high word of mp1; the low word is the control's id).
constexpr USHORT BN_CLICKED = 1;
constexpr USHORT BN_DBLCLICKED = 2;

// ---- slider (WC_SLIDER) --------------------------------------------------------------
constexpr ULONG SLS_HORIZONTAL = 0x0000;
constexpr ULONG SLS_VERTICAL = 0x0001;
constexpr ULONG SLS_CENTER = 0x0000;
constexpr ULONG SLS_BOTTOM = 0x0002;
constexpr ULONG SLS_TOP = 0x0004;
constexpr ULONG SLS_SNAPTOINCREMENT = 0x0008;
constexpr ULONG SLS_READONLY = 0x0100;

constexpr ULONG SLM_QUERYSCALETEXT = 0x36B;
constexpr ULONG SLM_QUERYSLIDERINFO = 0x36C;
constexpr ULONG SLM_QUERYTICKSIZE = 0x36E;
constexpr ULONG SLM_SETSCALETEXT = 0x370;
constexpr ULONG SLM_SETSLIDERINFO = 0x371;
constexpr ULONG SLM_SETTICKSIZE = 0x372;

constexpr USHORT SMA_RANGEVALUE = 0;
constexpr USHORT SMA_INCREMENTVALUE = 1;
constexpr USHORT SMA_SLIDERARMPOSITION = 3;
constexpr USHORT SMA_SETALLTICKS = 0xFFFF;

constexpr USHORT SLN_CHANGE = 1;
constexpr USHORT SLN_SLIDERTRACK = 2;

// Slider control data: the primary scale's increments and the pixels between them.
struct SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
};

// ---- dialogs ---------------------------------------------------------------------------
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xFFFF;

// Dialog positions count from the owner's origin unless the frame has FS_SCREENALIGN.
constexpr ULONG FS_SCREENALIGN = 0x200;

constexpr ULONG EDI_FIRSTTABITEM = 0;
constexpr ULONG EDI_LASTTABITEM = 1;
constexpr ULONG EDI_NEXTTABITEM = 2;
constexpr ULONG EDI_PREVTABITEM = 3;
constexpr ULONG EDI_FIRSTGROUPITEM = 4;
constexpr ULONG EDI_LASTGROUPITEM = 5;
constexpr ULONG EDI_NEXTGROUPITEM = 6;
constexpr ULONG EDI_PREVGROUPITEM = 7;

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// Runs the modal loop until WinDismissDlg: other windows' timers, posts and paints
// go on, the owner's frame is disabled meanwhile. The result WinDismissDlg gave.
ULONG WinProcessDlg(HWND hwndDlg);
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);

// ---- direct manipulation ------------------------------------------------------------
using HSTR = LHANDLE;

constexpr ULONG DM_ENDCONVERSATION = 0x32B;
constexpr ULONG DM_DRAGOVER = 0x32E;
constexpr ULONG DM_DROP = 0x32F;

constexpr USHORT DOR_NODROP = 0;
constexpr USHORT DOR_DROP = 1;
constexpr USHORT DOR_NODROPOP = 2;
constexpr USHORT DOR_NEVERDROP = 3;
constexpr USHORT DO_DEFAULT = 0xBFFE;
constexpr USHORT DO_COPY = 0x10;
constexpr USHORT DO_MOVE = 0x20;
constexpr ULONG DMFL_TARGETSUCCESSFUL = 1;
constexpr ULONG DMFL_TARGETFAIL = 2;

struct DRAGITEM {
    HWND hwndItem;
    ULONG ulItemID;
    HSTR hstrType;
    HSTR hstrRMF;
    HSTR hstrContainerName; // the folder holding the object, ending in "/"
    HSTR hstrSourceName;    // the object's name within it ("" for the root)
    HSTR hstrTargetName;
    SHORT cxOffset, cyOffset;
    USHORT fsControl;
    USHORT fsSupportedOps;
};
using PDRAGITEM = DRAGITEM*;

struct DRAGINFO {
    ULONG cbDraginfo;
    USHORT cbDragitem;
    USHORT usOperation;
    HWND hwndSource;
    SHORT xDrop, yDrop;
    USHORT cditem;
    USHORT usReserved;
};
using PDRAGINFO = DRAGINFO*;

HSTR DrgAddStrHandle(PCSZ psz);
BOOL DrgDeleteStrHandle(HSTR hstr);
// Copies at most cbBuffer - 1 bytes and a zero; the length copied.
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
ULONG DrgQueryStrNameLen(HSTR hstr);
// A drag information block with room for cditem items; freed with DrgFreeDraginfo.
PDRAGINFO DrgAllocDraginfo(ULONG cditem);
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i);
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);

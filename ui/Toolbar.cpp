// Toolbar frames: creation from a definition, natural size, item layout,
// the grip (drag to dock or float, double-click to turn) and separators.
#include "ui/Toolbar.h"

#include "ui/Layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qel::ui {

// Builds toolbar frames from definitions and keeps their size, item layout, docking side and
// orientation. CreateToolbarWindow makes a standard window whose client serves as the grip, adds
// buttons and separators as children, then subclasses the frame and hands its record to window
// word 0. From then on ToolbarFrameProc places the items whenever the frame is formatted, while
// GripProc turns drags and double-clicks into changes of the record's flags. A docked toolbar is
// arranged by sending WM_UPDATEFRAME to its parent; a floating one is resized by
// ComputeToolbarSize. SeparatorSize is shared by the toolbars and follows the button created last.
SeparatorExtent SeparatorSize;

namespace {

bool Vertical(const ToolbarRecord& rec) {
    return rec.Flags & TBF_VERTICAL;
}

bool IsSeparator(HWND item) {
    return WinQueryWindowUShort(item, QWS_ID) == USHORT(SeparatorId);
}

// A separator's size in a row or a column.
ToolbarSize SeparatorFor(bool vertical) {
    return vertical ? ToolbarSize{SeparatorSize.Across, SeparatorSize.Along}
                    : ToolbarSize{SeparatorSize.Along, SeparatorSize.Across};
}

// Items stack along the bar after the grip; the bar is as thick as its thickest item.
void AddItem(bool vertical, LONG cx, LONG cy, ToolbarSize& total) {
    if (vertical) {
        total.cx = std::max(total.cx, cx);
        total.cy += cy;
    } else {
        total.cy = std::max(total.cy, cy);
        total.cx += cx;
    }
}

ToolbarSize GripOnly(bool vertical) {
    return vertical ? ToolbarSize{0, GripThickness} : ToolbarSize{GripThickness, 0};
}

// Asks the frame for its current border, so after a change of border style the size must be
// computed again.
void AddBorder(HWND toolbar, ToolbarSize& size) {
    POINTL border{};
    WinSendMsg(toolbar, WM_QUERYBORDERSIZE, MPFROMP(&border), nullptr);
    size.cx += 2 * border.x;
    size.cy += 2 * border.y;
}

// Puts the grip of a floating toolbar under the pointer.
void MoveGripToPointer(HWND toolbar, const ToolbarRecord& rec) {
    SWP pos;
    WinQueryWindowPos(toolbar, &pos);
    POINTL ptr;
    WinQueryPointerPos(HWND_DESKTOP, &ptr);
    LONG x, y;
    if (Vertical(rec)) {
        x = ptr.x - pos.cx / 2;
        y = ptr.y - pos.cy + 4;
    } else {
        x = ptr.x - 4;
        y = ptr.y - pos.cy / 2;
    }
    WinSetWindowPos(toolbar, 0, x, y, 0, 0, SWP_MOVE);
}

// Changes only the two border bits of the style; WM_UPDATEFRAME then makes the frame take account
// of the new border.
void SetBorderStyle(HWND toolbar, ULONG border) {
    WinSetWindowBits(toolbar, QWL_STYLE, border, FS_BORDER | FS_DLGBORDER);
    WinSendMsg(toolbar, WM_UPDATEFRAME, MPFROMLONG(FCF_SIZEBORDER), nullptr);
}

// The parent frame's rectangle on the desktop, below its title bar and menu.
RECTL DockingArea(HWND frame) {
    RECTL r;
    WinQueryWindowRect(frame, &r);
    POINTL pts[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
    WinMapWindowPoints(frame, HWND_DESKTOP, pts, 2);
    r = RECTL{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    // With y growing upward, these heights come off yTop. A frame top at 700 with an 18 pixel menu
    // and a 20 pixel title bar gives a docking edge at 662.
    if (WinWindowFromID(frame, FID_MENU)) r.yTop -= WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    if (WinWindowFromID(frame, FID_TITLEBAR))
        r.yTop -= WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    return r;
}

// Button 1 down on the grip: the user drags the toolbar to float or dock it.
bool DragToolbar(HWND toolbar, ToolbarRecord& rec) {
    ToolbarSize size;
    ComputeToolbarSize(&size, toolbar);
    RECTL drag{0, 0, size.cx, size.cy};
    bool docked = rec.Flags & TBF_DOCKMASK;
    if (docked && Vertical(rec)) {
        SWP pos;
        WinQueryWindowPos(toolbar, &pos);
        // The tracked outline has the natural size, but a docked column's window can be taller.
        // The offset keeps the outline at the top, where the grip is: a window 400 high with a
        // natural height of 150 gives 250 to 400.
        WinOffsetRect(0, &drag, 0, pos.cy - size.cy);
    }
    if (TrackFixedRect(nullptr, &drag, toolbar) != 1) return false;

    HWND frame = rec.ParentFrame;
    bool haveFrame = frame && WinIsWindow(0, frame);
    ULONG side = 0;
    // Two dialog border widths are the snapping distance. Without a living parent frame the side
    // stays 0 and the toolbar ends up floating.
    if (haveFrame)
        side =
            DockSideFor(drag, DockingArea(frame), 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME),
                        2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME));
    // Hidden while border, parent and size change, so the steps in between are not seen.
    WinShowWindow(toolbar, FALSE);
    if (!docked && !side) WinSetWindowPos(toolbar, 0, drag.xLeft, drag.yBottom, 0, 0, SWP_MOVE);
    // A docked toolbar is always made floating first, even when it is about to dock again. Border
    // and flags change before the size is computed, because both feed into it.
    if (docked) {
        SetBorderStyle(toolbar, FS_DLGBORDER);
        rec.Flags &= ~TBF_DOCKMASK;
        WinSetParent(toolbar, HWND_DESKTOP, FALSE);
        ComputeToolbarSize(nullptr, toolbar);
        MoveGripToPointer(toolbar, rec);
    }
    if (side) {
        rec.Flags |= side;
        SetBorderStyle(toolbar, FS_BORDER);
        WinSetFocus(HWND_DESKTOP, frame);
        WinSetParent(toolbar, frame, FALSE);
        bool column = side == TBF_LEFT || side == TBF_RIGHT;
        // The side decides the orientation: left and right need a column, top and bottom a row.
        // The flag is flipped only if it disagrees.
        if (column != Vertical(rec)) rec.Flags ^= TBF_VERTICAL;
        ComputeToolbarSize(nullptr, toolbar);
    }
    // Lets the frame lay itself out again, whether it has gained the toolbar, lost it or had it
    // move to another side.
    if (haveFrame) WinSendMsg(frame, WM_UPDATEFRAME, nullptr, nullptr);
    WinShowWindow(toolbar, TRUE);
    WinSetWindowPos(toolbar, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    return true;
}

void PaintGrip(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    WinFillRect(hps, &r, CLR_PALEGRAY);
    POINTL p{r.xLeft + 2, r.yBottom + 2};
    // White along the left and top, black along the right and bottom, each two pixels in, makes
    // the grip look raised.
    GpiSetColor(hps, CLR_WHITE);
    GpiMove(hps, &p);
    p = {r.xLeft + 2, r.yTop - 2};
    GpiLine(hps, &p);
    p = {r.xRight - 2, r.yTop - 2};
    GpiLine(hps, &p);
    GpiSetColor(hps, CLR_BLACK);
    p = {r.xRight - 2, r.yBottom + 2};
    GpiLine(hps, &p);
    p = {r.xLeft + 2, r.yBottom + 2};
    GpiLine(hps, &p);
    WinEndPaint(hps);
}

// The previous procedure fills the first n entries of the array and gives the client the whole
// inner area. The items are appended after those entries, and the client is then cut down to the
// grip.
MRESULT FormatItems(HWND toolbar, ToolbarRecord& rec, MPARAM mp1, MPARAM mp2) {
    ULONG n = LONGFROMMR(rec.PreviousProc(toolbar, WM_FORMATFRAME, mp1, mp2));
    auto* swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
    HWND client = WinWindowFromID(toolbar, FID_CLIENT);
    SWP* grip = nullptr;
    for (ULONG i = 0; swp && i < n; ++i)
        if (swp[i].hwnd == client) grip = &swp[i];
    if (!grip) return MRFROMLONG(n);
    // Copied because the items are placed relative to the full client area, while the entry itself
    // is shrunk at the end.
    const SWP c = *grip;
    bool vertical = Vertical(rec);
    ToolbarSize sep = SeparatorFor(vertical);
    // A column fills from the top down. If the grip were 8 thick in a client 100 high, pos would
    // start at 92 and a button 20 high would go to y 72, leaving pos at 72. A row counts up from
    // the left.
    LONG pos = vertical ? c.cy - GripThickness : GripThickness;
    ULONG k = n;
    for (ULONG i = 0; i < rec.ItemCount; ++i) {
        HWND item = rec.ItemWindows[i];
        if (!item) continue;
        // Separators are resized on each formatting because their sides swap when the bar turns
        // and SeparatorSize may have changed since they were made. Buttons keep their size.
        if (IsSeparator(item))
            WinSetWindowPos(item, 0, 0, 0, sep.cx, sep.cy, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        SWP own;
        WinQueryWindowPos(item, &own);
        // Stays inside the array because WM_QUERYFRAMECTLCOUNT reports one extra entry per item
        // slot; slots without a window just leave entries unused.
        SWP& e = swp[k++];
        e = SWP{};
        e.fl = SWP_SIZE | SWP_MOVE | SWP_SHOW;
        e.cx = own.cx;
        e.cy = own.cy;
        e.hwnd = item;
        e.hwndInsertBehind = HWND_TOP;
        if (vertical) {
            e.x = c.x;
            e.y = c.y + pos - own.cy;
            pos -= own.cy;
        } else {
            e.x = c.x + pos;
            e.y = c.y;
            pos += own.cx;
        }
    }
    if (vertical) {
        // The grip moves up to the top of the column. y must be changed before cy, since it uses
        // the old height.
        grip->y += grip->cy - GripThickness;
        grip->cy = GripThickness;
    } else {
        grip->cx = GripThickness;
    }
    return MRFROMLONG(k);
}

// The toolbar leaves its cell when it goes; the bubble goes with it.
void ToolbarDestroyed(HWND toolbar, ToolbarRecord* rec) {
    if (rec->Bubble) WinDestroyWindow(rec->Bubble);
    rec->Bubble = 0;
    // Unlinks the toolbar from the cell's list before the frame is asked to update, so the frame
    // does not lay out a window that is going away.
    if (CellRecord* cell = QueryCellRecord(rec->ParentFrame)) {
        for (ToolbarNode** p = &cell->Toolbars; *p; p = &(*p)->Next)
            if ((*p)->Toolbar == toolbar) {
                ToolbarNode* gone = *p;
                *p = gone->Next;
                delete gone;
                break;
            }
        if ((rec->Flags & TBF_DOCKMASK) && WinIsWindow(0, rec->ParentFrame))
            WinSendMsg(rec->ParentFrame, WM_UPDATEFRAME, nullptr, nullptr);
    }
    // Messages still arriving after this find no record and get default processing.
    WinSetWindowPtr(toolbar, 0, nullptr);
    delete rec;
}

} // namespace

// Compares like edges only. Later tests override earlier ones, so in a corner bottom beats right,
// right beats top and top beats left. With both distances 8, a left edge at 105 against 100 gives
// left, but if the bottoms also lie within 8 the answer is bottom. 0 means no side is near.
ULONG DockSideFor(const RECTL& dragged, const RECTL& frame, LONG dx, LONG dy) {
    ULONG side = 0;
    if (std::abs(dragged.xLeft - frame.xLeft) <= dx) side = TBF_LEFT;
    if (std::abs(dragged.yTop - frame.yTop) <= dy) side = TBF_TOP;
    if (std::abs(dragged.xRight - frame.xRight) <= dx) side = TBF_RIGHT;
    if (std::abs(dragged.yBottom - frame.yBottom) <= dy) side = TBF_BOTTOM;
    return side;
}

// The window procedure is checked first because other windows, such as cell frames, keep different
// records in word 0. A null handle or a foreign window gives null.
ToolbarRecord* QueryToolbarRecord(HWND toolbar) {
    if (!toolbar ||
        WinQueryWindowPtr(toolbar, QWP_PFNWP) != reinterpret_cast<PVOID>(&ToolbarFrameProc))
        return nullptr;
    return static_cast<ToolbarRecord*>(WinQueryWindowPtr(toolbar, 0));
}

HWND CreateToolbarWindow(HWND owner, HWND parent, const ToolbarDef& def) {
    ULONG count = 0;
    // The list ends at command id 0. ProgramToolbarItems gives 16: eleven buttons and five
    // separators.
    while (def.Items && def.Items[count].CommandId != 0)
        ++count;
    std::unique_ptr<ToolbarRecord> rec(new (std::nothrow) ToolbarRecord{});
    if (!rec) return 0;
    // Zeroed, so a slot whose window could not be created reads as empty. The loops over the items
    // skip such slots.
    rec->ItemWindows.reset(new (std::nothrow) HWND[count + 1]());
    if (!rec->ItemWindows) return 0;
    rec->ItemCount = count;
    rec->Flags = def.Flags & 0xFF;
    // Top and bottom force a row; left and right do not force a column, so a definition has to
    // give TBF_VERTICAL itself, as ProgramToolbar does.
    if (rec->Flags & (TBF_TOP | TBF_BOTTOM)) rec->Flags &= ~TBF_VERTICAL;
    rec->ParentFrame = parent;

    bool docked = rec->Flags & TBF_DOCKMASK;
    ULONG frameFlags = (docked ? FCF_BORDER : FCF_DLGBORDER) | FCF_NOBYTEALIGN;
    HWND client = 0;
    HWND toolbar = WinCreateStdWindow(docked ? parent : HWND_DESKTOP,
                                      WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_PARENTCLIP,
                                      &frameFlags, ToolbarGripClass, "", 0, 0, def.Id, &client);
    if (!toolbar) return 0;
    // Floating, it is a top level of its own: owned by the frame, keys pressed while
    // it is active reach the frame's accelerators and it stays above the frame.
    WinSetOwner(toolbar, owner);

    bool vertical = Vertical(*rec);
    ToolbarSize size = GripOnly(vertical);
    for (ULONG i = 0; i < count; ++i) {
        const ToolbarItem& item = def.Items[i];
        HWND window = 0;
        bool button = item.CommandId != SeparatorId;
        if (!button) {
            ToolbarSize sep = SeparatorFor(vertical);
            window = WinCreateWindow(toolbar, ToolbarSeparatorClass, "", 0, 0, 0, sep.cx, sep.cy,
                                     toolbar, HWND_TOP, SeparatorId, nullptr, nullptr);
        } else if (auto* object = new (std::nothrow) NuTBClass) {
            window = object->CreateButton(owner, toolbar, item);
            if (window) {
                // The window owns the object from here on and deletes it on WM_DESTROY. If
                // creation failed, no window refers to the object and it is deleted below.
                WinSetWindowPtr(window, 0, object);
                ButtonRegistry().Add(object);
            } else {
                delete object;
            }
        }
        rec->ItemWindows[i] = window;
        if (!window) continue;
        SWP pos;
        // The size is read back from the window, since the item definition does not give one.
        WinQueryWindowPos(window, &pos);
        AddItem(vertical, pos.cx, pos.cy, size);
        // Separators take the thickness of the latest button. One created ahead of the first
        // button uses the earlier value until FormatItems resizes it.
        if (button) SeparatorSize = SeparatorExtent{7, vertical ? pos.cx : pos.cy};
    }
    AddBorder(toolbar, size);

    // PreviousProc must be in the record before the record goes into word 0, because
    // ToolbarFrameProc calls it as soon as it finds one.
    rec->PreviousProc = WinSubclassWindow(toolbar, ToolbarFrameProc);
    rec->Bubble = 0;
    // Ownership passes to the window; ToolbarDestroyed deletes the record.
    WinSetWindowPtr(toolbar, 0, rec.release());

    SWP at;
    WinQueryWindowPos(owner, &at);
    WinSetWindowPos(toolbar, 0, at.x + 4, at.y + 4, size.cx, size.cy,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW);
    return toolbar;
}

// Creates the toolbar and links it at the head of the cell's list. Returns 0 if the frame has no
// cell record or an allocation fails; in the latter case the finished toolbar is destroyed again.
HWND AttachToolbar(ToolbarDef def, HWND frame) {
    CellRecord* cell = QueryCellRecord(frame);
    if (!cell) return 0;
    HWND toolbar = CreateToolbarWindow(frame, frame, def);
    if (!toolbar) return 0;
    auto* node = new (std::nothrow) ToolbarNode{toolbar, cell->Toolbars};
    if (!node) {
        WinDestroyWindow(toolbar);
        return 0;
    }
    cell->Toolbars = node;
    WinSendMsg(frame, WM_UPDATEFRAME, nullptr, nullptr);
    return toolbar;
}

// With out set it only measures; with null it resizes the window. Two buttons of 24 by 22 and a
// separator 7 long make a row of grip plus 55 by 22, to which the border is added on both sides. A
// window that is not a toolbar yields an empty size.
void ComputeToolbarSize(ToolbarSize* out, HWND toolbar) {
    ToolbarRecord* rec = QueryToolbarRecord(toolbar);
    if (!rec) {
        if (out) *out = ToolbarSize{};
        return;
    }
    bool vertical = Vertical(*rec);
    ToolbarSize size = GripOnly(vertical);
    for (ULONG i = 0; i < rec->ItemCount; ++i) {
        HWND item = rec->ItemWindows[i];
        if (!item) continue;
        if (IsSeparator(item)) {
            ToolbarSize sep = SeparatorFor(vertical);
            AddItem(vertical, sep.cx, sep.cy, size);
        } else {
            SWP pos;
            WinQueryWindowPos(item, &pos);
            AddItem(vertical, pos.cx, pos.cy, size);
        }
    }
    AddBorder(toolbar, size);
    if (out)
        *out = size;
    else
        WinSetWindowPos(toolbar, 0, 0, 0, size.cx, size.cy, SWP_SIZE);
}

// Replaces the whole flags word, so side and orientation must be passed together. Parent and
// border stay as they are; RestoreToolbarPlace handles a change between docked and floating.
void SetToolbarFlags(ULONG flags, HWND toolbar) {
    ToolbarRecord* rec = QueryToolbarRecord(toolbar);
    if (!rec) return;
    rec->Flags = flags;
    WinSendMsg(WinQueryWindow(toolbar, QW_PARENT), WM_UPDATEFRAME, nullptr, nullptr);
}

ToolbarPlace QueryToolbarPlace(HWND toolbar) {
    ToolbarPlace place;
    const ToolbarRecord* rec = QueryToolbarRecord(toolbar);
    if (!rec) return place;
    place.Flags = rec->Flags;
    // The position is recorded only for a floating toolbar, as a docked one is placed by its
    // frame.
    if (!(rec->Flags & TBF_DOCKMASK)) {
        SWP pos;
        WinQueryWindowPos(toolbar, &pos);
        place.At = POINTL{pos.x, pos.y};
    }
    return place;
}

// Returns the same handle if nothing differs. Otherwise the old window is destroyed before the new
// one is made, so the caller must use the returned handle, which is 0 if the rebuild fails.
HWND RestoreToolbarPlace(HWND toolbar, ToolbarDef def, HWND frame, const ToolbarPlace& place) {
    if (QueryToolbarRecord(toolbar) && QueryToolbarPlace(toolbar) == place) return toolbar;
    // Rebuilt rather than moved: docking and floating differ in parent and border.
    if (toolbar) WinDestroyWindow(toolbar);
    def.Flags = place.Flags;
    HWND made = AttachToolbar(def, frame);
    if (made && !(place.Flags & TBF_DOCKMASK))
        WinSetWindowPos(made, 0, place.At.x, place.At.y, 0, 0, SWP_MOVE);
    return made;
}

MRESULT ToolbarFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* rec = static_cast<ToolbarRecord*>(WinQueryWindowPtr(hwnd, 0));
    if (!rec) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case LM_FINDWINDOW: {
        HWND found = 0;
        // The search runs to the end, so among items with the same id, such as separators, the
        // last one is returned.
        for (ULONG i = 0; i < rec->ItemCount; ++i)
            if (HWND item = rec->ItemWindows[i];
                item && WinQueryWindowUShort(item, QWS_ID) == SHORT1FROMMP(mp1))
                found = item;
        return MRFROMLONG(found);
    }
    case LM_QUERYTOOLBARFLAGS:
        return MRFROMLONG(rec->Flags);
    case WM_QUERYFRAMECTLCOUNT:
        // The frame sizes the array for WM_FORMATFRAME from this count; without the addition
        // FormatItems would write past its end.
        return MRFROMLONG(LONGFROMMR(rec->PreviousProc(hwnd, msg, mp1, mp2)) + rec->ItemCount);
    case WM_FORMATFRAME:
        return FormatItems(hwnd, *rec, mp1, mp2);
    case WM_DESTROY: {
        // The previous procedure runs first because its address is in the record that
        // ToolbarDestroyed deletes.
        MRESULT r = rec->PreviousProc(hwnd, msg, mp1, mp2);
        ToolbarDestroyed(hwnd, rec);
        return r;
    }
    default:
        return rec->PreviousProc(hwnd, msg, mp1, mp2);
    }
}

// The record belongs to the parent frame. While the toolbar is still being created there is none,
// and messages get default processing.
MRESULT GripProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND toolbar = WinQueryWindow(hwnd, QW_PARENT);
    ToolbarRecord* rec = QueryToolbarRecord(toolbar);
    if (!rec) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_ERASEBACKGROUND:
        WinFillRect(HPS(LONGFROMMP(mp1)), static_cast<const RECTL*>(PVOIDFROMMP(mp2)),
                    SYSCLR_BUTTONMIDDLE);
        return nullptr;
    case WM_PAINT:
        PaintGrip(hwnd);
        return nullptr;
    case WM_MOUSEMOVE:
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_MOVE, FALSE));
        return nullptr;
    case WM_BUTTON1DBLCLK:
        // A docked toolbar's orientation follows its side, so only a floating one can be turned.
        if (rec->Flags & TBF_DOCKMASK) return nullptr;
        rec->Flags ^= TBF_VERTICAL;
        WinShowWindow(toolbar, FALSE);
        // Resizes for the new orientation first; MoveGripToPointer then reads that size to bring
        // the grip back under the pointer.
        ComputeToolbarSize(nullptr, toolbar);
        MoveGripToPointer(toolbar, *rec);
        WinShowWindow(toolbar, TRUE);
        return nullptr;
    case WM_BUTTON1DOWN:
        if (DragToolbar(toolbar, *rec)) return nullptr;
        break;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT SeparatorProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    WinFillRect(hps, &r, CLR_PALEGRAY);
    // An etched groove: dark on the left and top, light on the right and bottom.
    LONG l = r.xLeft + 2, b = r.yBottom + 2, rt = r.xRight - 2, t = r.yTop - 2;
    const RECTL lines[4] = {
        {l, b, l + 1, t}, {l, t - 1, rt, t}, {rt - 1, b, rt, t}, {l, b, rt, b + 1}};
    const LONG colours[4] = {CLR_DARKGRAY, CLR_DARKGRAY, CLR_WHITE, CLR_WHITE};
    // The light strips come last and so take the corners they share with the dark ones.
    for (int i = 0; i < 4; ++i)
        WinFillRect(hps, &lines[i], colours[i]);
    WinEndPaint(hps);
    return nullptr;
}

} // namespace qel::ui

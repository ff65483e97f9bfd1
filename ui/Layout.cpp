// Cell frames: creation from definitions, the frame-control protocol that
// places docked toolbars and children, window lookup and the splitter bar.
#include "ui/Layout.h"

#include "ui/Toolbar.h"

#include <algorithm>
#include <new>

namespace qel::ui {

namespace {

// Builds a tree of frame windows from LayoutDef entries and keeps it laid out. CreateCell recurses
// through the definitions and hangs a CellRecord on word 0 of each cell frame. CellFrameProc then
// joins in the frame's own formatting: it announces extra controls, and FormatCell places docked
// toolbars, children and the client, which serves as the splitter bar. Dragging or turning that
// bar in CellClientProc changes the record and sends WM_UPDATEFRAME, which leads back to
// FormatCell. RegisterLayoutClasses has to run first, because cells need the client class and
// other code uses the anchor block it stores.
HAB AnchorBlock = 0;

constexpr PCSZ CellClientClass = "Vel.Cell.Client";

bool FirstVisible(const CellRecord& r) {
    return r.FirstChild && !(r.Flags & LF_FIRSTHIDDEN);
}
bool SecondVisible(const CellRecord& r) {
    return r.SecondChild && !(r.Flags & LF_SECONDHIDDEN);
}

ULONG DockedSide(HWND toolbar) {
    return LONGFROMMR(WinSendMsg(toolbar, LM_QUERYTOOLBARFLAGS, nullptr, nullptr)) & TBF_DOCKMASK;
}

// Counts the entries FormatCell appends: visible children and docked toolbars. The answer to
// WM_QUERYFRAMECTLCOUNT is based on it and sizes the SWP array, so a control placed there but not
// counted here would be written past the end.
ULONG ExtraControls(const CellRecord& r) {
    ULONG n = (FirstVisible(r) ? 1 : 0) + (SecondVisible(r) ? 1 : 0);
    for (ToolbarNode* t = r.Toolbars; t; t = t->Next)
        if (DockedSide(t->Toolbar)) ++n;
    return n;
}

// A subclass installed for a definition; finds its block in window word 0 and
// frees it when the window goes.
MRESULT BlockProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* block = static_cast<ProcBlock*>(WinQueryWindowPtr(hwnd, 0));
    if (!block) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    MRESULT r = block->Procedure(hwnd, msg, mp1, mp2);
    // The installed procedure may have changed word 0 while handling the message, so the block is
    // freed only if it is still the one stored there.
    if (msg == WM_DESTROY && WinQueryWindowPtr(hwnd, 0) == block) {
        WinSetWindowPtr(hwnd, 0, nullptr);
        delete block;
    }
    return r;
}

// Installs proc on hwnd with a procedure block in word 0. Without memory the
// window keeps its own procedure; a window without a word for the block gets
// the procedure directly.
void SubclassWithBlock(HWND hwnd, PFNWP proc) {
    auto* block = new (std::nothrow) ProcBlock{nullptr, proc};
    if (!block) return;
    // The block is stored before BlockProc is installed, so that BlockProc finds it from its first
    // message on.
    if (!WinSetWindowPtr(hwnd, 0, block)) {
        delete block;
        WinSubclassWindow(hwnd, proc);
        return;
    }
    block->PreviousProc = WinSubclassWindow(hwnd, BlockProc);
}

void FreeToolbarList(CellRecord* rec) {
    while (ToolbarNode* t = rec->Toolbars) {
        rec->Toolbars = t->Next;
        // A floating toolbar outlives its cell: it no longer has one to dock to.
        if (ToolbarRecord* tr = QueryToolbarRecord(t->Toolbar)) tr->ParentFrame = 0;
        delete t;
    }
}

SWP PlacedEntry(const SWP& c, HWND hwnd, HWND behind) {
    SWP e = c;
    e.fl |= SWP_SIZE | SWP_MOVE;
    e.hwnd = hwnd;
    e.hwndInsertBehind = behind;
    return e;
}

// Lets the original frame procedure place the standard controls, then carves toolbars and children
// out of the client's rectangle c. With c at (0,0), 400 by 300, a top toolbar 30 high gets y = 270
// and leaves a height of 270; a left toolbar 40 wide then gets that height and leaves c at (40,0),
// 360 by 270. Returns the number of entries used.
MRESULT FormatCell(HWND frame, CellRecord& rec, MPARAM mp1, MPARAM mp2) {
    ULONG n = LONGFROMMR(rec.PreviousProc(frame, WM_FORMATFRAME, mp1, mp2));
    auto* swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
    // The client is taken to be the last standard entry, so n must be at least 1 before n - 1 is
    // used as an index. With nothing to add, the client keeps the whole area.
    if (!swp || ExtraControls(rec) == 0 || n < 1) return MRFROMLONG(n);
    SWP& client = swp[n - 1];
    SWP c = client;
    HWND insert = client.hwnd;
    ULONG k = n;
    auto add = [&](HWND tb, LONG x, LONG y, LONG cx, LONG cy) {
        // SWP lists cy before cx and y before x, hence the swapped order. Each control goes behind
        // the one added before it.
        swp[k++] = SWP{SWP_SIZE | SWP_MOVE | SWP_SHOW, cy, cx, y, x, insert, tb};
        insert = tb;
    };
    // Rows at the top and bottom first, so that columns fit between them.
    for (int pass = 0; pass < 2; ++pass)
        for (ToolbarNode* t = rec.Toolbars; t; t = t->Next) {
            // The list is newest first, so of two toolbars on the same side the one attached last
            // lies outermost.
            ULONG side = DockedSide(t->Toolbar);
            bool row = side == TBF_TOP || side == TBF_BOTTOM;
            bool column = side == TBF_LEFT || side == TBF_RIGHT;
            if (pass == 0 ? !row : !column) continue;
            ToolbarSize size;
            ComputeToolbarSize(&size, t->Toolbar);
            switch (side) {
            case TBF_TOP:
                add(t->Toolbar, c.x, c.y + c.cy - size.cy, c.cx, size.cy);
                c.cy -= size.cy;
                break;
            case TBF_BOTTOM:
                add(t->Toolbar, c.x, c.y, c.cx, size.cy);
                c.y += size.cy;
                c.cy -= size.cy;
                break;
            case TBF_LEFT:
                add(t->Toolbar, c.x, c.y, size.cx, c.cy);
                c.x += size.cx;
                c.cx -= size.cx;
                break;
            default: // right
                add(t->Toolbar, c.x + c.cx - size.cx, c.y, size.cx, c.cy);
                c.cx -= size.cx;
                break;
            }
        }
    // Kept for DragBar, which uses it as the limits of the drag and as the total for the new
    // percentage.
    rec.Area = RECTL{c.x, c.y, c.x + c.cx, c.y + c.cy};

    bool first = FirstVisible(rec), second = SecondVisible(rec);
    if (!first || !second) {
        // The bar has no purpose without two visible children, so the client is flattened to no
        // height and a lone child takes all of c.
        client.cy = 0;
        HWND child = second ? rec.SecondChild : first ? rec.FirstChild : 0;
        if (child) swp[k++] = PlacedEntry(c, child, insert);
        return MRFROMLONG(k);
    }

    bool across = (rec.Flags & LF_KINDMASK) == LF_SIDEBYSIDE;
    // The sizes run along the split direction, and positions follow from them. For 400 pixels
    // split into 120, a bar of 2 and 278, the second child starts at 122 and ends exactly at 400.
    SplitSizes s = SplitArea(rec.Flags, rec.Percent, rec.FixedSize, across ? c.cx : c.cy);
    SWP a = PlacedEntry(c, rec.FirstChild, insert);
    SWP b = PlacedEntry(c, rec.SecondChild, rec.FirstChild);
    if (across) {
        a.cx = s.First;
        b.x = c.x + s.First + s.Bar;
        b.cx = s.Second;
    } else {
        a.cy = s.First;
        b.y = c.y + s.First + s.Bar;
        b.cy = s.Second;
    }
    if (s.Bar) {
        client.x = c.x;
        client.y = c.y;
        client.cx = c.cx;
        client.cy = c.cy;
        if (across) {
            client.x = c.x + s.First;
            client.cx = s.Bar;
        } else {
            client.y = c.y + s.First;
            client.cy = s.Bar;
        }
    } else {
        // Without a bar the client must take no room, or it would lie over the children.
        client.cx = client.cy = 0;
    }
    swp[k++] = a;
    swp[k++] = b;
    return MRFROMLONG(k);
}

// Floating toolbars stay directly above their frame in the z-order.
void KeepToolbarsAbove(CellRecord& rec, PSWP swp) {
    // Builds a chain: if the frame is to go behind W and has floating toolbars T1 and T2, the
    // order becomes W, T1, T2, frame. The frame's own request is changed only if at least one
    // toolbar was moved.
    HWND insert = swp->hwndInsertBehind;
    HWND last = 0;
    for (ToolbarNode* t = rec.Toolbars; t; t = t->Next) {
        if (DockedSide(t->Toolbar) || !WinIsWindow(0, t->Toolbar)) continue;
        WinSetWindowPos(t->Toolbar, insert, 0, 0, 0, 0, SWP_ZORDER);
        insert = last = t->Toolbar;
    }
    if (last) swp->hwndInsertBehind = last;
}

bool IdMatches(HWND hwnd, ULONG id) {
    // Window ids are 16-bit words, so the wanted id is cut to the same width before comparing.
    return WinQueryWindowUShort(hwnd, QWS_ID) == USHORT(id);
}

HWND FindIn(HWND hwnd, ULONG id) {
    if (!hwnd) return 0;
    if (IdMatches(hwnd, id)) return hwnd;
    // A nested cell or a toolbar answers this message by searching its own contents, which makes
    // the lookup recursive.
    return HWNDFROMMP(WinSendMsg(hwnd, LM_FINDWINDOW, MPFROMLONG(id & 0xFFFF), nullptr));
}

// The order decides between equal ids: toolbars and their items first, then the frame itself, then
// the first child's subtree and last the second's.
HWND FindInCell(HWND frame, const CellRecord& rec, ULONG id) {
    for (ToolbarNode* t = rec.Toolbars; t; t = t->Next)
        if (HWND h = FindIn(t->Toolbar, id)) return h;
    if (IdMatches(frame, id)) return frame;
    if (HWND h = FindIn(rec.FirstChild, id)) return h;
    return FindIn(rec.SecondChild, id);
}

// The cell whose client is hwnd, or null.
CellRecord* CellOfClient(HWND hwnd) {
    HWND frame = WinQueryWindow(hwnd, QW_PARENT);
    CellRecord* rec = frame ? QueryCellRecord(frame) : nullptr;
    // Attached is tested because the client exists, and may get messages, before the cell's
    // children have been created.
    return rec && rec->Attached && rec->Client == hwnd ? rec : nullptr;
}

void PaintBar(HWND hwnd, const CellRecord& rec) {
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    bool fixed = rec.Flags & LF_FIXED;
    bool upright = (rec.Flags & LF_KINDMASK) == LF_SIDEBYSIDE;
    // Raised: light edge first (left or top); sunken in fixed mode.
    LONG colours[2];
    if (upright) {
        colours[0] = fixed ? CLR_BLACK : CLR_WHITE;
        colours[1] = fixed ? CLR_WHITE : CLR_BLACK;
    } else {
        colours[0] = fixed ? CLR_WHITE : CLR_BLACK;
        colours[1] = fixed ? CLR_BLACK : CLR_WHITE;
    }
    // Two one-pixel lines fill the bar, matching a SplitterThickness of 2; a thicker bar would
    // need more colours.
    for (LONG i = 0; i < 2; ++i) {
        GpiSetColor(hps, colours[i]);
        POINTL from, to;
        if (upright) {
            from = {r.xLeft + i, r.yTop - 1};
            to = {r.xLeft + i, r.yBottom};
        } else {
            from = {r.xLeft, r.yBottom + i};
            to = {r.xRight - 1, r.yBottom + i};
        }
        GpiMove(hps, &from);
        GpiLine(hps, &to);
    }
    WinEndPaint(hps);
}

// Tracks the bar within the area left by the toolbars. Area is in frame coordinates and is mapped
// to the desktop first, because TrackFixedRect takes its boundary and returns the moved rectangle
// in desktop coordinates.
void DragBar(HWND hwnd, CellRecord& rec) {
    HWND frame = WinQueryWindow(hwnd, QW_PARENT);
    RECTL bar;
    WinQueryWindowRect(hwnd, &bar);
    POINTL area[2] = {{rec.Area.xLeft, rec.Area.yBottom}, {rec.Area.xRight, rec.Area.yTop}};
    WinMapWindowPoints(frame, HWND_DESKTOP, area, 2);
    RECTL boundary{area[0].x, area[0].y, area[1].x, area[1].y};
    if (TrackFixedRect(&boundary, &bar, hwnd) != 1) return;
    bool across = (rec.Flags & LF_KINDMASK) == LF_SIDEBYSIDE;
    USHORT moved = USHORT(across ? bar.xLeft - boundary.xLeft : bar.yBottom - boundary.yBottom);
    USHORT total =
        USHORT(across ? boundary.xRight - boundary.xLeft : boundary.yTop - boundary.yBottom);
    if (total == 0) return;
    // A bar dropped 150 pixels into 600 gives 25 percent. The limits of 2 and 98 keep the bar from
    // being pushed right up against either end.
    rec.Percent = std::clamp<LONG>(LONG(ULONG(moved) * 100 / total), 2, 98);
    WinSendMsg(frame, WM_UPDATEFRAME, nullptr, nullptr);
}

} // namespace

// The four bits count tens: 3 gives 30 percent. Zero and values above 9 fall back to an even
// split.
LONG SharePercent(ULONG flags) {
    ULONG tens = (flags >> 8) & 0xF;
    return tens >= 1 && tens <= 9 ? LONG(tens * 10) : 50;
}

// Divides total between the children, then takes the bar out of one of them. 400 pixels at 30
// percent with a bar give 120, 278 and 2. With LF_FIXED, LF_FIRSTFIXED, a fixed size of 100 and a
// bar they give 98, 300 and 2: the fixed child pays for the bar.
SplitSizes SplitArea(ULONG flags, LONG percent, LONG fixedSize, LONG total) {
    // Sizes are 16-bit values; a total too small for the bar or the fixed
    // child leaves the other child at 0 rather than wrapping.
    LONG t = USHORT(std::max<LONG>(total, 0));
    LONG first, second;
    if ((flags & LF_FIXED) && (flags & (LF_FIRSTFIXED | LF_SECONDFIXED)) && fixedSize > 0) {
        LONG fixed = USHORT(fixedSize);
        LONG other = std::max<LONG>(t - fixed, 0);
        bool firstFixed = flags & LF_FIRSTFIXED;
        first = firstFixed ? fixed : other;
        second = firstFixed ? other : fixed;
    } else {
        first = LONG(ULONG(t) * ULONG(std::clamp<LONG>(percent, 0, 100)) / 100);
        second = t - first;
    }
    LONG bar = 0;
    if (flags & LF_BAR) {
        bar = SplitterThickness;
        LONG& loser = (flags & LF_FIRSTFIXED) ? first : second;
        loser = std::max<LONG>(loser - bar, 0);
    }
    return {first, second, bar};
}

// Changes the kind on each turn but swaps the children only when leaving side by side. A left and
// B right become B at the bottom and A on top, then B left and A right; four turns restore the
// order. Percent is untouched and so applies to whichever window is FirstChild now.
void TurnSplit(CellRecord& rec) {
    ULONG f = rec.Flags;
    ULONG kind = f & LF_KINDMASK;
    if (kind == LF_SIDEBYSIDE) std::swap(rec.FirstChild, rec.SecondChild);
    kind = kind == LF_SIDEBYSIDE ? LF_STACKED : LF_SIDEBYSIDE;
    // The else matters: a second independent test would see the bit just set and turn it straight
    // back.
    auto exchange = [&f](ULONG a, ULONG b) {
        if (f & a)
            f = (f & ~a) | b;
        else if (f & b)
            f = (f & ~b) | a;
    };
    exchange(LF_FIRSTHIDDEN, LF_SECONDHIDDEN);
    exchange(LF_FIRSTFIXED, LF_SECONDFIXED);
    rec.Flags = (f & ~LF_KINDMASK) | kind;
}

void RegisterLayoutClasses(HAB hab) {
    AnchorBlock = hab;
    // The 4 extra bytes are window word 0, where SubclassWithBlock can store its block.
    WinRegisterClass(hab, CellClientClass, CellClientProc, CS_SIZEREDRAW, 4);
    WinRegisterClass(hab, ToolbarGripClass, GripProc, CS_SIZEREDRAW, 4);
    WinRegisterClass(hab, ToolbarSeparatorClass, SeparatorProc, CS_SIZEREDRAW, 4);
}

HAB QueryAnchorBlock() {
    return AnchorBlock;
}

// Word 0 means something else in other windows, so the pointer is trusted as a CellRecord only if
// the window procedure is CellFrameProc. A frame subclassed again on top of that is no longer
// recognised.
CellRecord* QueryCellRecord(HWND frame) {
    if (!frame) return nullptr;
    PVOID proc = WinQueryWindowPtr(frame, QWP_PFNWP);
    if (proc != reinterpret_cast<PVOID>(&CellFrameProc)) return nullptr;
    return static_cast<CellRecord*>(WinQueryWindowPtr(frame, 0));
}

// Returns 0 for a null definition, LF_NONE or a failed window or record. A child that cannot be
// created leaves its handle 0, and the layout then treats it as not visible.
HWND CreateCell(HWND owner, HWND parent, const LayoutDef* def) {
    if (!def) return 0;
    ULONG kind = def->Flags & LF_KINDMASK;
    if (kind == LF_NONE) return 0;
    if (kind == LF_PLAIN) {
        HWND w = WinCreateWindow(parent, def->ClassName, def->Text, def->Style, 0, 0, 0, 0, owner,
                                 HWND_TOP, def->Id, nullptr, nullptr);
        if (w && def->WindowProc) SubclassWithBlock(w, def->WindowProc);
        return w;
    }

    auto* rec = new (std::nothrow) CellRecord{};
    if (!rec) return 0;
    // Only the low byte is kept, so the share in bits 8-11 has to be read from the definition, not
    // from the record.
    rec->Flags = def->Flags & 0xFF;
    if (def->Flags & (LF_FIXED | LF_FIRSTFIXED | LF_SECONDFIXED)) rec->FixedSize = def->FixedSize;
    rec->Percent = SharePercent(def->Flags);

    ULONG frameFlags = def->Style;
    ULONG style = WS_VISIBLE | (frameFlags & FCF_MINMAX ? WS_ANIMATE : 0);
    HWND frame = WinCreateStdWindow(parent, style, &frameFlags, CellClientClass, def->Text, 0, 0,
                                    def->Id, &rec->Client);
    if (!frame) {
        delete rec;
        return 0;
    }
    WinSetOwner(frame, owner);
    // The record sits in word 0 from here on, but the cell only acts on it
    // once its children exist; until then messages pass straight on.
    rec->FrameProc = def->WindowProc;
    WinSetWindowPtr(frame, 0, rec);
    rec->PreviousProc = WinSubclassWindow(frame, CellFrameProc);
    if (def->ClientProc) SubclassWithBlock(rec->Client, def->ClientProc);
    // With an owner given, the whole subtree shares it. Without one this frame becomes the owner
    // passed down, so windows deep in the tree are owned by the topmost cell.
    if (owner)
        WinSetOwner(rec->Client, owner);
    else
        owner = frame;
    if (def->FirstChild) rec->FirstChild = CreateCell(owner, frame, def->FirstChild);
    if (def->SecondChild) rec->SecondChild = CreateCell(owner, frame, def->SecondChild);
    // Set last: from now on CellFrameProc formats, searches and calls the definition's own frame
    // procedure, which can rely on both child handles being filled in.
    rec->Attached = true;
    return frame;
}

HWND FindLayoutWindow(ULONG id, HWND hwnd) {
    return HWNDFROMMP(WinSendMsg(hwnd, LM_FINDWINDOW, MPFROMLONG(id), nullptr));
}

// The rectangle comes in hwnd's coordinates and is changed only when the answer is 1, while the
// boundary must already be in desktop coordinates.
LONG TrackFixedRect(const RECTL* boundary, RECTL* rect, HWND hwnd) {
    if (!rect) return 0;
    TRACKINFO ti;
    ti.cxBorder = ti.cyBorder = ti.cxGrid = ti.cyGrid = ti.cxKeyboard = ti.cyKeyboard = 1;
    POINTL pts[2] = {{rect->xLeft, rect->yBottom}, {rect->xRight, rect->yTop}};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, pts, 2);
    ti.rclTrack = RECTL{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    ti.rclBoundary = boundary ? *boundary : RECTL{-3000, -3000, 3000, 3000};
    LONG cx = ti.rclTrack.xRight - ti.rclTrack.xLeft, cy = ti.rclTrack.yTop - ti.rclTrack.yBottom;
    // Equal minimum and maximum sizes keep the tracked rectangle from being resized.
    ti.ptlMinTrackSize = POINTL{cx, cy};
    ti.ptlMaxTrackSize = POINTL{cx, cy};
    ti.fs = TF_MOVE | TF_GRID | TF_ALLINBOUNDARY;
    RECTL start = ti.rclTrack;
    if (!WinTrackRect(HWND_DESKTOP, 0, &ti)) return 0;
    // Telling an unmoved rectangle from a real move lets callers treat a mere click as no drag.
    if (WinEqualRect(0, &ti.rclTrack, &start)) return -1;
    *rect = ti.rclTrack;
    return 1;
}

MRESULT CellFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* rec = static_cast<CellRecord*>(WinQueryWindowPtr(hwnd, 0));
    if (!rec) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (!rec->Attached) return rec->PreviousProc(hwnd, msg, mp1, mp2);
    // A definition's own procedure receives every message of an attached cell, so the switch below
    // is skipped for it. WM_DESTROY takes this path in either case, and the record is freed only
    // after the procedure that needs it has returned.
    if (rec->FrameProc || msg == WM_DESTROY) {
        MRESULT r = rec->FrameProc ? rec->FrameProc(hwnd, msg, mp1, mp2)
                                   : rec->PreviousProc(hwnd, msg, mp1, mp2);
        if (msg == WM_DESTROY) {
            WinSetWindowPtr(hwnd, 0, nullptr);
            FreeToolbarList(rec);
            delete rec;
        }
        return r;
    }
    switch (msg) {
    case WM_QUERYFRAMECTLCOUNT:
        // The original count is kept and added to, since the frame still places its title bar,
        // menu and client itself.
        return MRFROMLONG(LONGFROMMR(rec->PreviousProc(hwnd, msg, mp1, mp2)) + ExtraControls(*rec));
    case WM_FORMATFRAME:
        return FormatCell(hwnd, *rec, mp1, mp2);
    case WM_ADJUSTWINDOWPOS:
        if (auto* swp = static_cast<PSWP>(PVOIDFROMMP(mp1)); swp && (swp->fl & SWP_ZORDER))
            KeepToolbarsAbove(*rec, swp);
        return rec->PreviousProc(hwnd, msg, mp1, mp2);
    case LM_FINDWINDOW:
        return MRFROMLONG(FindInCell(hwnd, *rec, LONGFROMMP(mp1)));
    default:
        return rec->PreviousProc(hwnd, msg, mp1, mp2);
    }
}

// Acts as the splitter only for the client of an attached cell. In fixed mode the mouse cases
// break out to default handling, so the bar can be neither dragged nor turned.
MRESULT CellClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    CellRecord* rec = CellOfClient(hwnd);
    if (!rec) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    bool fixed = rec->Flags & LF_FIXED;
    switch (msg) {
    case WM_ACTIVATE:
    case WM_SETFOCUS:
        return nullptr;
    case WM_PAINT:
        PaintBar(hwnd, *rec);
        return nullptr;
    case WM_MOUSEMOVE:
        if (fixed) break;
        WinSetPointer(HWND_DESKTOP,
                      WinQuerySysPointer(HWND_DESKTOP,
                                         (rec->Flags & LF_KINDMASK) == LF_SIDEBYSIDE ? SPTR_SIZEWE
                                                                                     : SPTR_SIZENS,
                                         FALSE));
        return nullptr;
    case WM_BUTTON1DOWN:
        if (fixed) break;
        DragBar(hwnd, *rec);
        return nullptr;
    case WM_BUTTON2DOWN:
        if (fixed) break;
        TurnSplit(*rec);
        WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), WM_UPDATEFRAME, nullptr, nullptr);
        return nullptr;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace qel::ui

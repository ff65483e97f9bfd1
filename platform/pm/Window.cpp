// Window table, classes, tree, words, positions, focus and activation.
#include "platform/pm/PmInternal.h"

#include <algorithm>
#include <cstring>

namespace pm {

// Keeps the one System record and carries out the window calls on it. A window lives in the
// Windows table, is named by a handle made from its index, and hangs in a tree through Parent and
// Children, whose order runs from bottom to top. WinInitialize has to run before windows can be
// made, and needs a host set by SetHost. Changes of place, style and activation are stored first,
// then reported to the host through NotifyTop or to the window by message. A window procedure may
// destroy windows, so a pointer needed after WinSendMsg is looked up again with Win.
System& Sys() {
    static System s;
    return s;
}

// A handle is FirstHandle plus a slot number, so FirstHandle + 2 is slot 2. A destroyed window
// leaves its slot empty and the slot is not given out again before WinTerminate, so a stale handle
// yields null and not some other window.
Window* Win(HWND h) {
    System& s = Sys();
    if (h == HWND_DESKTOP) return s.Desktop.get();
    if (h == HWND_OBJECT) return s.Object.get();
    if (h < FirstHandle) return nullptr;
    size_t i = h - FirstHandle;
    return i < s.Windows.size() ? s.Windows[i].get() : nullptr;
}

// Climbs until the parent is the desktop, so a top level gives itself. Windows under the object
// window have no top level and give null.
Window* Top(Window* w) {
    while (w && w->Parent != HWND_DESKTOP) {
        if (w->Parent == 0 || w->Parent == HWND_OBJECT || w->Handle == HWND_DESKTOP) return nullptr;
        w = Win(w->Parent);
    }
    return w;
}

// A window shows when it and its ancestors up to the desktop have WS_VISIBLE and none is being
// destroyed. One hidden parent hides the whole branch, and null gives false.
bool IsShowing(const Window* w) {
    while (w) {
        if (w->Handle == HWND_DESKTOP) return true;
        if (w->Handle == HWND_OBJECT || !(w->Style & WS_VISIBLE) || w->Destroying) return false;
        w = Win(w->Parent);
    }
    return false;
}

// Adds up the offsets to the desktop: a child at (10,20) in a top level at (100,50) starts at
// (110,70). The desktop itself gives (0,0).
void WindowOrigin(const Window* w, LONG& x, LONG& y) {
    x = y = 0;
    while (w && w->Handle != HWND_DESKTOP && w->Handle != HWND_OBJECT) {
        x += w->X;
        y += w->Y;
        w = Win(w->Parent);
    }
}

RECTL DesktopRect(const Window* w) {
    LONG x, y;
    WindowOrigin(w, x, y);
    return {x, y, x + w->Cx, y + w->Cy};
}

static RECTL Intersect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
            std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
    // Rectangles that do not overlap give all zeros, not one with its edges reversed.
    if (r.xLeft >= r.xRight || r.yBottom >= r.yTop) r = {};
    return r;
}

RECTL VisibleInTop(const Window* w) {
    // Walk up to the top level, clipping to each ancestor's rectangle.
    RECTL r{0, 0, w->Cx, w->Cy};
    const Window* c = w;
    while (c && c->Parent != HWND_DESKTOP) {
        const Window* p = Win(c->Parent);
        if (!p || p->Handle == HWND_OBJECT) return {};
        // Shift into the parent's coordinates before clipping to the parent. A child 50 wide at x
        // 90 in a parent 100 wide becomes 90 to 140, then 90 to 100.
        WinOffsetRect(0, &r, c->X, c->Y);
        r = Intersect(r, RECTL{0, 0, p->Cx, p->Cy});
        c = p;
    }
    return r;
}

uint64_t Now() {
    System& s = Sys();
    return s.Host && s.Host->Now ? s.Host->Now() : 0;
}

PCSZ SystemClassName(ULONG atom) {
    switch (atom) {
    case 0xFFFF0001:
        return "#1";
    case 0xFFFF0003:
        return "#3";
    case 0xFFFF0004:
        return "#4";
    case 0xFFFF0005:
        return "#5";
    case 0xFFFF0006:
        return "#6";
    case 0xFFFF0008:
        return "#8";
    case 0xFFFF0009:
        return "#9";
    case 0xFFFF0026:
        return "#38";
    default:
        return nullptr;
    }
}

std::string ClassName(PCSZ name) {
    uintptr_t v = reinterpret_cast<uintptr_t>(name);
    // A class name may be a number in place of a pointer. Values from 0xFFFF0000 to 0xFFFFFFFF are
    // not read as strings but named by their low 16 bits: 0xFFFF0026 becomes "#38".
    if (v >= 0xFFFF0000u && v <= 0xFFFFFFFFu) return "#" + std::to_string(v & 0xFFFF);
    return name ? std::string(name) : std::string();
}

const WindowClass* FindClass(PCSZ name) {
    if (!name) return nullptr;
    auto& classes = Sys().Classes;
    auto it = classes.find(ClassName(name));
    return it == classes.end() ? nullptr : it->second.get();
}

// A zero handle or an empty change mask is dropped here, so callers can pass what they worked out
// without testing it.
void NotifyTop(HWND top, ULONG what, const RECTL& damage) {
    System& s = Sys();
    if (top && what && s.Host && s.Host->TopLevelChanged)
        s.Host->TopLevelChanged(top, TopLevelChange{what, damage});
}

bool TakesActivation(const Window* top) {
    // The system menu's popup and a frame with only a thin border (a bubble)
    // show over the others without taking the activation from them.
    if (!top || !top->Class) return true;
    if (top->Class->Name == "#4") return false;
    if (!IsFrame(top)) return true;
    if (top->Style & (FS_SIZEBORDER | FS_DLGBORDER | FS_TASKLIST)) return true;
    // A frame with none of these styles still takes the activation if it has a title bar or a
    // system menu as a child.
    return WinWindowFromID(top->Handle, FID_TITLEBAR) || WinWindowFromID(top->Handle, FID_SYSMENU);
}

// The desktop and the object window stand outside the Windows table, so Win has to find them by
// their fixed handles.
static std::unique_ptr<Window> MakeSpecial(HWND h, LONG cx, LONG cy) {
    auto w = std::make_unique<Window>();
    w->Handle = h;
    w->Style = WS_VISIBLE;
    w->Cx = cx;
    w->Cy = cy;
    w->Created = true;
    return w;
}

void SetHost(const HostOps* ops) {
    Sys().Host = ops;
}

} // namespace pm

using namespace pm;

// The host must be set first, with its clock and wait function. A second call while running
// returns the same 1 without building the desktop again.
HAB WinInitialize(ULONG) {
    System& s = Sys();
    if (!s.Host || !s.Host->Now || !s.Host->Wait) return 0;
    if (s.Initialized) return 1;
    s.Desktop = MakeSpecial(HWND_DESKTOP, s.Host->DesktopWidth, s.Host->DesktopHeight);
    s.Object = MakeSpecial(HWND_OBJECT, 0, 0);
    s.Object->Style = 0;
    // Set before the classes are registered, because WinRegisterClass refuses to work until it is.
    s.Initialized = true;
    RegisterSystemClasses();
    RegisterControlClasses();
    return 1;
}

// Windows go first, while the classes and tables are still there, since they get WM_DESTROY on the
// way. Host and Resources are not cleared, so both last into a later WinInitialize.
BOOL WinTerminate(HAB) {
    System& s = Sys();
    if (!s.Initialized) return FALSE;
    // Destroy what is left, top-level windows first in creation order.
    for (HWND parent : {HWND_DESKTOP, HWND_OBJECT}) {
        while (true) {
            Window* p = Win(parent);
            if (!p || p->Children.empty()) break;
            // Takes the topmost child each round; DestroyTree removes it from this list, which is
            // what brings the loop to its end.
            WinDestroyWindow(p->Children.back());
        }
    }
    {
        // Taken after the loop, as DestroyTree locks the same mutex and a std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(s.QueueLock);
        s.Posted.clear();
        s.Live.clear();
        s.QuitPosted = false;
    }
    // With the table empty, numbering starts again at FirstHandle, so handles from before must not
    // be kept.
    s.Windows.clear();
    s.Classes.clear();
    s.Input.clear();
    s.Timers.clear();
    s.PaintBatch.clear();
    s.Spaces.clear();
    s.Accels.clear();
    s.Active = s.Focus = s.Capture = 0;
    s.Tracking = false;
    s.FirstFrame = 0;
    s.LastDownTime = 0;
    s.LastDownWindow = 0;
    s.Buttons[0] = s.Buttons[1] = s.Buttons[2] = false;
    s.Desktop.reset();
    s.Object.reset();
    s.Initialized = false;
    s.QueueCreated = false;
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
    return Win(hwnd) && Sys().Initialized ? 1 : 0;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    System& s = Sys();
    if (hab == 0 || !s.Initialized) return 0;
    s.QueueCreated = true;
    return 1;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    System& s = Sys();
    if (hmq == 0 || !s.QueueCreated) return FALSE;
    s.QueueCreated = false;
    std::lock_guard<std::mutex> lock(s.QueueLock);
    s.Posted.clear();
    return TRUE;
}

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
    System& s = Sys();
    if (!s.Initialized || !pszClassName || !pfnWndProc) return FALSE;
    std::string name = ClassName(pszClassName);
    if (name.empty()) return FALSE;
    auto c = std::make_unique<WindowClass>();
    c->Name = name;
    c->Proc = pfnWndProc;
    c->Style = flStyle;
    // Bytes beyond 4096 are cut off without an error; word calls past the end then fail.
    c->WindowBytes = std::min<ULONG>(cbWindowData, 4096);
    s.Classes[name] = std::move(c);
    return TRUE;
}

// Sizes travel in 16 bits (WM_SIZE); a saved geometry from a file may hold anything.
static LONG ClampSize(LONG v) {
    return std::clamp<LONG>(v, 0, 32767);
}

// Also serves to restack: the child is taken out first, so it cannot be in the list twice. The
// front is the bottom, the back the top.
static void InsertChild(Window* parent, HWND child, HWND behind) {
    auto& v = parent->Children;
    v.erase(std::remove(v.begin(), v.end(), child), v.end());
    if (behind == HWND_BOTTOM) {
        v.insert(v.begin(), child);
        return;
    }
    auto it = std::find(v.begin(), v.end(), behind);
    // A sibling that is not in the list counts as HWND_TOP. With children [A, B] and behind set to
    // B, the new child goes in just before B, above A.
    if (behind == HWND_TOP || it == v.end())
        v.push_back(child);
    else
        v.insert(it, child); // directly behind (below) the named sibling
}

static void InvalidateArea(Window* w) {
    // The area w covers, repainted by whatever is under it.
    if (!IsShowing(w)) return;
    Window* top = Top(w);
    if (!top || top == w) return; // a top level's own area is the host's to uncover
    InvalidateTopRect(top, VisibleInTop(w));
}

// Enters the window in the table, the tree and Live before WM_CREATE, so the procedure can already
// use the handle. WM_SIZE and the first repaint follow once creation is accepted. Returns 0 when
// the system is not up, the parent or class is unknown, or the window is gone by the end.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
    System& s = Sys();
    Window* parent = Win(hwndParent);
    const WindowClass* cls = FindClass(pszClass);
    if (!s.Initialized || !parent || !cls) return 0;
    auto w = std::make_unique<Window>();
    // The size of the table is the next free index, so no window may be added between here and the
    // push_back.
    HWND h = FirstHandle + HWND(s.Windows.size());
    w->Handle = h;
    w->Class = cls;
    w->Proc = cls->Proc;
    w->Style = flStyle | (cls->Style & CS_CLIPCHILDREN ? WS_CLIPCHILDREN : 0);
    w->Id = USHORT(id);
    w->Parent = hwndParent;
    w->Owner = Win(hwndOwner) ? hwndOwner : 0;
    w->X = x;
    w->Y = y;
    w->Cx = ClampSize(cx);
    w->Cy = ClampSize(cy);
    w->Text = pszName ? pszName : "";
    // One slot for every 4 bytes, rounded up: 10 bytes give 3 slots. A slot is a uintptr_t, so a
    // pointer fits in one.
    w->Words.assign((cls->WindowBytes + 3) / 4, 0);
    Window* raw = w.get();
    s.Windows.push_back(std::move(w));
    InsertChild(parent, h, hwndInsertBehind);
    {
        std::lock_guard<std::mutex> lock(s.QueueLock);
        s.Live.insert(h);
    }
    if (hwndParent == HWND_DESKTOP) ResizeSurface(raw);
    // Carries the caller's own values, so cx, cy and flStyle may differ from the clamped size and
    // merged style the window holds.
    CREATESTRUCT cs{pPresParams, pCtlData, id,      hwndInsertBehind, hwndOwner, cy,        cx,
                    y,           x,        flStyle, pszName,          pszClass,  hwndParent};
    MRESULT r = WinSendMsg(h, WM_CREATE, pCtlData, &cs);
    raw = Win(h);
    if (!raw) return 0;
    if (r) { // the window refused its creation
        WinDestroyWindow(h);
        return 0;
    }
    raw->Created = true;
    if (raw->Cx || raw->Cy)
        WinSendMsg(h, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(USHORT(raw->Cx), USHORT(raw->Cy)));
    raw = Win(h);
    if (raw && IsShowing(raw)) {
        Window* top = Top(raw);
        if (top) InvalidateTopRect(top, VisibleInTop(raw));
    }
    return raw ? h : 0;
}

// Destroys the children before the parent's own WM_DESTROY, so that handler finds them gone. The
// Destroying flag stops a second pass if a handler destroys the same window again. Focus, capture,
// timers and the other places that hold the handle are cleared before the window object is freed
// at the end.
static void DestroyTree(HWND h) {
    System& s = Sys();
    Window* w = Win(h);
    if (!w || w->Destroying) return;
    w->Destroying = true;
    // A copy, because each child removes itself from w->Children as it goes.
    std::vector<HWND> kids = w->Children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        DestroyTree(*it);
    WinSendMsg(h, WM_DESTROY, nullptr, nullptr);
    w = Win(h);
    if (!w) return;
    KillTimers(h);
    if (s.Focus == h) s.Focus = 0;
    if (s.Active == h) s.Active = 0;
    if (s.Capture == h) s.Capture = 0;
    if (s.FirstFrame == h) s.FirstFrame = 0;
    if (s.LastDownWindow == h) s.LastDownWindow = 0;
    // Owned windows are not destroyed with their owner; they just lose it.
    for (auto& win : s.Windows)
        if (win && win->Owner == h) win->Owner = 0;
    if (Window* p = Win(w->Parent)) {
        auto& v = p->Children;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
    }
    auto& batch = s.PaintBatch;
    batch.erase(std::remove_if(batch.begin(), batch.end(), [h](auto& e) { return e.first == h; }),
                batch.end());
    {
        std::lock_guard<std::mutex> lock(s.QueueLock);
        s.Live.erase(h);
    }
    // The slot stays in place, empty, so the indexes behind other handles do not shift.
    s.Windows[h - FirstHandle].reset();
}

BOOL WinDestroyWindow(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    // Noted now, because DestroyTree clears Active and frees w; the area and the top level are
    // likewise worked out before it runs.
    bool wasActive = Sys().Active == hwnd;
    HWND parent = w->Parent;
    InvalidateArea(w);
    Window* top = Top(w);
    bool isTop = top == w;
    DestroyTree(hwnd);
    if (isTop) {
        NotifyTop(hwnd, TopRemoved);
        if (wasActive) ActivateNext(hwnd);
    }
    (void)parent;
    return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
    Window* w = Win(hwnd);
    // A window in the middle of being destroyed is still found by Win but no longer counts as a
    // window.
    return w && !w->Destroying ? TRUE : FALSE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    Window* w = Win(hwnd);
    if (!w || !pfnwp || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return nullptr;
    PFNWP old = w->Proc;
    w->Proc = pfnwp;
    return old;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    Window* p = Win(w->Parent);
    switch (cmd) {
    case QW_PARENT:
        return w->Parent;
    case QW_OWNER:
        return w->Owner;
    case QW_TOP:
        return w->Children.empty() ? 0 : w->Children.back();
    case QW_BOTTOM:
        return w->Children.empty() ? 0 : w->Children.front();
    case QW_FRAMEOWNER:
        return w->Owner;
    case QW_NEXT:
    case QW_PREV: {
        if (!p) return 0;
        auto& v = p->Children;
        auto it = std::find(v.begin(), v.end(), hwnd);
        if (it == v.end()) return 0;
        if (cmd == QW_NEXT) // the next window below
            return it == v.begin() ? 0 : *(it - 1);
        return it + 1 == v.end() ? 0 : *(it + 1);
    }
    default:
        return 0;
    }
}

// Looks at direct children from the top down, so the upper one wins when ids repeat. Ids are
// compared in 16 bits: 0x10005 finds the child with id 5.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    Window* p = Win(hwndParent);
    if (!p) return 0;
    for (auto it = p->Children.rbegin(); it != p->Children.rend(); ++it) {
        Window* c = Win(*it);
        if (c && !c->Destroying && c->Id == USHORT(id)) return *it;
    }
    return 0;
}

// The point is in hwnd's coordinates. At each level the topmost visible child under it is taken
// and pt moved into that child's coordinates; hwnd itself comes back when no child is hit. A
// disabled child counts as a hit, as WS_DISABLED is not tested.
HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren) {
    Window* w = Win(hwnd);
    if (!w || !pptl) return 0;
    POINTL pt = *pptl;
    if (pt.x < 0 || pt.y < 0 || pt.x >= w->Cx || pt.y >= w->Cy) return 0;
    HWND found = hwnd;
    while (true) {
        Window* cur = Win(found);
        HWND hit = 0;
        for (auto it = cur->Children.rbegin(); it != cur->Children.rend(); ++it) {
            Window* c = Win(*it);
            if (!c || !(c->Style & WS_VISIBLE) || c->Destroying) continue;
            if (pt.x >= c->X && pt.x < c->X + c->Cx && pt.y >= c->Y && pt.y < c->Y + c->Cy) {
                hit = *it;
                pt.x -= c->X;
                pt.y -= c->Y;
                break;
            }
        }
        if (!hit) return found;
        found = hit;
        if (!fChildren) return found;
    }
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL) {
    Window* w = Win(hwnd);
    Window* np = Win(hwndNewParent);
    if (!w || !np || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || hwnd == hwndNewParent)
        return FALSE;
    for (Window* a = np; a; a = Win(a->Parent)) // never under one's own descendant
        if (a->Handle == hwnd) return FALSE;
    if (w->Parent == hwndNewParent) return TRUE;
    // Repainted here for the place it leaves and again at the end for the place it gets; X and Y
    // stay the same, now counted from the new parent.
    InvalidateArea(w);
    bool wasTop = w->Parent == HWND_DESKTOP;
    if (Window* op = Win(w->Parent)) {
        auto& v = op->Children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    }
    w->Parent = hwndNewParent;
    InsertChild(np, hwnd, HWND_TOP);
    if (hwndNewParent == HWND_DESKTOP) {
        ResizeSurface(w);
        if (IsShowing(w)) NotifyTop(hwnd, TopShown | TopDamaged, RECTL{0, 0, w->Cx, w->Cy});
    } else if (wasTop) {
        w->Surface.clear();
        w->SurfaceW = w->SurfaceH = 0;
        NotifyTop(hwnd, TopRemoved);
    }
    if (Sys().Capture == hwnd && !IsShowing(w)) Sys().Capture = 0;
    InvalidateArea(w);
    return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP) return FALSE;
    w->Owner = Win(hwndNewOwner) ? hwndNewOwner : 0;
    return TRUE;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent) {
    // The walk starts at hwnd itself, so a window counts as its own child.
    for (Window* w = Win(hwnd); w; w = Win(w->Parent))
        if (w->Handle == hwndParent) return TRUE;
    return FALSE;
}

// ---- window words ----

static uintptr_t* WordSlot(Window* w, LONG index) {
    // The index is a byte offset in steps of 4: 8 is slot 2, while 6, a negative index or an
    // offset past the class's extra bytes gives null.
    if (!w || index < 0 || index % 4 != 0 || size_t(index / 4) >= w->Words.size()) return nullptr;
    return &w->Words[size_t(index / 4)];
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    if (index == QWL_STYLE) return WinSetWindowBits(hwnd, QWL_STYLE, value, 0xFFFFFFFF);
    if (uintptr_t* slot = WordSlot(w, index)) {
        *slot = value;
        return TRUE;
    }
    return FALSE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    if (index == QWL_STYLE) return w->Style;
    if (uintptr_t* slot = WordSlot(w, index)) return ULONG(*slot);
    return 0;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT value) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    if (index == QWS_ID) {
        w->Id = value;
        return TRUE;
    }
    if (index >= 0 && index % 2 == 0) {
        if (uintptr_t* slot = WordSlot(w, index & ~3)) {
            // Picks the half of the slot: index 6 uses the slot at 4 with shift 16 and leaves its
            // low half alone.
            int shift = (index & 2) * 8;
            *slot = (*slot & ~(uintptr_t(0xFFFF) << shift)) | uintptr_t(value) << shift;
            return TRUE;
        }
    }
    return FALSE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    if (index == QWS_ID) return w->Id;
    if (index >= 0 && index % 2 == 0)
        if (uintptr_t* slot = WordSlot(w, index & ~3)) return USHORT(*slot >> ((index & 2) * 8));
    return 0;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    if (uintptr_t* slot = WordSlot(Win(hwnd), index)) {
        *slot = reinterpret_cast<uintptr_t>(p);
        return TRUE;
    }
    return FALSE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    Window* w = Win(hwnd);
    if (index == QWP_PFNWP && w) return reinterpret_cast<PVOID>(w->Proc);
    if (uintptr_t* slot = WordSlot(w, index)) return reinterpret_cast<PVOID>(*slot);
    return nullptr;
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    if (index != QWL_STYLE) {
        uintptr_t* slot = WordSlot(w, index);
        if (!slot) return FALSE;
        *slot = (ULONG(*slot) & ~flMask) | (flData & flMask);
        return TRUE;
    }
    ULONG old = w->Style;
    // Bits in the mask come from flData, the rest stay: old 5, data 2 and mask 3 give 6.
    ULONG now = (old & ~flMask) | (flData & flMask);
    if (now == old) return TRUE;
    if ((old ^ now) & WS_VISIBLE) {
        InvalidateArea(w); // the area it leaves
        // InvalidateArea does nothing for a hidden window, so of the calls before and after this
        // line the first works for hiding and the second for showing.
        w->Style = now;
        InvalidateArea(w);
        if (w->Parent == HWND_DESKTOP) NotifyTop(hwnd, (now & WS_VISIBLE) ? TopShown : TopHidden);
        if (!(now & WS_VISIBLE) && Sys().Capture == hwnd) Sys().Capture = 0;
        return TRUE;
    }
    w->Style = now;
    if ((old ^ now) & WS_DISABLED) WinInvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// ---- text ----

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    std::string text = pszText ? pszText : "";
    if (w->Text == text) return TRUE;
    w->Text = text;
    bool frame = IsFrame(w);
    if (frame)
        if (HWND tb = WinWindowFromID(hwnd, FID_TITLEBAR)) {
            // Written straight into the title bar, not through WinSetWindowText, so it gets no
            // WM_SETWINDOWPARAMS of its own.
            Win(tb)->Text = text;
            WinInvalidateRect(tb, nullptr, FALSE);
        }
    WinSendMsg(hwnd, WM_SETWINDOWPARAMS, nullptr, nullptr);
    // A frame shows its text only in the title bar; repainting all of it
    // would repaint the client (which may set the title while it paints).
    if (!frame && Win(hwnd)) WinInvalidateRect(hwnd, nullptr, FALSE);
    if (Win(hwnd) && Win(hwnd)->Parent == HWND_DESKTOP) NotifyTop(hwnd, TopTextChanged);
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, char* pchBuffer) {
    Window* w = Win(hwnd);
    if (!w || cchBufferMax <= 0 || !pchBuffer) return 0;
    // Leaves room for the closing zero: "Window" into a buffer of 5 gives "Wind" and returns 4.
    size_t n = std::min(w->Text.size(), size_t(cchBufferMax - 1));
    std::memcpy(pchBuffer, w->Text.data(), n);
    pchBuffer[n] = 0;
    return LONG(n);
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    Window* w = Win(hwnd);
    return w ? LONG(w->Text.size()) : 0;
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, char* pch) {
    Window* w = Win(hwnd);
    if (!w || !w->Class || cchMax <= 0 || !pch) return 0;
    size_t n = std::min(w->Class->Name.size(), size_t(cchMax - 1));
    std::memcpy(pch, w->Class->Name.data(), n);
    pch[n] = 0;
    return LONG(n);
}

// ---- state ----

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP) return FALSE;
    bool enabled = !(w->Style & WS_DISABLED);
    if (enabled == bool(fEnable)) return TRUE;
    WinSetWindowBits(hwnd, QWL_STYLE, fEnable ? 0 : WS_DISABLED, WS_DISABLED);
    WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? 1 : 0), nullptr);
    if (!fEnable && Sys().Capture == hwnd) Sys().Capture = 0;
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    Window* w = Win(hwnd);
    return w && !(w->Style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
    return IsShowing(Win(hwnd)) ? TRUE : FALSE;
}

// Works in stages: the window's own handlers may adjust swp, the changes are worked out and
// stored, the repaint and host report follow, then messages, then activation. Flags decide which
// arguments are applied, so x and y take effect only with SWP_MOVE. A request that changes nothing
// sends no WM_SIZE, WM_MOVE or WM_SHOW.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || w->Destroying) return FALSE;
    SWP swp;
    swp.fl = fl;
    swp.x = x;
    swp.y = y;
    swp.cx = cx;
    swp.cy = cy;
    swp.hwnd = hwnd;
    swp.hwndInsertBehind = hwndInsertBehind;
    if ((fl & SWP_ACTIVATE) && w->Parent == HWND_DESKTOP && !(fl & SWP_ZORDER)) {
        // Activation brings the window up; as a z-order change a frame can adjust it.
        swp.fl |= SWP_ZORDER;
        swp.hwndInsertBehind = HWND_TOP;
    }
    if (IsFrame(w) && (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)))
        WinSendMsg(hwnd, WM_MINMAXFRAME, &swp, nullptr); // the frame fills in the place
    if (!(swp.fl & SWP_NOADJUST) && (swp.fl & (SWP_SIZE | SWP_MOVE | SWP_ZORDER)))
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, &swp, nullptr);
    w = Win(hwnd);
    if (!w) return FALSE;
    // The handlers got swp by address and may have changed it, flags included, so fl is read
    // again.
    fl = swp.fl;
    LONG oldCx = w->Cx, oldCy = w->Cy, oldX = w->X, oldY = w->Y;
    bool wasShowing = IsShowing(w);
    bool isTop = w->Parent == HWND_DESKTOP;
    bool moved = (fl & SWP_MOVE) && (swp.x != w->X || swp.y != w->Y);
    // Clamped before the comparison, so a width of -5 on a window already 0 wide is no change.
    swp.cx = ClampSize(swp.cx);
    swp.cy = ClampSize(swp.cy);
    bool sized = (fl & SWP_SIZE) && (swp.cx != w->Cx || swp.cy != w->Cy);
    bool zorder = (fl & SWP_ZORDER) != 0;
    bool show = (fl & SWP_SHOW) && !(w->Style & WS_VISIBLE);
    bool hide = (fl & SWP_HIDE) && (w->Style & WS_VISIBLE);
    // Must come before the place and size change, as it works from the window's present rectangle.
    // A top level's old area is left to the host.
    if ((moved || sized || zorder || hide) && wasShowing && !isTop) InvalidateArea(w);
    if (moved) {
        w->X = swp.x;
        w->Y = swp.y;
    }
    if (sized) {
        w->Cx = swp.cx;
        w->Cy = swp.cy;
    }
    bool restacked = false;
    if (zorder)
        if (Window* p = Win(w->Parent)) {
            // Compared after the insert, so TopRestacked is reported only when the order really
            // changed.
            auto before = p->Children;
            InsertChild(p, hwnd, swp.hwndInsertBehind);
            restacked = before != p->Children;
        }
    if (show) w->Style |= WS_VISIBLE;
    if (hide) {
        w->Style &= ~WS_VISIBLE;
        if (Sys().Capture == hwnd) Sys().Capture = 0;
    }
    if (isTop && sized) ResizeSurface(w);
    if (!(fl & SWP_NOREDRAW) && IsShowing(w)) {
        if (isTop) {
            if (sized || show) InvalidateTopRect(w, RECTL{0, 0, w->Cx, w->Cy});
        } else if (moved || sized || zorder || show)
            InvalidateArea(w);
    }
    if (isTop) {
        ULONG what = (moved ? TopMoved : 0) | (sized ? TopSized | TopDamaged : 0) |
                     (restacked ? TopRestacked : 0) | (show ? TopShown : 0) |
                     (hide ? TopHidden : 0);
        NotifyTop(hwnd, what, sized ? RECTL{0, 0, w->Cx, w->Cy} : RECTL{});
    }
    // Messages go out once place, size and surface agree; a handler may destroy the window, hence
    // the Win checks on the lines that follow.
    if (sized)
        WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(USHORT(oldCx), USHORT(oldCy)),
                   MPFROM2SHORT(USHORT(swp.cx), USHORT(swp.cy)));
    if (moved && Win(hwnd)) WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
    if ((show || hide) && Win(hwnd)) WinSendMsg(hwnd, WM_SHOW, MPFROMLONG(show ? 1 : 0), nullptr);
    (void)oldX;
    (void)oldY;
    if ((fl & SWP_ACTIVATE) && Win(hwnd)) {
        // Activating a child raises and activates its top level by a second call, which then ends
        // in ActivateTop because there the window is its own top level.
        Window* top = Top(Win(hwnd));
        if (top && top->Handle != hwnd)
            WinSetWindowPos(top->Handle, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
        else if (top)
            ActivateTop(top->Handle);
    }
    if (hide && isTop && Sys().Active == hwnd) ActivateNext(hwnd);
    return TRUE;
}

// Entries are applied in turn; one that fails makes the result FALSE but does not stop the rest,
// and a zero hwnd is skipped.
BOOL WinSetMultWindowPos(HAB, const SWP* pswp, ULONG cswp) {
    if (!pswp) return FALSE;
    BOOL ok = TRUE;
    for (ULONG i = 0; i < cswp; ++i) {
        const SWP& s = pswp[i];
        if (!s.hwnd) continue;
        if (!WinSetWindowPos(s.hwnd, s.hwndInsertBehind, s.x, s.y, s.cx, s.cy, s.fl)) ok = FALSE;
    }
    return ok;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    Window* w = Win(hwnd);
    if (!w || !pswp) return FALSE;
    *pswp = SWP{};
    pswp->x = w->X;
    pswp->y = w->Y;
    pswp->cx = w->Cx;
    pswp->cy = w->Cy;
    pswp->hwnd = hwnd;
    if (w->Style & WS_MINIMIZED) pswp->fl |= SWP_MINIMIZE;
    if (w->Style & WS_MAXIMIZED) pswp->fl |= SWP_MAXIMIZE;
    if (!(w->Style & WS_VISIBLE)) pswp->fl |= SWP_HIDE;
    if (Window* p = Win(w->Parent)) {
        auto& v = p->Children;
        auto it = std::find(v.begin(), v.end(), hwnd);
        // The sibling directly above, or HWND_TOP for the topmost: the same meaning InsertChild
        // gives its behind argument, so the answer can be fed back to restore the order.
        pswp->hwndInsertBehind = (it != v.end() && it + 1 != v.end()) ? *(it + 1) : HWND_TOP;
    }
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest) {
    Window* w = Win(hwnd);
    if (!w || !prclDest) return FALSE;
    *prclDest = RECTL{0, 0, w->Cx, w->Cy};
    return TRUE;
}

// Adds the difference of the two origins: from a window at (110,70) to the desktop, (5,5) becomes
// (115,75). A zero handle means the desktop.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
    Window* from = Win(hwndFrom ? hwndFrom : HWND_DESKTOP);
    Window* to = Win(hwndTo ? hwndTo : HWND_DESKTOP);
    if (!from || !to || !prgptl || cwpt < 0) return FALSE;
    LONG fx, fy, tx, ty;
    WindowOrigin(from, fx, fy);
    WindowOrigin(to, tx, ty);
    for (LONG i = 0; i < cwpt; ++i) {
        prgptl[i].x += fx - tx;
        prgptl[i].y += fy - ty;
    }
    return TRUE;
}

// ---- focus and activation ----

namespace pm {

void ActivateTop(HWND top) {
    System& s = Sys();
    if (s.Active == top || !Win(top) || !TakesActivation(Win(top))) return;
    HWND old = s.Active;
    // Stored before the notices and messages go out, so handlers already see the new active
    // window.
    s.Active = top;
    NotifyTop(old, TopDeactivated);
    NotifyTop(top, TopActivated);
    if (Win(old)) WinSendMsg(old, WM_ACTIVATE, MPFROMLONG(0), MPFROMHWND(top));
    // The old window's handler may have activated something else or destroyed top; then this
    // message is left out.
    if (Win(top) && s.Active == top) WinSendMsg(top, WM_ACTIVATE, MPFROMLONG(1), MPFROMHWND(old));
}

// Takes the highest showing top level that accepts activation, apart from the one leaving. If
// there is none, Active stays as it is.
void ActivateNext(HWND leaving) {
    Window* d = Win(HWND_DESKTOP);
    for (auto it = d->Children.rbegin(); it != d->Children.rend(); ++it)
        if (Window* w = Win(*it); *it != leaving && IsShowing(w) && TakesActivation(w)) {
            ActivateTop(*it);
            return;
        }
}

} // namespace pm

// Focus is stored first, then the loser gets WM_SETFOCUS with 0 and the gainer with 1. In between,
// the gainer's top level is raised and activated if it is not the active one. Zero or the desktop
// means no focus.
BOOL WinSetFocus(HWND, HWND hwndSetFocus) {
    System& s = Sys();
    Window* w = Win(hwndSetFocus);
    if (hwndSetFocus && (!w || w->Destroying)) return FALSE;
    if (hwndSetFocus == HWND_DESKTOP) hwndSetFocus = 0;
    if (s.Focus == hwndSetFocus) return TRUE;
    HWND old = s.Focus;
    s.Focus = hwndSetFocus;
    if (Win(old)) WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(hwndSetFocus), MPFROMLONG(0));
    // A handler may have moved the focus on; then the rest is left out so the later choice stands.
    if (hwndSetFocus && s.Focus == hwndSetFocus) {
        if (Window* top = Top(Win(hwndSetFocus)); top && s.Active != top->Handle)
            WinSetWindowPos(top->Handle, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
        if (s.Focus == hwndSetFocus && Win(hwndSetFocus))
            WinSendMsg(hwndSetFocus, WM_SETFOCUS, MPFROMHWND(old), MPFROMLONG(1));
    }
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    return Sys().Focus;
}
HWND WinQueryActiveWindow(HWND) {
    return Sys().Active;
}

LONG WinQuerySysValue(HWND, LONG iSysValue) {
    System& s = Sys();
    switch (iSysValue) {
    case SV_CXSCREEN:
        return s.Desktop ? s.Desktop->Cx : (s.Host ? s.Host->DesktopWidth : 0);
    case SV_CYSCREEN:
        return s.Desktop ? s.Desktop->Cy : (s.Host ? s.Host->DesktopHeight : 0);
    case SV_CXVSCROLL:
        return 16;
    case SV_CYHSCROLL:
        return 16;
    case SV_CXBORDER:
        return 1;
    case SV_CYBORDER:
        return 1;
    case SV_CXSIZEBORDER:
        return 4;
    case SV_CYSIZEBORDER:
        return 4;
    case SV_CXDLGFRAME:
        return 3;
    case SV_CYDLGFRAME:
        return 3;
    case SV_CYTITLEBAR:
        return 20;
    case SV_CXMINMAXBUTTON:
        return 18;
    case SV_CYMINMAXBUTTON:
        return 18;
    case SV_CXDBLCLK:
        return 4;
    case SV_CYDBLCLK:
        return 4;
    case SV_CYMENU:
        return 20;
    case SV_DBLCLKTIME:
        return 500;
    case SV_CXICON:
        return 32;
    case SV_CYICON:
        return 32;
    case SV_CXPOINTER:
        return 32;
    case SV_CYPOINTER:
        return 32;
    case SV_CXVSLIDER:
        return 16;
    case SV_CYHSLIDER:
        return 16;
    default:
        return 0;
    }
}

// ---- rectangles ----

BOOL WinEqualRect(HAB, const RECTL* a, const RECTL* b) {
    if (!a || !b) return FALSE;
    return a->xLeft == b->xLeft && a->yBottom == b->yBottom && a->xRight == b->xRight &&
           a->yTop == b->yTop;
}

BOOL WinIsRectEmpty(HAB, const RECTL* r) {
    return !r || r->xLeft >= r->xRight || r->yBottom >= r->yTop;
}

BOOL WinIntersectRect(HAB, PRECTL dst, const RECTL* a, const RECTL* b) {
    if (!dst || !a || !b) return FALSE;
    *dst = Intersect(*a, *b);
    return WinIsRectEmpty(0, dst) ? FALSE : TRUE;
}

BOOL WinUnionRect(HAB, PRECTL dst, const RECTL* a, const RECTL* b) {
    if (!dst || !a || !b) return FALSE;
    // An empty side is left out, or its zeros would stretch the union to the origin: {0,0,0,0}
    // with {50,50,60,60} gives the second unchanged.
    if (WinIsRectEmpty(0, a)) {
        *dst = *b;
        return !WinIsRectEmpty(0, b);
    }
    if (WinIsRectEmpty(0, b)) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECTL{std::min(a->xLeft, b->xLeft), std::min(a->yBottom, b->yBottom),
                 std::max(a->xRight, b->xRight), std::max(a->yTop, b->yTop)};
    return TRUE;
}

BOOL WinPtInRect(HAB, const RECTL* r, const POINTL* p) {
    // Left and bottom edges are inside, right and top are not, so rectangles side by side do not
    // share a point.
    return r && p && p->x >= r->xLeft && p->x < r->xRight && p->y >= r->yBottom && p->y < r->yTop;
}

BOOL WinSetRect(HAB, PRECTL r, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop) {
    if (!r) return FALSE;
    *r = RECTL{xLeft, yBottom, xRight, yTop};
    return TRUE;
}

BOOL WinOffsetRect(HAB, PRECTL r, LONG cx, LONG cy) {
    if (!r) return FALSE;
    r->xLeft += cx;
    r->xRight += cx;
    r->yBottom += cy;
    r->yTop += cy;
    return TRUE;
}

BOOL WinInflateRect(HAB, PRECTL r, LONG cx, LONG cy) {
    if (!r) return FALSE;
    r->xLeft -= cx;
    r->xRight += cx;
    r->yBottom -= cy;
    r->yTop += cy;
    return TRUE;
}

// ---- resources ----

BOOL PmAddResource(ULONG type, ULONG id, const void* data, size_t bytes) {
    if (!data && bytes) return FALSE;
    auto* p = static_cast<const BYTE*>(data);
    // The bytes are copied, and a resource with the same type and id is replaced.
    Sys().Resources[{type, id}] = std::vector<BYTE>(p, p + bytes);
    return TRUE;
}

const BYTE* PmFindResource(ULONG type, ULONG id, size_t* bytes) {
    auto& r = Sys().Resources;
    auto it = r.find({type, id});
    if (it == r.end()) return nullptr;
    if (bytes) *bytes = it->second.size();
    // Points into the stored copy, so it lasts until PmAddResource replaces that resource.
    return it->second.data();
}

void PmBackgroundBegin() {
    std::lock_guard<std::mutex> lock(Sys().BackgroundLock);
    ++Sys().Background;
}

void PmBackgroundEnd() {
    System& s = Sys();
    {
        std::lock_guard<std::mutex> lock(s.BackgroundLock);
        if (s.Background > 0) --s.Background;
    }
    // Called after the count is lowered and the lock released, so a thread that wakes can take the
    // lock and read the new count.
    if (s.Host && s.Host->Wake) s.Host->Wake();
}

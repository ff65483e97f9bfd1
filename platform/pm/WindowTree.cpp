// The window table and the tree: classes, creation and destruction, parent and
// owner, queries, window words, text and the enabled state.
#include "platform/pm/System.h"

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

// Gives access to the one shared tree state by reference. The handle table, the class map and the
// two special windows all live there, so a change made through it is seen by the other functions
// here at once.
TreeState& T() {
    return State().Tree;
}

} // namespace

bool Initialized() {
    return T().Initialized;
}

// Turns a handle into its window, or null. A handle is FirstHandle plus an index, so FirstHandle +
// 2 is slot 2 of the table; the desktop and the object window are kept outside it.
Window* Win(HWND h) {
    TreeState& s = T();
    if (h == HWND_DESKTOP) return s.Desktop.get();
    if (h == HWND_OBJECT) return s.Object.get();
    // Must come before the subtraction, which is unsigned: a smaller handle, 0 included, would
    // wrap round to a huge index.
    if (h < FirstHandle) return nullptr;
    size_t i = h - FirstHandle;
    // DestroyTree leaves an empty slot behind, so the handle of a destroyed window gives null
    // here.
    return i < s.Windows.size() ? s.Windows[i].get() : nullptr;
}

// Climbs to the ancestor whose parent is the desktop, which may be w itself. Null comes back for a
// null window, for the desktop and for anything below the object window.
Window* Top(Window* w) {
    while (w && w->Parent != HWND_DESKTOP) {
        if (w->Parent == 0 || w->Parent == HWND_OBJECT || w->Handle == HWND_DESKTOP) return nullptr;
        w = Win(w->Parent);
    }
    return w;
}

// A window shows only if it and its ancestors up to the desktop have WS_VISIBLE and none is being
// destroyed. Reaching the desktop is the one way to true.
bool IsShowing(const Window* w) {
    while (w) {
        if (w->Handle == HWND_DESKTOP) return true;
        if (w->Handle == HWND_OBJECT || !(w->Style & WS_VISIBLE) || w->Destroying) return false;
        w = Win(w->Parent);
    }
    return false;
}

// Visits live windows in creation order, without the desktop and the object window. The callback
// must not create a window: growing the table would invalidate the loop's iterators.
void ForEachWindow(const std::function<void(Window&)>& fn) {
    for (auto& w : T().Windows)
        if (w) fn(*w);
}

// Gives both spellings of a built-in class one key: the pointer value 0xFFFF0001 becomes "#1", the
// same text as the string form. Null becomes the empty string, which WinRegisterClass refuses.
std::string ClassName(PCSZ name) {
    uintptr_t v = reinterpret_cast<uintptr_t>(name);
    // This range test has to precede any read through the pointer, since an atom does not point at
    // text.
    if (v >= 0xFFFF0000u && v <= 0xFFFFFFFFu) {
        // Appended, not "#" + a temporary: gcc 12 at -O3 warns falsely (-Wrestrict) about that.
        std::string atom = "#";
        atom += std::to_string(v & 0xFFFF);
        return atom;
    }
    return name ? std::string(name) : std::string();
}

const WindowClass* FindClass(PCSZ name) {
    if (!name) return nullptr;
    auto& classes = T().Classes;
    auto it = classes.find(ClassName(name));
    return it == classes.end() ? nullptr : it->second.get();
}

// Builds a root window that stays out of the handle table. It counts as created from the start,
// because no WM_CREATE is sent to it.
static std::unique_ptr<Window> MakeSpecial(HWND h, LONG cx, LONG cy) {
    auto w = std::make_unique<Window>();
    w->Handle = h;
    w->Style = WS_VISIBLE;
    w->Cx = cx;
    w->Cy = cy;
    w->Created = true;
    return w;
}

} // namespace pm

using namespace pm;

// Returns 0 unless a host with both Now and Wait is in place. A repeated call returns 1 and
// changes nothing.
HAB WinInitialize(ULONG) {
    TreeState& s = T();
    const HostOps* host = TheHost();
    if (!host || !host->Now || !host->Wait) return 0;
    if (s.Initialized) return 1;
    s.Desktop = MakeSpecial(HWND_DESKTOP, host->DesktopWidth, host->DesktopHeight);
    s.Object = MakeSpecial(HWND_OBJECT, 0, 0);
    s.Object->Style = 0;
    // WinRegisterClass returns FALSE until this is set, so it comes before the two registration
    // calls.
    s.Initialized = true;
    RegisterSystemClasses();
    RegisterControlClasses();
    return 1;
}

BOOL WinTerminate(HAB) {
    if (!T().Initialized) return FALSE;
    // Destroy what is left, top-level windows first in creation order.
    for (HWND parent : {HWND_DESKTOP, HWND_OBJECT}) {
        while (true) {
            // Looked up afresh in each round, as WM_DESTROY handlers may alter the list of
            // children while the loop runs.
            Window* p = Win(parent);
            if (!p || p->Children.empty()) break;
            WinDestroyWindow(p->Children.back());
        }
    }
    ResetSystem();
    return TRUE;
}

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
    TreeState& s = T();
    if (!s.Initialized || !pszClassName || !pfnWndProc) return FALSE;
    std::string name = ClassName(pszClassName);
    if (name.empty()) return FALSE;
    auto c = std::make_unique<WindowClass>();
    c->Name = name;
    c->Proc = pfnWndProc;
    c->Style = flStyle;
    // At most 4096 bytes are granted, which makes 1024 word slots per window.
    c->WindowBytes = std::min<ULONG>(cbWindowData, 4096);
    s.Classes[name] = std::move(c);
    return TRUE;
}

// Puts the window into the table, the tree and the queue's records before WM_CREATE goes out, so
// the handler can already use the handle and create children under it. Returns 0 on a bad parent
// or class, on refusal, or when a handler destroyed the window.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
    TreeState& s = T();
    Window* parent = Win(hwndParent);
    const WindowClass* cls = FindClass(pszClass);
    if (!s.Initialized || !parent || !cls) return 0;
    auto w = std::make_unique<Window>();
    // The next free index makes the handle; emptied slots are not filled again, so an old handle
    // does not come to mean a new window.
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
    // Rounds up to whole groups of four bytes: 10 bytes asked for give (10 + 3) / 4 = 3 slots, all
    // zero.
    w->Words.assign((cls->WindowBytes + 3) / 4, 0);
    // The window object itself does not move when its owning pointer goes into the table, so this
    // pointer stays good after the push.
    Window* raw = w.get();
    s.Windows.push_back(std::move(w));
    InsertChild(parent, h, hwndInsertBehind);
    QueueAddWindow(h);
    if (hwndParent == HWND_DESKTOP) ResizeSurface(raw);
    CREATESTRUCT cs{pPresParams, pCtlData, id,      hwndInsertBehind, hwndOwner, cy,        cx,
                    y,           x,        flStyle, pszName,          pszClass,  hwndParent};
    MRESULT r = WinSendMsg(h, WM_CREATE, pCtlData, &cs);
    // The WM_CREATE handler may have destroyed the window, so the old pointer cannot be used
    // before this lookup.
    raw = Win(h);
    if (!raw) return 0;
    if (r) { // the window refused its creation
        WinDestroyWindow(h);
        return 0;
    }
    raw->Created = true;
    // The first WM_SIZE reports an old size of 0 by 0. A window created with no extent at all gets
    // none.
    if (raw->Cx || raw->Cy)
        WinSendMsg(h, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(USHORT(raw->Cx), USHORT(raw->Cy)));
    raw = Win(h);
    if (raw && IsShowing(raw)) {
        Window* top = Top(raw);
        if (top) InvalidateTopRect(top, VisibleInTop(raw));
    }
    return raw ? h : 0;
}

// Takes down a window and its descendants, children before their parent. The Destroying mark is
// set first, so a handler that destroys the same window again ends at the check above it.
static void DestroyTree(HWND h) {
    Window* w = Win(h);
    if (!w || w->Destroying) return;
    w->Destroying = true;
    // A copy, because each destroyed child erases itself from the parent's own list.
    std::vector<HWND> kids = w->Children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        DestroyTree(*it);
    // Sent while the handle still resolves, so the handler can read its words and text; its
    // children are gone by then.
    WinSendMsg(h, WM_DESTROY, nullptr, nullptr);
    w = Win(h);
    if (!w) return;
    KillTimers(h);
    ForgetFocus(h);
    ForgetInput(h);
    ForgetMainFrame(h);
    ForgetPaint(h);
    // Windows owned by this one live on without an owner, so no stale handle is left in them.
    ForEachWindow([h](Window& other) {
        if (other.Owner == h) other.Owner = 0;
    });
    if (Window* p = Win(w->Parent)) {
        auto& v = p->Children;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
    }
    QueueRemoveWindow(h);
    // Empties the slot without shrinking the table, which keeps the indexes of later windows
    // right.
    T().Windows[h - FirstHandle].reset();
}

BOOL WinDestroyWindow(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    // What is needed afterwards is gathered now: once DestroyTree has run, w points at freed
    // memory and only the handle may be used.
    bool wasActive = WinQueryActiveWindow(HWND_DESKTOP) == hwnd;
    InvalidateArea(w);
    Window* top = Top(w);
    bool isTop = top == w;
    DestroyTree(hwnd);
    if (isTop) {
        NotifyTop(hwnd, TopRemoved);
        if (wasActive) ActivateNext(hwnd);
    }
    return TRUE;
}

// Already FALSE while WM_DESTROY is being handled, although Win still finds the window then.
BOOL WinIsWindow(HAB, HWND hwnd) {
    Window* w = Win(hwnd);
    return w && !w->Destroying ? TRUE : FALSE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    Window* w = Win(hwnd);
    if (!w || !pfnwp || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return nullptr;
    PFNWP old = w->Proc;
    w->Proc = pfnwp;
    return old;
}

// Children are kept from bottom to top. With the list A, B, C, QW_TOP gives C, QW_NEXT of B gives
// A and QW_PREV of B gives C; 0 marks the end.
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

// Searches direct children only, from the top down, so the topmost wins when ids repeat. Only the
// low 16 bits of the id count.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    Window* p = Win(hwndParent);
    if (!p) return 0;
    for (auto it = p->Children.rbegin(); it != p->Children.rend(); ++it) {
        Window* c = Win(*it);
        if (c && !c->Destroying && c->Id == USHORT(id)) return *it;
    }
    return 0;
}

// Descends from hwnd to the deepest visible window under a point given in hwnd's coordinates;
// without fChildren it stops after one level.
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
                // Moves the point into the child's coordinates for the next level: (50, 40) over a
                // child placed at (30, 10) becomes (20, 30).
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
    // The area is invalidated here under the old parent and again at the end under the new one,
    // since both places change.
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
        // Only a top level keeps a surface of its own, so a window that becomes a child gives it
        // up.
        w->Surface.clear();
        w->SurfaceW = w->SurfaceH = 0;
        NotifyTop(hwnd, TopRemoved);
    }
    if (!IsShowing(w)) ReleaseCapture(hwnd);
    InvalidateArea(w);
    return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP) return FALSE;
    // An unknown owner is stored as none, and the call still succeeds.
    w->Owner = Win(hwndNewOwner) ? hwndNewOwner : 0;
    return TRUE;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent) {
    for (Window* w = Win(hwnd); w; w = Win(w->Parent))
        if (w->Handle == hwndParent) return TRUE;
    return FALSE;
}

// ---- window words ----

static uintptr_t* WordSlot(Window* w, LONG index) {
    // The index is a byte offset in steps of four, yet a slot is pointer-sized: index 8 means
    // Words[2], so a pointer stored there does not spill into its neighbour.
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

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    if (index == QWS_ID) return w->Id;
    if (USHORT word; FrameRestoreWord(w, index, word)) return word;
    // Picks half of a 32-bit word: index 6 takes the slot at offset 4 and shifts by 16 for its
    // upper half.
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
    // The procedure can be read by this index but not set by it; WinSubclassWindow replaces it.
    if (index == QWP_PFNWP && w) return reinterpret_cast<PVOID>(w->Proc);
    if (uintptr_t* slot = WordSlot(w, index)) return reinterpret_cast<PVOID>(*slot);
    return nullptr;
}

// Changes only the bits in flMask. For the style, a switch of WS_VISIBLE also repaints, tells the
// host and may release the capture, but no WM_SHOW is sent from here, unlike in WinSetWindowPos.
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
    ULONG now = (old & ~flMask) | (flData & flMask);
    if (now == old) return TRUE;
    if ((old ^ now) & WS_VISIBLE) {
        InvalidateArea(w); // the area it leaves
        w->Style = now;
        InvalidateArea(w);
        if (w->Parent == HWND_DESKTOP) NotifyTop(hwnd, (now & WS_VISIBLE) ? TopShown : TopHidden);
        if (!(now & WS_VISIBLE)) ReleaseCapture(hwnd);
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
    // Equal text ends here, with no message and no repaint.
    if (w->Text == text) return TRUE;
    w->Text = text;
    bool frame = IsFrame(w);
    if (frame)
        if (HWND tb = WinWindowFromID(hwnd, FID_TITLEBAR)) {
            // The title bar gets its copy directly, not through a nested WinSetWindowText.
            Win(tb)->Text = text;
            WinInvalidateRect(tb, nullptr, FALSE);
        }
    WinSendMsg(hwnd, WM_SETWINDOWPARAMS, nullptr, nullptr);
    // A frame shows its text only in the title bar; repainting all of it
    // would repaint the client (which may set the title while it paints).
    if (!frame && Win(hwnd)) WinInvalidateRect(hwnd, nullptr, FALSE);
    // Looked up again because the WM_SETWINDOWPARAMS handler may have destroyed the window.
    if (Win(hwnd) && Win(hwnd)->Parent == HWND_DESKTOP) NotifyTop(hwnd, TopTextChanged);
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, char* pchBuffer) {
    Window* w = Win(hwnd);
    if (!w || cchBufferMax <= 0 || !pchBuffer) return 0;
    // Keeps one byte for the terminator: "Window" into a buffer of 5 gives "Wind" and returns 4.
    size_t n = std::min(w->Text.size(), size_t(cchBufferMax - 1));
    std::memcpy(pchBuffer, w->Text.data(), n);
    pchBuffer[n] = 0;
    return LONG(n);
}

// ---- enabled state ----

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP) return FALSE;
    bool enabled = !(w->Style & WS_DISABLED);
    // No message goes out when the state stays the same, so WM_ENABLE marks a real change.
    if (enabled == bool(fEnable)) return TRUE;
    WinSetWindowBits(hwnd, QWL_STYLE, fEnable ? 0 : WS_DISABLED, WS_DISABLED);
    WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? 1 : 0), nullptr);
    if (!fEnable) ReleaseCapture(hwnd);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    Window* w = Win(hwnd);
    return w && !(w->Style & WS_DISABLED) ? TRUE : FALSE;
}

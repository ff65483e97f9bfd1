// Direct manipulation: string handles, drag information blocks, and the drops
// a host hands in (files from a file manager, a colour from a palette), which
// reach the window under the point as DM_DRAGOVER and, if it agrees, DM_DROP.
#include "platform/pm/CtlInternal.h"
#include "platform/pm/DragHost.h"
#include "platform/pm/System.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

namespace pm {

namespace {

// Carries drops from the host to windows and keeps the handle tables that the drop messages refer
// to. A host call just checks and queues a drop, then posts a message to a hidden object window,
// whose procedure later takes the oldest entry and performs it. Files become a drag block whose
// items and strings the target looks up through the Drg calls while it handles its messages; block
// and strings go when the drop returns. Strings, blocks, queue and source window all live in
// State().Drag.
constexpr size_t MaxDropItems = 4096;
constexpr size_t MaxDropName = 4096; // bytes of one dropped path
constexpr ULONG WM_PMDROP = 0x0E01;  // to the drop source: perform the oldest pending drop

std::map<HSTR, std::string>& Strings() {
    return State().Drag.Strings;
}

std::map<const DRAGINFO*, std::unique_ptr<DragBlock>>& Blocks() {
    return State().Drag.Blocks;
}

// Turns a caller's pointer into its block by map lookup, so an unknown pointer yields null without
// being dereferenced. A block marked Freed also yields null, although it stays in the map until
// Release.
DragBlock* Block(const DRAGINFO* p) {
    auto it = Blocks().find(p);
    return it == Blocks().end() || it->second->Freed ? nullptr : it->second.get();
}

// Searches the map directly, not through Block, because a block the target freed during a drop is
// hidden from Block but must still be erased here. Its strings go with it; one the target already
// deleted is simply not found.
void Release(DRAGINFO* p) {
    auto it = Blocks().find(p);
    if (it == Blocks().end()) return;
    for (HSTR h : it->second->OwnStrings)
        Strings().erase(h);
    Blocks().erase(it);
}

std::deque<PendingDrop>& Pending() {
    return State().Drag.Pending;
}

HWND& SourceWindow() {
    return State().Drag.SourceWindow;
}

// The folder that holds the object, ending in "/", and the object's name in it.
void SplitPath(const std::string& path, std::string& container, std::string& name) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) { // "/" (or "//"): the root itself
        container = "/";
        name.clear();
        return;
    }
    // Trailing slashes are cut first, so "/home/u/a/" gives container "/home/u/" and name "a",
    // "/etc" gives "/" and "etc", and a bare "a.txt" gives "./" and "a.txt".
    std::string p = path.substr(0, end + 1);
    size_t slash = p.rfind('/');
    container = slash == std::string::npos ? "./" : p.substr(0, slash + 1);
    name = slash == std::string::npos ? p : p.substr(slash + 1);
}

// The window under a desktop point that takes input: none when it or an
// ancestor is disabled (a modal dialog's owner).
HWND DropTarget(int32_t x, int32_t y) {
    POINTL pt{x, y};
    HWND h = WinWindowFromPoint(HWND_DESKTOP, &pt, TRUE);
    if (!h || h == HWND_DESKTOP) return 0;
    for (HWND a = h; a && a != HWND_DESKTOP; a = WinQueryWindow(a, QW_PARENT))
        if (!WinIsWindowEnabled(a)) return 0;
    return h;
}

HSTR OwnString(DragBlock& b, const std::string& s) {
    HSTR h = DrgAddStrHandle(s.c_str());
    b.OwnStrings.push_back(h);
    return h;
}

void DropFiles(const PendingDrop& d) {
    HWND target = DropTarget(d.X, d.Y);
    if (!target) {
        NotifyDropMissed(d.X, d.Y);
        return;
    }
    if (d.Paths.empty()) return;
    PDRAGINFO info = DrgAllocDraginfo(ULONG(d.Paths.size()));
    DragBlock* b = Block(info);
    // While InDrop is set, a target that calls DrgFreeDraginfo just marks the block, so info and b
    // stay valid up to the Release below.
    b->InDrop = true;
    info->hwndSource = d.Source;
    info->xDrop = SHORT(d.X);
    info->yDrop = SHORT(d.Y);
    info->usOperation = DO_DEFAULT;
    for (size_t i = 0; i < d.Paths.size(); ++i) {
        std::string container, name;
        SplitPath(d.Paths[i], container, name);
        DRAGITEM& item = b->Items[i];
        item.hwndItem = d.Source;
        item.ulItemID = ULONG(i + 1);
        item.hstrType = OwnString(*b, "File");
        item.hstrRMF = OwnString(*b, "<DRM_FILE,DRF_UNKNOWN>");
        item.hstrContainerName = OwnString(*b, container);
        item.hstrSourceName = OwnString(*b, name);
        item.fsSupportedOps = DO_COPY | DO_MOVE;
    }
    MRESULT answer = WinSendMsg(target, DM_DRAGOVER, info, MPFROM2SHORT(USHORT(d.X), USHORT(d.Y)));
    // The target may have been destroyed while answering, so its handle is looked up again before
    // DM_DROP.
    if (SHORT1FROMMR(answer) == DOR_DROP && Win(target)) WinSendMsg(target, DM_DROP, info, nullptr);
    Release(info);
}

void DropColour(const PendingDrop& d) {
    HWND target = DropTarget(d.X, d.Y);
    if (!target) {
        NotifyDropMissed(d.X, d.Y);
        return;
    }
    ULONG rgb = d.Rgb & 0xFFFFFF;
    WinSetPresParam(target, PP_BACKGROUNDCOLOR, sizeof rgb, &rgb);
}

MRESULT SourceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PMDROP:
        if (!Pending().empty()) {
            // The entry leaves the queue before it is performed: a target that runs its own
            // message loop while handling the drop may dispatch the next WM_PMDROP, which must
            // find the next entry and not this one again.
            PendingDrop d = std::move(Pending().front());
            Pending().pop_front();
            if (d.Colour)
                DropColour(d);
            else
                DropFiles(d);
        }
        return nullptr;
    case DM_ENDCONVERSATION: // the object is neither moved nor copied
        return nullptr;
    case WM_DESTROY:
        if (SourceWindow() == hwnd) {
            SourceWindow() = 0;
            Pending().clear();
        }
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

bool Queue(PendingDrop d) {
    if (!Initialized()) return false;
    HWND& source = SourceWindow();
    if (!source || !Win(source)) {
        WinRegisterClass(1, "PM.DragSource", SourceProc, 0, 0);
        source = WinCreateWindow(HWND_OBJECT, "PM.DragSource", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                 nullptr, nullptr);
        if (!source) return false;
    }
    if (!d.Source) d.Source = source;
    Pending().push_back(std::move(d));
    return WinPostMsg(source, WM_PMDROP, nullptr, nullptr);
}

} // namespace

bool HostDropFiles(int32_t x, int32_t y, const std::vector<std::string>& paths, HWND source) {
    if (paths.empty() || paths.size() > MaxDropItems) return false;
    // A null byte inside a path is refused because its parts later pass through DrgAddStrHandle as
    // C strings and would be cut there.
    for (const std::string& p : paths)
        if (p.empty() || p.size() > MaxDropName || p.find('\0') != std::string::npos) return false;
    PendingDrop d;
    d.X = x;
    d.Y = y;
    d.Paths = paths;
    d.Source = source;
    return Queue(std::move(d));
}

bool HostDropColour(int32_t x, int32_t y, uint32_t rgb) {
    PendingDrop d;
    d.Colour = true;
    d.X = x;
    d.Y = y;
    d.Rgb = rgb;
    return Queue(std::move(d));
}

} // namespace pm

using namespace pm;

HSTR DrgAddStrHandle(PCSZ psz) {
    if (!psz) return 0;
    HSTR h = State().Drag.NextString++;
    Strings()[h] = psz;
    return h;
}

BOOL DrgDeleteStrHandle(HSTR hstr) {
    return Strings().erase(hstr) ? TRUE : FALSE;
}

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer) {
    if (!pBuffer || cbBuffer == 0) return 0;
    auto it = Strings().find(hstr);
    // One byte is kept for the terminator: "report.txt" into a 5-byte buffer copies 4 bytes,
    // "repo", and returns 4. An unknown handle gives an empty string and 0.
    size_t n = it == Strings().end() ? 0 : std::min<size_t>(it->second.size(), cbBuffer - 1);
    if (n) std::memcpy(pBuffer, it->second.data(), n);
    pBuffer[n] = 0;
    return ULONG(n);
}

ULONG DrgQueryStrNameLen(HSTR hstr) {
    auto it = Strings().find(hstr);
    return it == Strings().end() ? 0 : ULONG(it->second.size());
}

PDRAGINFO DrgAllocDraginfo(ULONG cditem) {
    if (cditem == 0 || cditem > MaxDropItems) return nullptr;
    auto b = std::make_unique<DragBlock>();
    b->Items.assign(cditem, DRAGITEM{});
    // The size counts header and items together, but the items have their own storage, so they are
    // reached with DrgQueryDragitemPtr and not by stepping past Info.
    b->Info.cbDraginfo = ULONG(sizeof(DRAGINFO) + cditem * sizeof(DRAGITEM));
    b->Info.cbDragitem = USHORT(sizeof(DRAGITEM));
    b->Info.cditem = USHORT(cditem);
    // The address of Info is the map key. Moving the unique_ptr into the map does not move the
    // block itself, so p stays valid.
    PDRAGINFO p = &b->Info;
    Blocks()[p] = std::move(b);
    return p;
}

BOOL DrgAccessDraginfo(PDRAGINFO pdinfo) {
    return Block(pdinfo) ? TRUE : FALSE;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i) {
    DragBlock* b = Block(pdinfo);
    return b && i < b->Items.size() ? &b->Items[i] : nullptr;
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) {
    DragBlock* b = Block(pdinfo);
    if (!b) return FALSE;
    if (b->InDrop) // the window system lets go of it when the drop returns
        b->Freed = true;
    else
        Release(pdinfo);
    return TRUE;
}

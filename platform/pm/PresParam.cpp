// Presentation parameters: fonts and colours a window and its children inherit.
#include "platform/pm/PmInternal.h"

#include <algorithm>
#include <cstring>

using namespace pm;

// Stores presentation parameters as raw bytes in the window's own map and looks them up along the
// chain of parents. Setting one replaces the old value, sends the window a message and then
// invalidates it, so the message is handled before the repaint is asked for. A query tries both
// ids on one window before it climbs, so a nearer id2 wins over a farther id1.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
    Window* w = Win(hwnd);
    if (!w || (cbParam && !pbParam) || cbParam > 4096) return FALSE;
    auto* p = static_cast<const BYTE*>(pbParam);
    // A zero length stores an empty value, which a query still finds: the search ends there and
    // returns 0.
    w->PresParams[id] = std::vector<BYTE>(p, p + cbParam);
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs) {
    for (Window* w = Win(hwnd); w && w->Handle != HWND_DESKTOP && w->Handle != HWND_OBJECT;
         w = Win(w->Parent)) {
        for (ULONG id : {id1, id2}) {
            if (!id) continue;
            auto it = w->PresParams.find(id);
            if (it == w->PresParams.end()) continue;
            // A copy, so that converting an index leaves the stored value as it was set.
            std::vector<BYTE> value = it->second;
            bool isIndex = id == PP_BACKGROUNDCOLORINDEX || id == PP_FOREGROUNDCOLORINDEX;
            // A colour index converts to RGB unless the caller wants indexes kept.
            if (isIndex && value.size() >= 4 &&
                !((id == id1 && (fs & QPF_ID1COLORINDEX)) ||
                  (id == id2 && (fs & QPF_ID2COLORINDEX)))) {
                LONG index;
                std::memcpy(&index, value.data(), 4);
                uint32_t rgb = IndexColour(index);
                std::memcpy(value.data(), &rgb, 4);
            }
            if (pulId) *pulId = id;
            ULONG n = std::min<ULONG>(cbBuf, ULONG(value.size()));
            if (n && pbBuf) std::memcpy(pbBuf, value.data(), n);
            return n;
        }
        if (fs & QPF_NOINHERIT) break;
    }
    return 0;
}

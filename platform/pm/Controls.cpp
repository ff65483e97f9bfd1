// What the standard controls share: their classes, where their notifications
// go, dialog order and groups, mnemonics and the common drawing.
#include "platform/pm/CtlInternal.h"

#include <algorithm>
#include <cctype>

namespace pm {

void RegisterControlClasses() {
    WinRegisterClass(1, WC_STATIC, StaticProc, 0, 8);
    WinRegisterClass(1, WC_BUTTON, ButtonProc, 0, 8);
    WinRegisterClass(1, WC_SLIDER, SliderProc, 0, 8);
}

HWND NotifyTarget(HWND control) {
    Window* w = Win(control);
    if (!w) return 0;
    return w->Owner ? w->Owner : w->Parent;
}

// Unlike NotifyTarget this does not fall back to the parent: without an owner the key ends in the
// default procedure.
MRESULT PassCharToOwner(HWND control, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(control);
    if (w && w->Owner) return WinSendMsg(w->Owner, WM_CHAR, mp1, mp2);
    return WinDefWindowProc(control, WM_CHAR, mp1, mp2);
}

// A dialog item whose id falls in this range drops out of DialogOrder, and so out of its group.
static bool IsFrameControlId(USHORT id) {
    return id >= FID_SYSMENU && id <= FID_CLIENT;
}

std::vector<HWND> DialogOrder(HWND parent) {
    std::vector<HWND> out;
    Window* p = Win(parent);
    if (!p) return out;
    // Children runs from the bottom of the z-order to the top, hence the reverse walk. Each handle
    // returned named a live window at that moment, which GroupOf relies on when it reads Style
    // unchecked.
    for (auto it = p->Children.rbegin(); it != p->Children.rend(); ++it)
        if (Window* c = Win(*it); c && !c->Destroying && !IsFrameControlId(c->Id))
            out.push_back(*it);
    return out;
}

std::vector<HWND> GroupOf(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w) return {};
    std::vector<HWND> order = DialogOrder(w->Parent);
    auto self = std::find(order.begin(), order.end(), hwnd);
    // A frame control or a window being destroyed is not in the order and forms a group of its
    // own.
    if (self == order.end()) return {hwnd};
    auto first = self;
    // Goes back to the nearest WS_GROUP, hwnd included, or to the first sibling, then forward to
    // just before the next one. In A, B, C, D with WS_GROUP on A and D, asking for C gives A, B,
    // C.
    while (first != order.begin() && !(Win(*first)->Style & WS_GROUP))
        --first;
    auto last = self + 1;
    while (last != order.end() && !(Win(*last)->Style & WS_GROUP))
        ++last;
    return std::vector<HWND>(first, last);
}

// Only the first "~" counts, and only ASCII can match: "~Open" takes "o" and "O", while a "~" at
// the very end marks nothing.
bool MatchesMnemonic(const std::string& text, USHORT ch) {
    if (ch == 0 || ch > 0x7F) return false;
    size_t at = text.find('~');
    if (at == std::string::npos || at + 1 >= text.size()) return false;
    unsigned char m = static_cast<unsigned char>(text[at + 1]);
    return m < 0x80 && std::tolower(m) == std::tolower(int(ch));
}

bool HasFocus(HWND hwnd) {
    return hwnd && WinQueryFocus(HWND_DESKTOP) == hwnd;
}

void FillBackground(HPS hps, HWND hwnd, const RECTL& r) {
    ULONG rgb = 0, found = 0;
    if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found, sizeof rgb,
                          &rgb, 0) == sizeof rgb) {
        // In RGB mode the fill takes the colour value itself rather than an index. The default
        // table must be restored afterwards, or later CLR_ and SYSCLR_ values would be read as
        // RGB.
        GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
        WinFillRect(hps, &r, LONG(rgb & 0xFFFFFF));
        GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
        return;
    }
    WinFillRect(hps, &r, SYSCLR_DIALOGBACKGROUND);
}

void DrawFocusRect(HPS hps, const RECTL& r) {
    // Every other pixel of the outline, as the classic dotted focus frame.
    auto dot = [hps](LONG x, LONG y) {
        RECTL p{x, y, x + 1, y + 1};
        WinFillRect(hps, &p, CLR_BLACK);
    };
    // The right and top edges are exclusive, so the last column and row lie at xRight - 1 and yTop
    // - 1.
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        dot(x, r.yBottom);
        dot(x, r.yTop - 1);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        dot(r.xLeft, y);
        dot(r.xRight - 1, y);
    }
}

ULONG TextFlags(HWND hwnd) {
    return WinIsWindowEnabled(hwnd) ? 0 : DT_HALFTONE;
}

} // namespace pm

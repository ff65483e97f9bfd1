// The static control: text with DT_ alignment, a group box, or a bitmap named
// "#id" that sizes the window to itself when it is created with size -1 x -1.
#include "platform/pm/CtlInternal.h"

#include <cstdlib>

namespace pm {

namespace {

// Draws one of three kinds chosen by the style bits: a group box, a bitmap, or plain text for any
// other value. At creation a bitmap control reads a resource number from its text and loads it,
// perhaps taking over its size. The handle being shown is kept apart from the one loaded here, so
// SM_SETHANDLE can replace the picture while destruction deletes just the loaded one.
struct StaticData : ControlData {
    HBITMAP Shown = 0;
    HBITMAP Owned = 0; // loaded from the text; others belong to whoever set them
};

StaticData* Data(HWND h) {
    return ControlDataOf<StaticData>(h);
}

ULONG Kind(const Window* w) {
    return w->Style & SS_KINDMASK;
}

// "#12001" names bitmap resource 12001; anything else names none.
ULONG ResourceId(const std::string& text) {
    // At most five digits follow the sign, so the sum can't overflow; the last check then rejects
    // what doesn't fit 16 bits, such as "#70000". 0 stands for no resource.
    if (text.size() < 2 || text.size() > 6 || text[0] != '#') return 0;
    ULONG v = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        v = v * 10 + ULONG(text[i] - '0');
    }
    return v <= 0xFFFF ? v : 0;
}

void PaintText(HWND hwnd, HPS hps, const Window* w) {
    RECTL all{0, 0, w->Cx, w->Cy};
    FillBackground(hps, hwnd, all);
    // Only these style bits are passed on as drawing flags.
    const ULONG align = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_MNEMONIC;
    WinDrawText(hps, -1, w->Text.c_str(), &all, SYSCLR_WINDOWTEXT, 0,
                (w->Style & align) | TextFlags(hwnd));
}

void PaintGroupBox(HWND hwnd, HPS hps, const Window* w) {
    RECTL all{0, 0, w->Cx, w->Cy};
    FillBackground(hps, hwnd, all);
    RECTL text{8, 0, w->Cx - 8, w->Cy};
    // Measures without drawing: the rectangle shrinks to the title's extent, which gives its
    // height and right edge.
    WinDrawText(hps, -1, w->Text.c_str(), &text, 0, 0, DT_QUERYEXTENT | DT_MNEMONIC);
    LONG th = text.yTop - text.yBottom;
    // An etched frame whose top line runs through the middle of the title.
    LONG top = w->Text.empty() ? w->Cy : w->Cy - th / 2;
    // The white frame lies one pixel right and down of the dark one, which makes the groove. In a
    // box 100 high with a title of 16, the top is at 100 - 8 = 92.
    RECTL light{1, 0, w->Cx, top - 1}, dark{0, 1, w->Cx - 1, top};
    WinDrawBorder(hps, &light, 1, 1, CLR_WHITE, CLR_DEFAULT, 0);
    WinDrawBorder(hps, &dark, 1, 1, SYSCLR_BUTTONDARK, CLR_DEFAULT, 0);
    if (w->Text.empty()) return;
    // Clears the frame lines behind the title, so it must come after the borders and before the
    // text. The cap keeps a long title from wiping out the right edge.
    RECTL gap{text.xLeft - 3, w->Cy - th, std::min(text.xRight + 3, w->Cx - 2), w->Cy};
    FillBackground(hps, hwnd, gap);
    RECTL box{8, 0, w->Cx - 8, w->Cy};
    WinDrawText(hps, -1, w->Text.c_str(), &box, SYSCLR_WINDOWTEXT, 0,
                DT_LEFT | DT_TOP | DT_MNEMONIC | TextFlags(hwnd));
}

void PaintBitmap(HWND hwnd, HPS hps, const Window* w, HBITMAP hbm) {
    RECTL all{0, 0, w->Cx, w->Cy};
    LONG bw = 0, bh = 0;
    // The background is filled only if the bitmap is missing, can't be measured or leaves part of
    // the window uncovered.
    if (!hbm || !GpiQueryBitmapSize(hbm, &bw, &bh) || bw < w->Cx || bh < w->Cy)
        FillBackground(hps, hwnd, all);
    if (!hbm) return;
    // Centred; a bitmap larger than the window gets a negative offset, so 48 pixels in 32 start at
    // -8 and lose 8 on each side.
    POINTL at{(w->Cx - bw) / 2, (w->Cy - bh) / 2};
    WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL);
}

} // namespace

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    if (!w) return nullptr;
    if (msg == WM_CREATE) {
        StaticData& d = MakeControlData<StaticData>(w);
        if (Kind(w) == SS_BITMAP)
            if (ULONG id = ResourceId(w->Text)) {
                d.Owned = d.Shown = GpiLoadBitmap(0, 0, id, 0, 0);
                auto* cs = static_cast<const CREATESTRUCT*>(mp2);
                LONG bw, bh;
                // Both sizes must be -1; otherwise the creator's size stands and the bitmap is
                // centred in it.
                if (d.Shown && cs && cs->cx == -1 && cs->cy == -1 &&
                    GpiQueryBitmapSize(d.Shown, &bw, &bh)) {
                    w->Cx = bw;
                    w->Cy = bh;
                }
            }
        return nullptr;
    }
    StaticData* d = Data(hwnd);
    if (!d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY:
        // A handle given through SM_SETHANDLE stays with its giver.
        if (d->Owned) GpiDeleteBitmap(d->Owned);
        d->Owned = d->Shown = 0;
        return nullptr;
    case SM_SETHANDLE:
        d->Shown = HBITMAP(LONGFROMMP(mp1));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    case SM_QUERYHANDLE:
        return MRFROMLONG(d->Shown);
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        switch (Kind(w)) {
        case SS_GROUPBOX:
            PaintGroupBox(hwnd, hps, w);
            break;
        case SS_BITMAP:
            PaintBitmap(hwnd, hps, w, d->Shown);
            break;
        default:
            PaintText(hwnd, hps, w);
            break;
        }
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_QUERYDLGCODE:
        return MRFROMLONG(DLGC_STATIC);
    case WM_MATCHMNEMONIC:
        // A bitmap's text is a resource name, not a caption, so it has no mnemonic to match.
        return MRFROMLONG(Kind(w) != SS_BITMAP && MatchesMnemonic(w->Text, SHORT1FROMMP(mp1)));
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace pm

// The pane's paint: the picture (or the hint, or why there is no picture),
// with the background colour around it. Below 100 % the picture is drawn
// through its reduced copy, one to one; at 100 % and above, and until the copy
// is there, with the window system's plain stretch.
#include "app/GraphScreen.h"
#include "app/MainWindow.h"
#include "app/ShownPicture.h"
#include "platform/pm/DeviceBitmap.h"

#include <algorithm>

#include <cstdlib>

namespace qel {

namespace {

constexpr PCSZ HintText = "Drop Picture File or Foloder";
constexpr LONG TextBoxHeight = 20;
constexpr LONG TextColour = CLR_RED, TextBackground = CLR_WHITE;
constexpr ULONG TextFlags = DT_CENTER | DT_VCENTER | DT_ERASERECT;

// The box of the hint: 20 pixels high from half the pane's height, from 1/8 to
// 7/8 of its width.
RECTL HintBox(const RECTL& full) {
    RECTL box;
    box.xLeft = (full.xRight - full.xLeft) / 8;
    box.xRight = box.xLeft * 7;
    box.yBottom = (full.yTop - full.yBottom) / 2;
    box.yTop = box.yBottom + TextBoxHeight;
    return box;
}

void DrawTextBox(HPS hps, const std::string& text, RECTL box) {
    WinDrawText(hps, -1, text.c_str(), &box, TextColour, TextBackground, TextFlags);
}

// The pane outside pic in four bands that never cover pic itself.
void FillAround(HPS hps, const RECTL& update, const RECTL& pic) {
    RECTL above = update, below = update, right = update, left = update;
    above.yBottom = std::max(above.yBottom, pic.yTop);
    below.yTop = std::min(below.yTop, pic.yBottom);
    right.yBottom = left.yBottom = std::max(update.yBottom, pic.yBottom);
    right.yTop = left.yTop = std::min(update.yTop, pic.yTop);
    right.xLeft = std::max(right.xLeft, pic.xRight);
    left.xRight = std::min(left.xRight, pic.xLeft);
    for (const RECTL& band : {above, below, right, left})
        if (band.xLeft < band.xRight && band.yBottom < band.yTop) WinFillRect(hps, &band, BkColor);
}

// Why the device bitmap code refuses the picture buffer's bitmap.
std::string RefusalReason(const PictureBuffer& picture, bool created) {
    const uint8_t* info = picture.Data() + pic::Info;
    const size_t infoBytes = size_t(pic::Bits - pic::Info);
    std::string why;
    if (!created) {
        pm::BitmapFormat format;
        why = pm::ReadBitmapFormat(info, infoBytes, format);
    } else {
        pm::DeviceBitmap bitmap;
        why = pm::DecodeBitmap(info, infoBytes, picture.Bits(), size_t(picture.BitsLength), bitmap);
    }
    return why.empty() ? "the window system refused the bitmap" : why;
}

} // namespace

std::string DrawPicture(const PictureBuffer& picture, HPS hps, const RECTL& dest) {
    const HBITMAP hbm =
        GpiCreateBitmapChecked(hps, picture.Data() + pic::Info, size_t(pic::Bits - pic::Info),
                               picture.Bits(), size_t(picture.BitsLength));
    if (!hbm) return RefusalReason(picture, false);
    // A top-down bitmap has a negative height: the source is the whole picture all the same.
    const RECTL src{0, 0, picture.PictureWidth(), std::abs(picture.PictureHeight())};
    const BOOL drawn = WinDrawBitmap(hps, hbm, &src, &dest, CLR_WHITE, CLR_BLACK, DBM_STRETCH);
    GpiDeleteBitmap(hbm);
    return drawn ? std::string() : RefusalReason(picture, true);
}

void PaintPane(HWND pane) {
    GraphScreenClass& v = *TheViewer;
    RECTL full;
    WinQueryWindowRect(pane, &full);
    RECTL update;
    const HPS hps = WinBeginPaint(pane, 0, &update);
    if (v.BkColorDefined) GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
    RECTL pic;
    ShownPicture& shown = Shown();
    WinSetWindowText(MainFrame, v.MakeTitle().c_str());
    if (v.IsListEmpty()) {
        pic = HintBox(full);
        DrawTextBox(hps, HintText, pic);
    } else {
        if (v.ShowsPicture()) {
            // A smaller picture, scale or pane since the offsets were set:
            // never past the picture's edges.
            v.ClampScroll();
            pic = v.PictureRectInPane();
            shown.Drew(DrawPicture(shown.ToDraw(pane), hps, pic));
        }
        if (!shown.Drawable()) {
            // In place of the picture: the file's name over the reason.
            const RECTL name = HintBox(full);
            RECTL reason = name;
            reason.yBottom -= TextBoxHeight;
            reason.yTop -= TextBoxHeight;
            DrawTextBox(hps, shown.Name(), name);
            DrawTextBox(hps,
                        shown.Result().IsFailed() ? shown.Result().Reason : shown.DrawFailure(),
                        reason);
            pic = RECTL{name.xLeft, reason.yBottom, name.xRight, name.yTop};
        }
    }
    FillAround(hps, update, pic);
    if (!v.IsListEmpty() && shown.Result().Status == LoadStatus::Partial &&
        shown.DrawFailure().empty()) {
        // A partial picture: one line along the pane's bottom says why.
        RECTL line{full.xLeft, full.yBottom, full.xRight, full.yBottom + TextBoxHeight};
        DrawTextBox(hps, shown.Result().Reason, line);
    }
    WinEndPaint(hps);
}

} // namespace qel

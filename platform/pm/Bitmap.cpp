// Bitmap handles over device-independent bitmaps. A handle keeps a copy of the
// header and colour table and refers to the caller's bits, which must stay
// until GpiDeleteBitmap (the viewer creates, draws and deletes in one paint),
// so a stretch reads only the source pixels the destination shows.
#include "platform/pm/DeviceBitmap.h"
#include "platform/pm/System.h"

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

std::map<HBITMAP, BitmapObject>& Bitmaps() {
    return State().Bitmaps.Live;
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

} // namespace pm

using namespace pm;

HBITMAP GpiCreateBitmapChecked(HPS, const void* info, size_t infoBytes, const BYTE* bits,
                               size_t bitsBytes) {
    if (!info || !bits) return 0;
    BitmapFormat f;
    if (!ReadBitmapFormat(static_cast<const uint8_t*>(info), infoBytes, f).empty()) return 0;
    BitmapObject o;
    auto* p = static_cast<const uint8_t*>(info);
    size_t keep = std::min(infoBytes, f.TableOffset + f.TableEntries * f.EntryBytes);
    o.Info.assign(p, p + keep);
    o.Bits = bits;
    o.BitsBytes = bitsBytes;
    o.Width = f.Width;
    o.Height = f.Height;
    HBITMAP h = State().Bitmaps.Next++;
    Bitmaps()[h] = std::move(o);
    return h;
}

HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions,
                        const BYTE* pbInitData, const BITMAPINFO2* pbmiInfoTable) {
    // The classic call carries no byte counts: they follow from the header,
    // which is checked before anything beyond it is read.
    const auto* info =
        reinterpret_cast<const uint8_t*>(pbmiInfoTable ? static_cast<const void*>(pbmiInfoTable)
                                                       : static_cast<const void*>(pbmpNew));
    if (!info || !(flOptions & CBM_INIT) || !pbInitData) return 0;
    uint32_t cbFix = Get32(info);
    if (cbFix < 12 || cbFix > 64) return 0;
    // The header, and the three masks a 40-byte header may carry behind it.
    BitmapFormat f;
    if (!ReadBitmapFormat(info, cbFix + (cbFix == 40 ? 12 : 0), f).empty()) return 0;
    size_t infoBytes = f.TableOffset + f.TableEntries * f.EntryBytes;
    size_t bitsBytes = 0;
    if (f.Coding == BitmapCoding::Rle4 || f.Coding == BitmapCoding::Rle8) {
        bitsBytes = cbFix >= 24 ? Get32(info + 20) : 0; // cbImage
        if (bitsBytes == 0) return 0;
    } else {
        if (f.RowBytes <= 0 || int64_t(f.Height) > INT64_MAX / f.RowBytes) return 0;
        bitsBytes = size_t(f.RowBytes * f.Height);
    }
    return GpiCreateBitmapChecked(hps, info, infoBytes, pbInitData, bitsBytes);
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    return Bitmaps().erase(hbm) ? TRUE : FALSE;
}

BOOL GpiQueryBitmapSize(HBITMAP hbm, LONG* cx, LONG* cy) {
    auto it = Bitmaps().find(hbm);
    if (it == Bitmaps().end()) return FALSE;
    if (cx) *cx = it->second.Width;
    if (cy) *cy = it->second.Height;
    return TRUE;
}

BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst, LONG, LONG,
                   ULONG fl) {
    PresSpace* ps = Space(hpsDst);
    auto it = Bitmaps().find(hbm);
    if (!ps || it == Bitmaps().end() || !pptlDst) return FALSE;
    const BitmapObject& o = it->second;
    RECTL src = pwrcSrc ? *pwrcSrc : RECTL{0, 0, o.Width, o.Height};
    src.xLeft = std::clamp<LONG>(src.xLeft, 0, o.Width);
    src.xRight = std::clamp<LONG>(src.xRight, src.xLeft, o.Width);
    src.yBottom = std::clamp<LONG>(src.yBottom, 0, o.Height);
    src.yTop = std::clamp<LONG>(src.yTop, src.yBottom, o.Height);
    RECTL dest;
    if (fl & DBM_STRETCH)
        dest = *reinterpret_cast<const RECTL*>(pptlDst);
    else
        dest = RECTL{pptlDst->x, pptlDst->y, pptlDst->x + (src.xRight - src.xLeft),
                     pptlDst->y + (src.yTop - src.yBottom)};
    Window* top = Win(ps->Top);
    if (!top || top->Surface.empty() || !Win(ps->Window) || src.xLeft >= src.xRight ||
        src.yBottom >= src.yTop || dest.xLeft >= dest.xRight || dest.yBottom >= dest.yTop) {
        return TRUE; // nothing to show
    }
    // Drawing a part of the bitmap is drawing all of it into a larger rectangle,
    // clipped to the destination.
    int64_t dw = int64_t(dest.xRight) - dest.xLeft, dh = int64_t(dest.yTop) - dest.yBottom;
    int64_t sw = src.xRight - src.xLeft, sh = src.yTop - src.yBottom;
    auto scale = [](int64_t v, int64_t num, int64_t den) { return v * num / den; };
    int64_t fx0 = dest.xLeft - scale(src.xLeft, dw, sw);
    int64_t fx1 = dest.xLeft + scale(o.Width - src.xLeft, dw, sw);
    int64_t fy0 = dest.yBottom - scale(src.yBottom, dh, sh);
    int64_t fy1 = dest.yBottom + scale(o.Height - src.yBottom, dh, sh);
    int64_t ox = ps->OriginX, oy = ps->OriginY;
    auto clamp32 = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
    };
    BitmapRect full{clamp32(fx0 + ox), clamp32(fy0 + oy), clamp32(fx1 + ox), clamp32(fy1 + oy)};
    RECTL clip = dest;
    WinOffsetRect(0, &clip, LONG(ox), LONG(oy));
    if (!WinIntersectRect(0, &clip, &clip, &ps->Clip)) clip = RECTL{};
    BitmapRect bclip{clip.xLeft, clip.yBottom, clip.xRight, clip.yTop};
    SurfaceView view{top->Surface.data(), top->SurfaceW, top->SurfaceH, top->SurfaceW};
    AddDamage(top, clip);
    std::string why =
        StretchBits(o.Info.data(), o.Info.size(), o.Bits, o.BitsBytes, full, bclip, view);
    return why.empty() ? TRUE : FALSE;
}

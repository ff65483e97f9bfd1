// Top-level windows on the display: one borderless SDL window each, placed,
// stacked and focused as the window system has them; only damaged pixels are
// copied to the window surfaces.
#include "platform/host/sdl/SdlInternal.h"

#include <algorithm>
#include <cstring>

namespace qel::sdl {

namespace {

constexpr uint64_t EchoLifetimeMs = 2000;

Kind KindOf(const pm::TopLevelView& v) {
    if (!v.TakesActivation) return Kind::Tooltip;
    return v.StaysAboveOwner && v.Owner ? Kind::Owned : Kind::Main;
}

// Damage in window coordinates (origin bottom-left) on a surface whose top row is 0.
SDL_Rect SurfaceRect(const RECTL& r, int32_t height) {
    return SDL_Rect{r.xLeft, height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom};
}

void AddDamage(HostWindow& w, const SDL_Rect& r) {
    if (w.AllDamaged || r.w <= 0 || r.h <= 0) return;
    for (SDL_Rect& d : w.Damage) {
        SDL_Rect u;
        SDL_UnionRect(&d, &r, &u);
        // Overlapping or touching pieces go as one.
        if (int64_t(u.w) * u.h <= int64_t(d.w) * d.h + int64_t(r.w) * r.h) {
            d = u;
            return;
        }
    }
    w.Damage.push_back(r);
    if (w.Damage.size() > 16) { // a few bounding pieces are cheaper than many small ones
        SDL_Rect u = w.Damage.front();
        for (const SDL_Rect& d : w.Damage)
            SDL_UnionRect(&u, &d, &u);
        w.Damage.assign(1, u);
    }
}

// The desktop covered (or the whole display, once the host has grown the frame
// to it) by a main frame without a title bar.
bool FullScreen(const pm::TopLevelView& v, Kind kind) {
    const SDL_Rect& u = St().Usable;
    return kind == Kind::Main && v.X <= 0 && v.Y <= 0 && v.X + v.Width >= u.w &&
           v.Y + v.Height >= u.h && !WinWindowFromID(v.Window, FID_TITLEBAR);
}

// Text of the window system (UTF-8, or single bytes) as UTF-8.
std::string Utf8(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = n && i + n <= text.size();
        for (size_t k = 1; valid && k < n; ++k)
            valid = (uint8_t(text[i + k]) & 0xC0) == 0x80;
        if (valid) {
            out.append(text, i, n);
            i += n;
        } else { // a byte of another code page: read as Latin-1
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return out;
}

// The frame's icon: the pointer resource with the frame's id (24-bit rows,
// bottom row first, as the window system stores bitmaps).
void SetIcon(HostWindow& w) {
    size_t size = 0;
    const BYTE* p = PmFindResource(RT_POINTER, WinQueryWindowUShort(w.Top, QWS_ID), &size);
    BITMAPINFOHEADER2 h;
    if (!p || size < sizeof h) return;
    std::memcpy(&h, p, sizeof h);
    if (h.cBitCount != 24 || h.cx == 0 || h.cy == 0 || h.cx > 256 || h.cy > 256) return;
    size_t row = (size_t(h.cx) * 3 + 3) & ~size_t(3);
    if (size - sizeof h < row * h.cy) return;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormat(0, int(h.cx), int(h.cy), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    for (ULONG y = 0; y < h.cy; ++y) {
        const BYTE* src = p + sizeof h + size_t(h.cy - 1 - y) * row;
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) +
                                                size_t(y) * size_t(icon->pitch));
        for (ULONG x = 0; x < h.cx; ++x, src += 3)
            dst[x] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
    }
    SDL_SetWindowIcon(w.Win, icon);
    SDL_FreeSurface(icon);
}

HostWindow* Create(const pm::TopLevelView& v) {
    auto w = std::make_unique<HostWindow>();
    w->Top = v.Window;
    w->What = KindOf(v);
    w->Owner = v.Owner;
    w->Place = ToDisplay(v.X, v.Y, v.Width, v.Height);
    w->Frame = w->Place;
    // Resizable: SDL raises a window of fixed size at every size change, out of
    // the stacking the host keeps (a main window leaving full screen covered
    // its floating toolbar); the desktop's own sizes come back anyway.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE;
    if (w->What == Kind::Owned) flags |= SDL_WINDOW_UTILITY;
    if (w->What == Kind::Tooltip) flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_ALWAYS_ON_TOP;
    w->Win = SDL_CreateWindow("", w->Place.x, w->Place.y, std::max(v.Width, 1),
                              std::max(v.Height, 1), flags);
    if (!w->Win) return nullptr;
    w->Id = SDL_GetWindowID(w->Win);
    WatchDisplayProfile(w->Win);
    if (w->What != Kind::Tooltip) SetIcon(*w);
    if (w->What == Kind::Owned)
        if (HostWindow* owner = ByTop(w->Owner)) KeepAbove(w->Win, owner->Win);
    State& s = St();
    s.Windows.push_back(std::move(w));
    return s.Windows.back().get();
}

void Remember(std::deque<Echo>& echoes, int a, int b) {
    echoes.push_back(Echo{a, b, SDL_GetTicks64()});
    while (echoes.size() > 16)
        echoes.pop_front();
}

// True when (a, b) is what the host asked for: it and what came before it are done.
bool IsEcho(std::deque<Echo>& echoes, int a, int b) {
    uint64_t now = SDL_GetTicks64();
    while (!echoes.empty() && now - echoes.front().At > EchoLifetimeMs)
        echoes.pop_front();
    for (size_t i = 0; i < echoes.size(); ++i)
        if (echoes[i].A == a && echoes[i].B == b) {
            echoes.erase(echoes.begin(), echoes.begin() + long(i) + 1);
            return true;
        }
    return false;
}

void MoveTo(HostWindow& w, const SDL_Rect& r) {
    int x, y, cx, cy;
    SDL_GetWindowPosition(w.Win, &x, &y);
    SDL_GetWindowSize(w.Win, &cx, &cy);
    if (cx != r.w || cy != r.h) {
        Remember(w.Sizes, r.w, r.h);
        SDL_SetWindowSize(w.Win, std::max(r.w, 1), std::max(r.h, 1));
        w.AllDamaged = true;
    }
    if (x != r.x || y != r.y) {
        Remember(w.Moves, r.x, r.y);
        SDL_SetWindowPosition(w.Win, r.x, r.y);
    }
    w.Frame = r;
}

void Place(HostWindow& w, const pm::TopLevelView& v) {
    State& s = St();
    w.Place = ToDisplay(v.X, v.Y, v.Width, v.Height);
    // A title-bar or size-border drag moves the window itself, its pixels with it.
    bool tracked = s.Tracking.Active && s.Tracking.Window == w.Top && !w.Full;
    if (tracked || w.Tracked) {
        w.Tracked = tracked;
        w.AllDamaged = true;
    }
    if (tracked) {
        const RECTL& t = s.Tracking.Rect;
        MoveTo(w, ToDisplay(t.xLeft, t.yBottom, t.xRight - t.xLeft, t.yTop - t.yBottom));
        return;
    }
    bool full = FullScreen(v, w.What);
    if (full != w.Full) {
        w.Full = full;
        w.AllDamaged = true;
        if (!full) SDL_SetWindowFullscreen(w.Win, 0);
    }
    if (full) {
        // Also without a window manager to act on the request.
        MoveTo(w, s.Display);
        SDL_SetWindowFullscreen(w.Win, SDL_WINDOW_FULLSCREEN_DESKTOP);
        // The display may be larger than the desktop (panels): the frame grows
        // to cover it, after this present, whose views it would invalidate.
        if (!SDL_RectEquals(&w.Place, &s.Display)) s.GrowToDisplay = w.Top;
        return;
    }
    MoveTo(w, w.Place);
}

void Retitle(HostWindow& w) {
    char text[512];
    WinQueryWindowText(w.Top, sizeof text, text);
    std::string title = Utf8(text);
    if (title == w.Title) return;
    w.Title = title;
    SDL_SetWindowTitle(w.Win, title.c_str());
}

// Back to front as the window system has them, each owned window lifted
// above its owner and bubbles above all.
std::vector<HostWindow*> StackingOrder(const std::vector<HostWindow*>& shown) {
    std::vector<HostWindow*> order;
    for (HostWindow* w : shown)
        if (w->What != Kind::Tooltip) order.push_back(w);
    for (size_t pass = 0; pass < order.size(); ++pass) {
        bool moved = false;
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i]->What != Kind::Owned) continue;
            auto owner = std::find_if(order.begin(), order.end(),
                                      [&](HostWindow* o) { return o->Top == order[i]->Owner; });
            if (owner == order.end() || owner < order.begin() + long(i)) continue;
            HostWindow* w = order[i];
            order.erase(order.begin() + long(i));
            order.insert(owner, w); // owner moved one down: this lands just above it
            moved = true;
            break;
        }
        if (!moved) break;
    }
    for (HostWindow* w : shown)
        if (w->What == Kind::Tooltip) order.push_back(w);
    return order;
}

void Upload(HostWindow& w, const pm::TopLevelView& v) {
    SDL_Surface* surf = SDL_GetWindowSurface(w.Win);
    if (!surf) return;
    if (w.Exposed && !w.AllDamaged) { // the display lost what it showed; the surface has it
        SDL_UpdateWindowSurface(w.Win);
        St().Stats.RefreshedBytes += uint64_t(surf->w) * uint64_t(surf->h) * 4;
    }
    w.Exposed = false;
    if (!w.AllDamaged && w.Damage.empty()) return;
    int ox = w.Tracked ? 0 : w.Place.x - w.Frame.x, oy = w.Tracked ? 0 : w.Place.y - w.Frame.y;
    std::vector<SDL_Rect> rects;
    if (w.AllDamaged) {
        if (ox || oy || v.Width < surf->w || v.Height < surf->h)
            SDL_FillRect(surf, nullptr, SDL_MapRGB(surf->format, 0, 0, 0));
        rects.push_back(SDL_Rect{0, 0, v.Width, v.Height});
    } else
        rects = w.Damage;
    w.AllDamaged = false;
    w.Damage.clear();
    std::vector<SDL_Rect> shown;
    const SDL_Rect whole{0, 0, std::min(v.Width, surf->w - ox), std::min(v.Height, surf->h - oy)};
    SDL_LockSurface(surf);
    for (SDL_Rect r : rects) {
        SDL_Rect c;
        if (!SDL_IntersectRect(&r, &whole, &c) || c.x + ox < 0 || c.y + oy < 0) continue;
        const uint32_t* src = v.Pixels + size_t(c.y) * size_t(v.Stride) + size_t(c.x);
        uint8_t* dst = static_cast<uint8_t*>(surf->pixels) +
                       size_t(c.y + oy) * size_t(surf->pitch) +
                       size_t(c.x + ox) * surf->format->BytesPerPixel;
        if (surf->format->format == SDL_PIXELFORMAT_RGB888)
            for (int row = 0; row < c.h; ++row)
                std::memcpy(dst + size_t(row) * size_t(surf->pitch),
                            src + size_t(row) * size_t(v.Stride), size_t(c.w) * 4);
        else
            SDL_ConvertPixels(c.w, c.h, SDL_PIXELFORMAT_RGB888, src, v.Stride * 4,
                              surf->format->format, dst, surf->pitch);
        St().Stats.UploadedBytes += uint64_t(c.w) * uint64_t(c.h) * 4;
        ++St().Stats.UploadedRects;
        shown.push_back(SDL_Rect{c.x + ox, c.y + oy, c.w, c.h});
    }
    SDL_UnlockSurface(surf);
    if (!shown.empty()) {
        SDL_UpdateWindowSurfaceRects(w.Win, shown.data(), int(shown.size()));
        ++St().Stats.Frames;
    }
}

// The pixel shown at a desktop point: the front-most top level there, else black.
uint32_t Beneath(const std::vector<pm::TopLevelView>& views, int32_t x, int32_t y) {
    for (auto v = views.rbegin(); v != views.rend(); ++v)
        if (x >= v->X && x < v->X + v->Width && y >= v->Y && y < v->Y + v->Height)
            return v
                ->Pixels[size_t(v->Y + v->Height - 1 - y) * size_t(v->Stride) + size_t(x - v->X)];
    return 0;
}

// The tracking layer of a drag that moves no window of its own (a toolbar's
// outline): composed over the top levels in four thin windows above everything,
// one along each edge of the tracked rectangle. True when it appeared or went.
bool ShowOutline(const std::vector<pm::TopLevelView>& views) {
    State& s = St();
    pm::LayerView layer;
    bool tracking = s.Tracking.Active && !s.Tracking.Window && pm::TrackingLayer(layer);
    bool changed = tracking != s.OutlineShown;
    s.OutlineShown = tracking;
    if (!tracking) {
        if (changed)
            for (SDL_Window* edge : s.Outline)
                if (edge) SDL_HideWindow(edge);
        return changed;
    }
    constexpr int Thick = 2;
    // Desktop rectangles (origin bottom-left) of the edges, inside the layer.
    const RECTL& t = s.Tracking.Rect;
    RECTL edges[4] = {{t.xLeft, t.yTop - Thick, t.xRight, t.yTop},
                      {t.xLeft, t.yBottom, t.xRight, t.yBottom + Thick},
                      {t.xLeft, t.yBottom, t.xLeft + Thick, t.yTop},
                      {t.xRight - Thick, t.yBottom, t.xRight, t.yTop}};
    RECTL inLayer{layer.X, layer.Y, layer.X + layer.Width, layer.Y + layer.Height};
    for (int i = 0; i < 4; ++i) {
        RECTL d;
        SDL_Window*& win = s.Outline[size_t(i)];
        if (!WinIntersectRect(0, &d, &edges[i], &inLayer)) {
            if (win) SDL_HideWindow(win);
            continue;
        }
        SDL_Rect e = ToDisplay(d.xLeft, d.yBottom, d.xRight - d.xLeft, d.yTop - d.yBottom);
        if (!win)
            win = SDL_CreateWindow("", e.x, e.y, e.w, e.h,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_TOOLTIP |
                                       SDL_WINDOW_ALWAYS_ON_TOP);
        if (!win) continue;
        SDL_SetWindowPosition(win, e.x, e.y);
        SDL_SetWindowSize(win, e.w, e.h);
        SDL_ShowWindow(win);
        RaiseQuietly(win);
        SDL_Surface* surf = SDL_GetWindowSurface(win);
        if (!surf || SDL_LockSurface(surf) != 0) continue;
        for (int32_t row = 0; row < e.h && row < surf->h; ++row) {
            int32_t y = d.yTop - 1 - row;
            auto* out =
                reinterpret_cast<uint8_t*>(surf->pixels) + size_t(row) * size_t(surf->pitch);
            const uint32_t* xor_ =
                layer.Pixels + size_t(layer.Y + layer.Height - 1 - y) * size_t(layer.Stride);
            for (int32_t col = 0; col < e.w && col < surf->w; ++col) {
                int32_t x = d.xLeft + col;
                uint32_t rgb = Beneath(views, x, y) ^ xor_[x - layer.X];
                Uint32 px = SDL_MapRGB(surf->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
                std::memcpy(out + size_t(col) * surf->format->BytesPerPixel, &px,
                            surf->format->BytesPerPixel);
            }
        }
        SDL_UnlockSurface(surf);
        SDL_UpdateWindowSurface(win);
    }
    return changed;
}

void Follow(HostWindow& w, bool moved) {
    // The desktop moved or sized a window: the window system follows.
    if (w.Full) return;
    int x, y, cx, cy;
    SDL_GetWindowPosition(w.Win, &x, &y);
    SDL_GetWindowSize(w.Win, &cx, &cy);
    w.Frame = SDL_Rect{x, y, cx, cy};
    w.Place = w.Frame;
    POINTL bottomLeft = ToDesktop(x, y + cy - 1);
    ULONG fl = moved ? SWP_MOVE : SWP_MOVE | SWP_SIZE;
    w.AllDamaged = true;
    WinSetWindowPos(w.Top, 0, bottomLeft.x, bottomLeft.y, cx, cy, fl);
}

} // namespace

void Present() {
    State& s = St();
    if (!s.Started) return;
    bool capture = WinQueryCapture(HWND_DESKTOP) != 0;
    if (capture != s.Captured) {
        // Pointer input keeps coming from outside the window while a drag holds it.
        s.Captured = capture;
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    }
    if (!s.Dirty) return;
    s.Dirty = false;
    std::vector<pm::TopLevelView> views;
    pm::ForEachTopLevel([&](const pm::TopLevelView& v) { views.push_back(v); });
    for (auto& w : s.Windows)
        w->Seen = false;
    bool changed = false; // a window appeared or went
    std::vector<HostWindow*> shown;
    for (const pm::TopLevelView& v : views) {
        HostWindow* w = ByTop(v.Window);
        if (!w) w = Create(v);
        if (!w) continue;
        w->Seen = true;
        w->Owner = v.Owner;
        Place(*w, v);
        Retitle(*w);
        shown.push_back(w);
    }
    // Gone or hidden in the window system: gone or hidden here.
    for (size_t i = 0; i < s.Windows.size();) {
        HostWindow& w = *s.Windows[i];
        if (!w.Seen && !WinIsWindow(0, w.Top)) {
            SDL_DestroyWindow(w.Win);
            s.Windows.erase(s.Windows.begin() + long(i));
            continue;
        }
        if (!w.Seen && w.Shown) {
            SDL_HideWindow(w.Win);
            w.Shown = false;
            changed = true;
        }
        ++i;
    }
    // The stacking on the display as the host made it: a window shown or raised
    // goes to the top; only where it differs from the wanted order is anything
    // raised again (each raise can expose, and so re-upload, what it covers).
    auto toTop = [&](uint32_t id) {
        s.Stacking.erase(std::remove(s.Stacking.begin(), s.Stacking.end(), id), s.Stacking.end());
        s.Stacking.push_back(id);
    };
    for (HostWindow* w : shown)
        if (!w->Shown) {
            if (w->What == Kind::Owned)
                if (HostWindow* owner = ByTop(w->Owner)) KeepAbove(w->Win, owner->Win);
            SDL_ShowWindow(w->Win);
            w->Shown = true;
            w->AllDamaged = true;
            changed = true;
            toTop(w->Id);
        }
    for (size_t i = 0; i < views.size(); ++i)
        if (HostWindow* w = ByTop(views[i].Window)) Upload(*w, views[i]);
    HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    bool activated = false;
    if (active != s.LastActive) {
        s.LastActive = active;
        if (HostWindow* w = ByTop(active); w && w->Shown && w->What != Kind::Tooltip) {
            SDL_RaiseWindow(w->Win); // with a window manager, also the focus
            if (NoWindowManager(w->Win)) FocusQuietly(w->Win);
            activated = true;
            toTop(w->Id);
        }
    }
    std::vector<HostWindow*> order = StackingOrder(shown);
    std::vector<uint32_t> ids;
    for (HostWindow* w : order)
        ids.push_back(w->Id);
    std::vector<uint32_t> now;
    for (uint32_t id : s.Stacking)
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) now.push_back(id);
    size_t same = 0;
    while (same < ids.size() && same < now.size() && ids[same] == now[same])
        ++same;
    for (size_t i = same; i < ids.size() && ids != now; ++i)
        RaiseQuietly(order[i]->Win);
    s.Stacking = ids;
    changed |= ShowOutline(views);
    if (changed && !activated)
        if (HostWindow* w = ByTop(active); w && w->Shown && NoWindowManager(w->Win))
            FocusQuietly(w->Win);
}

void TopLevelChanged(HWND top, const pm::TopLevelChange& change) {
    State& s = St();
    s.Dirty = true;
    HostWindow* w = ByTop(top);
    if (!w) return;
    if (change.What & pm::TopSized) w->AllDamaged = true;
    if (change.What & pm::TopDamaged) {
        pm::TopLevelView v;
        if (pm::QueryTopLevel(top, v)) AddDamage(*w, SurfaceRect(change.Damage, v.Height));
    }
    if (change.What & pm::TopRemoved) {
        SDL_DestroyWindow(w->Win);
        auto& v = s.Windows;
        v.erase(std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == w; }));
    }
}

void TrackingChanged(const pm::TrackingChange& change) {
    State& s = St();
    s.Tracking = change;
    s.Dirty = true;
}

void DestroyWindows() {
    State& s = St();
    for (auto& w : s.Windows)
        SDL_DestroyWindow(w->Win);
    s.Windows.clear();
    s.Stacking.clear();
    for (SDL_Window*& edge : s.Outline) {
        if (edge) SDL_DestroyWindow(edge);
        edge = nullptr;
    }
    for (SDL_Cursor*& c : s.Cursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    s.LastActive = s.FocusGained = s.GrowToDisplay = 0;
    s.Captured = false;
    s.OutlineShown = false;
}

void WindowEvent(const SDL_WindowEvent& e) {
    HostWindow* w = ById(e.windowID);
    if (!w) return;
    State& s = St();
    switch (e.event) {
    case SDL_WINDOWEVENT_MOVED:
        if (!w->Tracked && !IsEcho(w->Moves, e.data1, e.data2)) Follow(*w, true);
        return;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!w->Tracked && !IsEcho(w->Sizes, e.data1, e.data2)) Follow(*w, false);
        w->AllDamaged = true;
        s.Dirty = true;
        return;
    case SDL_WINDOWEVENT_EXPOSED:
        w->Exposed = true;
        s.Dirty = true;
        return;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Owned windows go and come with their main window.
        if (w->What == Kind::Main) pm::HostIconified(w->Top, true);
        return;
    case SDL_WINDOWEVENT_RESTORED:
        // Back from the icon: the display kept nothing of what it showed.
        if (w->What == Kind::Main) pm::HostIconified(w->Top, false);
        w->AllDamaged = true;
        s.Dirty = true;
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (w->What != Kind::Tooltip) s.FocusGained = w->Top;
        return;
    case SDL_WINDOWEVENT_LEAVE:
        w->PointerKnown = false;
        return;
    default:
        return;
    }
}

void SetPointerShape(LONG sptr) {
    State& s = St();
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (sptr) {
    case SPTR_TEXT:
        id = SDL_SYSTEM_CURSOR_IBEAM;
        break;
    case SPTR_WAIT:
        id = SDL_SYSTEM_CURSOR_WAIT;
        break;
    case SPTR_SIZE:
    case SPTR_MOVE:
        id = SDL_SYSTEM_CURSOR_SIZEALL;
        break;
    case SPTR_SIZENWSE:
        id = SDL_SYSTEM_CURSOR_SIZENWSE;
        break;
    case SPTR_SIZENESW:
        id = SDL_SYSTEM_CURSOR_SIZENESW;
        break;
    case SPTR_SIZEWE:
        id = SDL_SYSTEM_CURSOR_SIZEWE;
        break;
    case SPTR_SIZENS:
        id = SDL_SYSTEM_CURSOR_SIZENS;
        break;
    case SPTR_ILLEGAL:
        id = SDL_SYSTEM_CURSOR_NO;
        break;
    default:
        break;
    }
    if (sptr == SPTR_HAND) id = SDL_SYSTEM_CURSOR_HAND;
    s.Pointer = sptr;
    SDL_Cursor*& c = s.Cursors[size_t(id)];
    if (!c) c = SDL_CreateSystemCursor(id);
    if (c) SDL_SetCursor(c);
}

} // namespace qel::sdl

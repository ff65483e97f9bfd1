// The overview's grid: layout, paint, selection, scrolling, the cell size, the
// thumbnail maker's messages and the bubble of a failed picture.
#include "app/Overview.h"

#include "app/Animation.h"
#include "app/GraphScreen.h"
#include "app/ShownPicture.h"
#include "app/SlideShow.h"
#include "core/ThumbnailCache.h"
#include "core/Thumbnails.h"
#include "ui/Toolbar.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace qel {

namespace {

// The order must stay ascending, since ChangeCellSize finds the current size by binary search and
// then moves by index. StartCell has to be one of these steps too, or the first step up or down
// would start from the next larger entry.
constexpr int32_t CellSteps[] = {96, 128, 160, 192, 256, 320, 384, 448, 512};
constexpr int32_t StartCell = 128;
constexpr LONG Gap = 10;        // between cells and at the pane's edges
constexpr LONG Inset = 6;       // the thumbnail's box inside its cell
constexpr LONG NameHeight = 18; // the name's line below the box
constexpr LONG FrameWidth = 3;
constexpr LONG SelectColour = 0x2F6FD0;
constexpr char BubbleFont[] = "9.WarpSans";
constexpr char Ellipsis[] = "\xE2\x80\xA6";

static_assert(CellSteps[0] == MinCellSize && std::end(CellSteps)[-1] == MaxCellSize);

// One instance, S, is shared by the functions below. S.Top is the scroll offset in pixels,
// measured downwards from the top of the content, while window coordinates count upwards from the
// pane's bottom edge. SlotRect and HitTest convert between the two.
struct OverviewData {
    OverviewSettings Settings;
    bool On = false;
    int32_t Selected = 0;
    int32_t CellSize = StartCell;
    int32_t Top = 0;
    uint32_t Generation = 0; // of the maker whose messages count
    std::unique_ptr<ThumbnailMaker> Maker;
    // 0 and -1 stand for an empty range. StopMaker puts them back, so the next Prioritise sees a
    // difference and tells the new maker its range even when the same cells are visible.
    int32_t First = 0, Last = -1; // the range the maker was given
    bool Holding = false;         // the headless "idle" waits for the visible cells
    // True where EnterOverview itself paused a running animation. LeaveOverview resumes on this
    // flag alone, so an animation that was already paused stays paused.
    bool PausedAnimation = false;
    HWND Bubble = 0;
    int32_t PointerCell = -1;
} S;

GraphScreenClass& V() {
    return *TheViewer;
}

int32_t Count() {
    return V().PictureCount();
}

// A slot is the thumbnail's box, its insets and the name line; the pitch adds the gap to the next
// slot. At a cell size of 128 the slot is 140 by 158 and the pitch 150 by 168.
LONG SlotWidth() {
    return S.CellSize + 2 * Inset;
}
LONG SlotHeight() {
    return S.CellSize + 2 * Inset + NameHeight;
}
LONG PitchX() {
    return SlotWidth() + Gap;
}
LONG PitchY() {
    return SlotHeight() + Gap;
}
// A pane 800 wide gives (800 - 10) / 150 = 5 columns at cell size 128. The lower bound of 1
// matters for a very narrow pane, because other functions divide by this result.
int32_t Columns() {
    return std::max<int32_t>(1, (V().PaneWidth - Gap) / PitchX());
}
// Rounds up, so a short last row counts: 11 pictures in 5 columns give 15 / 5 = 3 rows. An empty
// list gives 0.
int32_t Rows() {
    return (Count() + Columns() - 1) / Columns();
}
int64_t ContentHeight() {
    return Gap + int64_t(Rows()) * PitchY();
}
// The cap at half of INT32_MAX leaves room to add a pane height to S.Top in 32 bits, as
// VisibleRange does. Content lower than the pane gives 0, so it cannot scroll.
int32_t MaxTop() {
    return int32_t(std::clamp<int64_t>(ContentHeight() - V().PaneHeight, 0, INT32_MAX / 2));
}
// Centres the columns without the gap after the last one: 5 columns take 5 * 150 - 10 = 740, which
// leaves 30 on the left of a pane 800 wide. When a single column is wider than the pane the grid
// starts at 0.
LONG GridLeft() {
    return std::max<LONG>(0, (V().PaneWidth - (Columns() * PitchX() - Gap)) / 2);
}

// The row's distance from the top is taken from the pane's height because y grows upwards. In a
// pane of 800 by 600 with cell size 128 and no scrolling, cell 7 is row 1, column 2: x = 30 + 300
// = 330, top = 600 - (10 + 168) = 422, so the slot is {330, 264, 470, 422}. HitTest must stay the
// inverse of this.
RECTL SlotRect(int32_t i) {
    const int32_t cols = Columns();
    const int64_t row = i / cols, col = i % cols;
    const LONG x = GridLeft() + LONG(col) * PitchX();
    const LONG top = V().PaneHeight - LONG(Gap + row * PitchY() - S.Top);
    return RECTL{x, top - SlotHeight(), x + SlotWidth(), top};
}

// The square box sits at the slot's upper end, so the 24 pixels left below it at any cell size
// hold the name line. Slot {330, 264, 470, 422} gives the box {336, 288, 464, 416}.
RECTL BoxRect(const RECTL& slot) {
    return RECTL{slot.xLeft + Inset, slot.yTop - Inset - S.CellSize,
                 slot.xLeft + Inset + S.CellSize, slot.yTop - Inset};
}

// The cells that meet the pane: first > last when there are none.
std::pair<int32_t, int32_t> VisibleRange() {
    if (Count() == 0) return {0, -1};
    const int32_t cols = Columns();
    // With S.Top 200, pane height 600 and pitch 168 the rows run from 190 / 168 = 1 to 800 / 168 =
    // 4. The division can take in a row of which just the gap meets the pane. That is harmless, as
    // PaintOverview compares the slots with the update rectangle.
    const int64_t firstRow = std::max<int64_t>(0, (S.Top - Gap) / PitchY());
    const int64_t lastRow = std::min<int64_t>(Rows() - 1, (S.Top + V().PaneHeight) / PitchY());
    const int64_t last = std::min<int64_t>(Count() - 1, (lastRow + 1) * cols - 1);
    // The minimum keeps first from passing last when S.Top still lies beyond the end of the
    // content, as it can after the pane or the list has changed.
    return {int32_t(std::min<int64_t>(firstRow * cols, last)), int32_t(last)};
}

// The cell under a pane point, or -1.
int32_t HitTest(POINTL p) {
    // Points outside the pane do arrive: while a bubble is up the pane holds the mouse capture.
    if (p.x < 0 || p.y < 0 || p.x >= V().PaneWidth || p.y >= V().PaneHeight) return -1;
    const LONG x = p.x - GridLeft();
    const int64_t y = int64_t(V().PaneHeight) - p.y + S.Top - Gap;
    // Negative distances must go first, because division rounds towards zero and would put them in
    // row or column 0. The remainders then reject the gaps. Point (400, 300) in the 800 by 600
    // pane gives x = 370 and y = 290, with remainders 70 and 122 inside the slot, so column 2 and
    // row 1: cell 7.
    if (x < 0 || y < 0 || x % PitchX() >= SlotWidth() || y % PitchY() >= SlotHeight()) return -1;
    const int32_t col = x / PitchX();
    // The margin to the right of the last column can be wide enough to pass the remainder test as
    // one more column.
    if (col >= Columns()) return -1;
    const int64_t i = y / PitchY() * Columns() + col;
    return i < Count() ? int32_t(i) : -1;
}

// Null means still to come. A picture that could not be made does have a Thumbnail, one whose
// Failed() is true, so it counts as ready and does not keep the hold going.
std::shared_ptr<const Thumbnail> ThumbOf(int32_t i) {
    return S.Maker ? S.Maker->Get(i) : nullptr;
}

int32_t ReadyCount() {
    const auto [first, last] = VisibleRange();
    int32_t ready = 0;
    for (int32_t i = first; i <= last; ++i)
        ready += ThumbOf(i) != nullptr;
    return ready;
}

// While a visible cell waits for its thumbnail the headless "idle" waits too.
void UpdateHold() {
    // Run this after a change to S.On, the maker, the visible range or the thumbnails. S.Holding
    // remembers the last answer, so every begin is matched by one end however often this runs. An
    // empty range makes last - first + 1 zero and never waits.
    const auto [first, last] = VisibleRange();
    // A maker without threads makes nothing: nothing to wait for.
    const bool waiting =
        S.On && S.Maker && S.Maker->ThreadCount() > 0 && ReadyCount() < last - first + 1;
    if (waiting && !S.Holding) PmBackgroundBegin();
    if (!waiting && S.Holding) PmBackgroundEnd();
    S.Holding = waiting;
}

// Visible cells first, on every scroll.
void Prioritise() {
    const auto [first, last] = VisibleRange();
    if (S.Maker && first <= last && (first != S.First || last != S.Last)) {
        S.First = first;
        S.Last = last;
        S.Maker->Prioritise(first, last);
    }
    // Needed even when the range is unchanged, since the maker may be new or thumbnails may have
    // arrived.
    UpdateHold();
}

void StopMaker() {
    S.Maker.reset(); // cancels the loads under way and ends the threads
    S.First = 0;
    S.Last = -1;
    // Messages the old maker posted may still be in the queue. They carry the former number, and
    // OverviewThumbnailReady drops them.
    ++S.Generation;
    UpdateHold();
}

void StartMaker() {
    StopMaker();
    GraphScreenClass& v = V();
    std::vector<ThumbnailSource> pictures;
    pictures.reserve(v.Names.size());
    for (const TNameElement& e : v.Names)
        pictures.push_back({e.FullName(), e.PictureKind});
    ThumbnailOptions options;
    options.CellSize = S.CellSize;
    options.Threads = S.Settings.Threads;
    options.MemoryBytes = S.Settings.MemoryBytes;
    options.CacheRoot = S.Settings.Cache ? DefaultCacheRoot() : std::string();
    options.MaxPixels = v.MaxPixels;
    options.Display = v.Display;
    const HWND pane = v.PaneWindow;
    const uint32_t generation = S.Generation;
    // The callback keeps its own copies of the pane and the generation and posts a message instead
    // of touching S, so the state changes only when the pane handles that message.
    S.Maker = std::make_unique<ThumbnailMaker>(
        std::move(pictures), options, [pane, generation](int32_t i) {
            WinPostMsg(pane, ids::ThumbnailReady, MPFROMLONG(i), MPFROMLONG(LONG(generation)));
        });
}

void SetTitle() {
    WinSetWindowText(MainFrame, V().MakeTitle().c_str());
}

// Also cancels a bubble that is still waiting for its timer. S.Bubble is cleared last because the
// capture test needs to know whether one was up; a capture held by another window is left alone.
void RemoveBubble() {
    WinStopTimer(AnchorBlock, V().PaneWindow, ids::OverviewBubbleTimer);
    if (S.Bubble) WinDestroyWindow(S.Bubble);
    if (S.Bubble && WinQueryCapture(HWND_DESKTOP) == V().PaneWindow) WinSetCapture(HWND_DESKTOP, 0);
    S.Bubble = 0;
}

void UpdateBar() {
    GraphScreenClass& v = V();
    WinEnableWindow(v.HorzScroll, FALSE);
    const int64_t content = ContentHeight();
    if (content <= v.PaneHeight) {
        WinEnableWindow(v.VertScroll, FALSE);
        return;
    }
    // The bar takes 16-bit values, so pixel values are shifted right by k. With k = 2 an offset of
    // 1000 is bar position 250, which OverviewScroll shifts back to 1000. Both must derive k from
    // the same content height.
    const int k = ScrollUnitShift(int32_t(std::min<int64_t>(content, INT32_MAX)));
    const int32_t range = MaxTop();
    WinEnableWindow(v.VertScroll, TRUE);
    WinSendMsg(v.VertScroll, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, SHORT(range >> k)));
    WinSendMsg(v.VertScroll, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(SHORT(v.PaneHeight >> k), SHORT(content >> k)), nullptr);
    WinSendMsg(v.VertScroll, SBM_SETPOS, MPFROMSHORT(SHORT(S.Top >> k)), nullptr);
}

// A new offset from the top: the pane painted again, the visible cells first.
void ScrollTo(int64_t top) {
    const int32_t clamped = int32_t(std::clamp<int64_t>(top, 0, MaxTop()));
    if (clamped == S.Top) return;
    S.Top = clamped;
    RemoveBubble();
    V().Invalidate();
    UpdateBar();
    Prioritise();
}

// Wants a gap free above and below the row. For row 4 at cell size 128, top is 672 and bottom 672
// + 158 + 20 = 850, so a pane 600 high at offset 0 scrolls to 250.
void ScrollIntoView(int32_t i) {
    const int64_t top = Gap + int64_t(i / Columns()) * PitchY() - Gap;
    const int64_t bottom = top + SlotHeight() + 2 * Gap;
    if (top < S.Top)
        ScrollTo(top);
    else if (bottom > S.Top + V().PaneHeight)
        ScrollTo(bottom - V().PaneHeight);
}

void InvalidateCell(int32_t i) {
    RECTL r = SlotRect(i);
    WinInvalidateRect(V().PaneWindow, &r, FALSE);
}

// Clamps the index, so callers may pass one before the first or one past the last. The old and new
// slots are enough to repaint when nothing scrolls; otherwise ScrollTo invalidates the whole pane.
void Select(int32_t i) {
    if (Count() == 0) return;
    i = std::clamp(i, 0, Count() - 1);
    if (i != S.Selected) {
        InvalidateCell(S.Selected);
        InvalidateCell(i);
        S.Selected = i;
    }
    ScrollIntoView(i);
    SetTitle();
}

// Another cell size: thumbnails of the new size are made (from the cache),
// the selected cell stays in view.
void ChangeCellSize(int steps) {
    // Size 128 is index 1, so one step up gives 160. At either end the clamp returns the present
    // size and the function leaves before a new maker is started.
    const int32_t* at = std::lower_bound(std::begin(CellSteps), std::end(CellSteps), S.CellSize);
    const int64_t index = std::clamp<int64_t>(at - std::begin(CellSteps) + steps, 0,
                                              int64_t(std::size(CellSteps)) - 1);
    if (CellSteps[index] == S.CellSize) return;
    RemoveBubble();
    // The selected row stays where it is on the screen, as far as the ends allow.
    auto rowTop = [] { return Gap + int64_t(S.Selected / Columns()) * PitchY(); };
    // rowTop is evaluated once with the old size and once with the new, as columns and pitch both
    // change. Cell 7 in a pane 800 wide has its row at 178 with size 128. With size 160 there are
    // 4 columns and a pitch of 200, so the row moves to 210, and an offset of 0 becomes 32.
    const int64_t onScreen = rowTop() - S.Top;
    S.CellSize = CellSteps[index];
    StartMaker();
    S.Top = int32_t(std::clamp<int64_t>(rowTop() - onScreen, 0, MaxTop()));
    ScrollIntoView(S.Selected);
    V().Invalidate();
    UpdateBar();
    Prioritise();
}

// Left and Right lean on the clamp in Select and run on across row ends. Up needs its own test, or
// the clamp would make it jump to cell 0 from anywhere in the first row. Down with 11 pictures in
// 5 columns goes from cell 7 to min(12, 10) = 10, and from cell 10 nowhere.
void ArrowKey(ULONG id) {
    const int32_t cols = Columns(), last = Count() - 1;
    switch (id) {
    case ids::CmdKeyLeft:
        Select(S.Selected - 1);
        break;
    case ids::CmdKeyRight:
        Select(S.Selected + 1);
        break;
    case ids::CmdKeyUp:
        if (S.Selected >= cols) Select(S.Selected - cols);
        break;
    default: // Down: the last cell from the row above a short last row
        if (S.Selected / cols < last / cols) Select(std::min(S.Selected + cols, last));
        break;
    }
}

// Page Up and Down: a screen of rows, the selection where it was on the screen.
void Page(bool down) {
    // Whole rows only: a pane 600 high with pitch 168 moves 3 rows, which is 15 cells in 5
    // columns. Scrolling comes before Select, so that ScrollIntoView has little or nothing left to
    // correct.
    const int32_t rows = std::max<int32_t>(1, V().PaneHeight / PitchY());
    const int32_t by = rows * Columns() * (down ? 1 : -1);
    ScrollTo(int64_t(S.Top) + int64_t(rows) * PitchY() * (down ? 1 : -1));
    Select(S.Selected + by);
}

LONG TextWidth(HPS hps, const std::string& text) {
    POINTL box[TXTBOX_COUNT] = {};
    GpiQueryTextBox(hps, LONG(text.size()), text.c_str(), TXTBOX_COUNT, box);
    return box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
}

// The name cut at a character with an ellipsis where it is wider than width.
std::string Ellipsised(HPS hps, const std::string& name, LONG width) {
    if (TextWidth(hps, name) <= width) return name;
    std::vector<size_t> starts; // where each character starts
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so every other byte starts one.
    // Cutting at these offsets never splits a character: a name starting with "Zoë." has starts 0,
    // 1, 2, 4, and keeping three characters cuts at byte 4.
    for (size_t k = 0; k < name.size(); ++k)
        if ((uint8_t(name[k]) & 0xC0) != 0x80) starts.push_back(k);
    // A binary search for the most characters that fit together with the ellipsis. The whole name
    // is already known to be too wide, so at least one character goes.
    size_t lo = 0, hi = starts.size() - 1; // characters kept
    while (lo < hi) {
        // Rounds up, because lo = mid must make progress: with lo 3 and hi 4, rounding down would
        // give 3 again and loop forever. If nothing fits, lo stays 0 and the ellipsis stands
        // alone.
        const size_t mid = (lo + hi + 1) / 2;
        if (TextWidth(hps, name.substr(0, starts[mid]) + Ellipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return name.substr(0, lo < starts.size() ? starts[lo] : name.size()) + Ellipsis;
}

// The weights add up to 1000, so the limit is a brightness of 128. 0x2F6FD0 gives 14053 + 65157 +
// 23712 = 102922, below 128000, and counts as dark.
bool Dark(LONG rgb) {
    const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return r * 299 + g * 587 + b * 114 < 128 * 1000;
}

// A colour a little towards the other end of the scale, for quiet outlines.
LONG Shade(LONG rgb, int by) {
    // Clamped per channel, so that nothing carries into the neighbouring one: 0xF0 raised by 24
    // stops at 0xFF.
    auto one = [by](int c) { return std::clamp(c + by, 0, 255); };
    return LONG(one(rgb >> 16 & 0xFF) << 16 | one(rgb >> 8 & 0xFF) << 8 | one(rgb & 0xFF));
}

void Line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1) {
    const POINTL from{x0, y0}, to{x1, y1};
    GpiMove(hps, &from);
    GpiLine(hps, &to);
}

// The four sides lie inside r, so a frame never paints over the gap or a neighbouring slot.
void Frame(HPS hps, const RECTL& r, LONG width, LONG colour) {
    const RECTL sides[] = {{r.xLeft, r.yBottom, r.xRight, r.yBottom + width},
                           {r.xLeft, r.yTop - width, r.xRight, r.yTop},
                           {r.xLeft, r.yBottom, r.xLeft + width, r.yTop},
                           {r.xRight - width, r.yBottom, r.xRight, r.yTop}};
    for (const RECTL& s : sides)
        WinFillRect(hps, &s, colour);
}

// A small picture torn through with a red cross: the picture could not be made.
void BrokenMark(HPS hps, const RECTL& box) {
    const LONG cx = (box.xLeft + box.xRight) / 2, cy = (box.yBottom + box.yTop) / 2;
    const RECTL page{cx - 16, cy - 13, cx + 16, cy + 13};
    WinFillRect(hps, &page, 0xF2F2F2);
    Frame(hps, page, 1, 0x707070);
    const RECTL sky{page.xLeft + 3, page.yBottom + 3, page.xRight - 3, page.yTop - 3};
    WinFillRect(hps, &sky, 0xBFD4EA);
    GpiSetColor(hps, 0xC62828);
    // Three passes, each a pixel further right, make the strokes three pixels wide.
    for (LONG d = -1; d <= 1; ++d) {
        Line(hps, cx - 8 + d, cy - 8, cx + 8 + d, cy + 8);
        Line(hps, cx - 8 + d, cy + 8, cx + 8 + d, cy - 8);
    }
}

void DrawThumbnail(HPS hps, const pm::DeviceBitmap& b, const RECTL& box) {
    BITMAPINFOHEADER2 head{};
    head.cbFix = sizeof head;
    head.cx = ULONG(b.Width);
    head.cy = ULONG(b.Height);
    head.cPlanes = 1;
    head.cBitCount = 32; // the bitmap's own 0x00RRGGBB words, bottom row first
    const HBITMAP hbm = GpiCreateBitmapChecked(hps, &head, sizeof head,
                                               reinterpret_cast<const BYTE*>(b.Pixels.data()),
                                               b.Pixels.size() * sizeof(uint32_t));
    // Without a bitmap the box stays plain background, and the cell still gets its name.
    if (!hbm) return;
    // Centred at its own size: source and destination are equally large, so nothing is scaled. A
    // thumbnail 128 by 85 in a cell of 128 starts 21 pixels above the box's bottom. This counts on
    // thumbnails being no larger than S.CellSize.
    const LONG x = box.xLeft + (S.CellSize - b.Width) / 2,
               y = box.yBottom + (S.CellSize - b.Height) / 2;
    const RECTL src{0, 0, b.Width, b.Height}, dest{x, y, x + b.Width, y + b.Height};
    WinDrawBitmap(hps, hbm, &src, &dest, 0, 0, DBM_STRETCH);
    GpiDeleteBitmap(hbm);
}

void DrawCell(HPS hps, int32_t i, const RECTL& slot, LONG background) {
    const bool selected = i == S.Selected;
    const RECTL box = BoxRect(slot);
    const std::shared_ptr<const Thumbnail> t = ThumbOf(i);
    if (!t)
        Frame(hps, box, 1, Shade(background, Dark(background) ? 24 : -24)); // still to come
    else if (t->Failed())
        BrokenMark(hps, box);
    else
        DrawThumbnail(hps, t->Bitmap, box);
    // The strip runs from 3 to 21 pixels above the slot's bottom, between the selection frame and
    // the box, which starts at 24.
    RECTL name{slot.xLeft + FrameWidth, slot.yBottom + FrameWidth, slot.xRight - FrameWidth,
               slot.yBottom + FrameWidth + NameHeight};
    const LONG ink = selected ? 0xFFFFFF : Dark(background) ? 0xF0F0F0 : 0x101010;
    const std::string text =
        Ellipsised(hps, V().Names[size_t(i)].SearchRecord.Name, name.xRight - name.xLeft - 4);
    // The fill has to come before the text, which it would otherwise cover.
    if (selected) {
        Frame(hps, slot, FrameWidth, SelectColour);
        WinFillRect(hps, &name, SelectColour);
    }
    WinDrawText(hps, -1, text.c_str(), &name, ink, 0, DT_CENTER | DT_VCENTER);
}

MRESULT DefaultMouse(HWND pane, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(pane, msg, mp1, mp2);
}

} // namespace

// StartMaker is what reads these, so a change made while the overview is on takes effect with the
// next maker.
void SetOverviewSettings(const OverviewSettings& settings) {
    S.Settings = settings;
}

bool OverviewOn() {
    return S.On;
}

void EnterOverview() {
    GraphScreenClass& v = V();
    if (S.On || v.IsListEmpty() || !v.PaneWindow) return;
    // The show would change the picture under the grid: it stops.
    if (v.SlideShowOn) StopSlideShow();
    const AnimationState a = QueryAnimation();
    // PauseOrResumeAnimation toggles, so it must be reached only for an animation that is running.
    // On a paused one it would start it again.
    S.PausedAnimation = a.Playing && !a.Paused && PauseOrResumeAnimation();
    // Set before the first Prioritise below, because UpdateHold does not wait while the overview
    // is off.
    S.On = true;
    S.Selected = std::clamp(v.CurrentIndex, 0, Count() - 1);
    S.Top = 0;
    ui::ButtonRegistry().SetPressed(ids::CmdOverview, true);
    StartMaker();
    // The current picture's row in the middle of the pane where it is not on the first screen.
    const int64_t row = Gap + int64_t(S.Selected / Columns()) * PitchY();
    // With cell size 128 and a pane 600 high, row 5 starts at 850, past the first screen, so the
    // offset becomes 850 - (600 - 158) / 2 = 629, as far as MaxTop allows.
    if (row + SlotHeight() + Gap > v.PaneHeight)
        S.Top = int32_t(std::clamp<int64_t>(row - (v.PaneHeight - SlotHeight()) / 2, 0, MaxTop()));
    v.Invalidate();
    UpdateBar();
    SetTitle();
    Prioritise();
}

// With showSelected, a selection other than the current picture becomes the current one and is
// loaded. In all other cases the old picture is repainted and its animation goes on if it was
// paused on entry.
void LeaveOverview(bool showSelected) {
    if (!S.On) return;
    GraphScreenClass& v = V();
    RemoveBubble();
    S.On = false;
    StopMaker();
    ui::ButtonRegistry().SetPressed(ids::CmdOverview, false);
    WinEnableWindow(v.HorzScroll, TRUE);
    // The comparison with Count() covers a list that has become shorter or empty, as when
    // OverviewListChanged leaves.
    if (showSelected && S.Selected != v.CurrentIndex && S.Selected < Count()) {
        const bool forward = S.Selected > v.CurrentIndex;
        v.CurrentIndex = S.Selected;
        v.FileName = v.Names[size_t(S.Selected)].FullName();
        ShowCurrentPicture({.Towards = forward ? Heading::Forward : Heading::Backward});
    } else {
        if (S.PausedAnimation) PauseOrResumeAnimation();
        v.Invalidate();
    }
    S.PausedAnimation = false;
    // Until here the vertical bar still has the grid's range and position.
    v.UpdateScrollBars();
    SetTitle();
}

// Drops the overview's state without showing a picture or setting the title and the toolbar
// button, which LeaveOverview does.
void CloseOverview() {
    RemoveBubble();
    S.On = false;
    StopMaker();
    S.CellSize = StartCell; // a new window starts afresh
}

void PaintOverview(HWND pane) {
    GraphScreenClass& v = V();
    RECTL update;
    const HPS hps = WinBeginPaint(pane, 0, &update);
    // A defined BkColor holds an RGB value in its low 24 bits; otherwise it is a colour index to
    // be looked up. The lookup must precede the switch to RGB mode on the next line, after which
    // the index itself would be taken as a colour.
    const LONG background =
        v.BkColorDefined ? LONG(uint32_t(BkColor) & 0xFFFFFF) : GpiQueryRGBColor(hps, 0, BkColor);
    GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
    WinFillRect(hps, &update, background);
    const auto [first, last] = VisibleRange();
    for (int32_t i = first; i <= last; ++i) {
        const RECTL slot = SlotRect(i);
        // Cells outside the update rectangle are skipped, so a moved selection redraws two cells
        // and not the whole screen. The tests are strict because a rectangle's right and top edges
        // are not part of it.
        if (slot.xRight > update.xLeft && slot.xLeft < update.xRight &&
            slot.yTop > update.yBottom && slot.yBottom < update.yTop)
            DrawCell(hps, i, slot, background);
    }
    WinEndPaint(hps);
    UpdateBar();
}

// True means the command is done with; false leaves it to the caller's usual handling. The key
// argument tells the keyboard from the toolbar, which send the same ids for previous and next.
bool OverviewCommand(ULONG id, bool key) {
    switch (id) {
    case ids::CmdOverview:
        LeaveOverview(true);
        return true;
    case ids::CmdEscape:
        LeaveOverview(false);
        return true;
    case ids::CmdKeyLeft:
    case ids::CmdKeyRight:
    case ids::CmdKeyUp:
    case ids::CmdKeyDown:
        ArrowKey(id);
        return true;
    case ids::CmdPrevious:
    case ids::CmdNext:
        // Page Up and Down go a screen; the toolbar's arrows one picture.
        if (key)
            Page(id == ids::CmdNext);
        else
            Select(S.Selected + (id == ids::CmdNext ? 1 : -1));
        return true;
    case ids::CmdFirst:
        Select(0);
        return true;
    case ids::CmdLast:
        Select(Count() - 1);
        return true;
    case ids::CmdScaleUp:
    case ids::CmdScaleDown:
        ChangeCellSize(id == ids::CmdScaleUp ? 1 : -1);
        return true;
    case ids::CmdFitWindow:
    case ids::CmdActualSize:
    case ids::CmdSpace:
        return true; // the picture view's scale and animation wait for it
    // Leaving first makes the selected picture the current one before the caller goes on to handle
    // the command.
    case ids::CmdPlay:
        LeaveOverview(true); // the show starts from the selected picture
        return false;
    default:
        return false;
    }
}

MRESULT OverviewMouse(HWND pane, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The coordinates must be read as signed: with the capture set they can be negative, and -5
    // read as unsigned would be 65531.
    const POINTL p{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    switch (msg) {
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
        RemoveBubble();
        const int32_t i = HitTest(p);
        if (i < 0) break;
        // Must precede LeaveOverview, which opens whatever S.Selected names.
        Select(i);
        if (msg == WM_BUTTON1DBLCLK) LeaveOverview(true);
        return MRFROMLONG(TRUE);
    }
    case WM_MOUSEMOVE: {
        const int32_t i = HitTest(p);
        // The delay runs from entering a cell; moves within the same cell neither restart it nor
        // remove a bubble that is up.
        if (i != S.PointerCell) {
            RemoveBubble();
            S.PointerCell = i;
            const std::shared_ptr<const Thumbnail> t = ThumbOf(i);
            if (t && t->Failed())
                WinStartTimer(AnchorBlock, pane, ids::OverviewBubbleTimer, ui::BubbleDelay);
        }
        break;
    }
    case WM_WHEEL:
        RemoveBubble();
        // The high bit is set while the key is down.
        if (WinGetKeyState(HWND_DESKTOP, VK_CTRL) & 0x8000) {
            ChangeCellSize(SHORT(SHORT1FROMMP(mp2)) > 0 ? 1 : -1);
            return MRFROMLONG(TRUE);
        }
        break; // the default scrolls through the pane frame's bar
    default:
        break;
    }
    return DefaultMouse(pane, msg, mp1, mp2);
}

void OverviewScroll(MPARAM mp2) {
    const int k = ScrollUnitShift(int32_t(std::min<int64_t>(ContentHeight(), INT32_MAX)));
    // A third of a row, 56 pixels at cell size 128. It is 64 bits wide so that the sums below
    // cannot overflow before ScrollTo clamps them.
    const int64_t line = std::max<LONG>(1, PitchY() / 3);
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP:
        ScrollTo(S.Top - line);
        break;
    case SB_LINEDOWN:
        ScrollTo(S.Top + line);
        break;
    case SB_PAGEUP:
        ScrollTo(int64_t(S.Top) - V().PaneHeight);
        break;
    case SB_PAGEDOWN:
        ScrollTo(int64_t(S.Top) + V().PaneHeight);
        break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
        ScrollTo(int64_t(SHORT1FROMMP(mp2)) << k);
        break;
    default:
        break;
    }
}

// Expects the pane's new width and height to be in place already. The offset is clamped first
// because another column count changes the content's height. The bar and the range are brought up
// to date even when ScrollIntoView has nothing to do.
void OverviewSized() {
    if (!S.On) return;
    S.Top = std::clamp(S.Top, 0, MaxTop());
    ScrollIntoView(S.Selected);
    UpdateBar();
    Prioritise();
}

void OverviewListChanged() {
    if (!S.On) return;
    // An empty list has to leave here: the clamp below would get an upper bound of -1, under its
    // lower one, which std::clamp does not allow.
    if (V().IsListEmpty()) {
        LeaveOverview(false);
        return;
    }
    RemoveBubble();
    S.Selected = std::clamp(V().CurrentIndex, 0, Count() - 1);
    S.Top = 0;
    StartMaker();
    V().Invalidate();
    UpdateBar();
    SetTitle();
    Prioritise();
}

// The maker took its copy of the display settings when it was started, so it has to be replaced.
// The layout does not depend on them, so selection and offset stay.
void OverviewDisplayChanged() {
    if (!S.On) return;
    RemoveBubble();
    StartMaker(); // the cache gives the new ones quickly
    V().Invalidate();
    Prioritise();
}

void OverviewThumbnailReady(MPARAM mp1, MPARAM mp2) {
    // An index from an earlier maker could mean another picture or another cell size.
    if (!S.On || uint32_t(LONGFROMMP(mp2)) != S.Generation) return;
    const int32_t i = LONGFROMMP(mp1);
    if (i >= S.First && i <= S.Last) InvalidateCell(i);
    // The arrival of the last visible thumbnail ends the hold here.
    UpdateHold();
}

void OverviewBubbleDue() {
    // A window timer keeps firing until it is stopped, and one bubble is wanted per rest of the
    // pointer.
    WinStopTimer(AnchorBlock, V().PaneWindow, ids::OverviewBubbleTimer);
    const std::shared_ptr<const Thumbnail> t = ThumbOf(S.PointerCell);
    if (!S.On || !t || !t->Failed() || S.Bubble) return;
    // The pointer may have left the pane since it came to rest.
    POINTL pointer, inPane;
    // Asked for afresh, because without the capture the pane gets no move message once the pointer
    // is outside it, and S.PointerCell would still name the old cell.
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    inPane = pointer;
    WinMapWindowPoints(HWND_DESKTOP, V().PaneWindow, &inPane, 1);
    if (HitTest(inPane) != S.PointerCell) return;
    ULONG flags = FCF_BORDER | FCF_NOBYTEALIGN;
    HWND text = 0;
    const HWND bubble = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_STATIC, "",
                                           SS_TEXT | DT_VCENTER, 0, ui::BubbleId, &text);
    if (!bubble) return;
    // Recorded at once, so that RemoveBubble can destroy the window from here on.
    S.Bubble = bubble;
    WinSetPresParam(text, PP_FONTNAMESIZE, sizeof BubbleFont, const_cast<char*>(BubbleFont));
    LONG paper = CLR_PALEGRAY;
    WinSetPresParam(text, PP_BACKGROUNDCOLORINDEX, sizeof paper, &paper);
    const std::string reason = " " + t->Reason + " ";
    WinSetWindowText(text, reason.c_str());
    POINTL box[TXTBOX_COUNT] = {};
    const HPS hps = WinGetPS(text);
    GpiQueryTextBox(hps, LONG(reason.size()), reason.c_str(), TXTBOX_COUNT, box);
    WinReleasePS(hps);
    const LONG cx = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x +
                    2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    const LONG cy = box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y +
                    2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    // Below the pointer, clear of its arrow, as a tip.
    constexpr LONG BelowPointer = 20;
    // The position is the window's lower left corner, so its height is subtracted too: pointer y
    // 500 and height 24 give 456, with the upper edge at 480, 20 below the pointer.
    WinSetWindowPos(bubble, HWND_TOP, pointer.x, pointer.y - BelowPointer - cy, cx, cy,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW);
    // The capture lets the pane see the pointer leave, also out of the pane.
    if (!WinQueryCapture(HWND_DESKTOP)) WinSetCapture(HWND_DESKTOP, V().PaneWindow);
}

std::string OverviewTitle() {
    const GraphScreenClass& v = V();
    constexpr size_t TitleMax = 255;
    if (v.IsListEmpty()) return "QEL:";
    // The clamp keeps the name lookup inside a list that has become shorter than the old
    // selection. The number shown counts from 1, so index 2 of 11 reads "3/11 overview".
    const int32_t i = std::clamp(S.Selected, 0, v.PictureCount() - 1);
    std::string title = ("QEL:" + v.Names[size_t(i)].FullName() + "   ").substr(0, TitleMax);
    title += std::to_string(i + 1) + "/" + std::to_string(v.PictureCount()) + " overview";
    return title.substr(0, TitleMax);
}

// While the overview is off the result keeps its default values. Ready counts the visible cells,
// failed ones included, and not the whole list.
OverviewState QueryOverview() {
    OverviewState s;
    if (!S.On) return s;
    s.Selected = S.Selected;
    s.CellSize = S.CellSize;
    s.Columns = Columns();
    s.Top = S.Top;
    s.HeldBytes = S.Maker ? S.Maker->HeldBytes() : 0;
    std::tie(s.FirstVisible, s.LastVisible) = VisibleRange();
    s.Ready = ReadyCount();
    return s;
}

// Waits for the maker alone. The messages it posted are handled later by the pane, so repainting
// and the end of the hold can still be outstanding on return.
void WaitForOverviewThumbnails() {
    if (S.Maker) S.Maker->WaitIdle();
}

} // namespace qel

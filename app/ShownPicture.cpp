// The shown picture's owner, and the one way to show the current element.
#include "app/ShownPicture.h"

#include "app/Animation.h"
#include "app/GraphScreen.h"
#include "app/SlideShow.h"

#include "core/ShownSize.h"

#include <cstdio>
#include <cstdlib>

namespace qel {

namespace {

// Picture pixels read per step of building the reduced copy: about 16 ms, so a
// photograph of up to 32 megapixels gets its copy within its first paint.
constexpr int64_t StepPixels = 32'000'000;

} // namespace

ShownPicture& Shown() {
    static ShownPicture shown;
    return shown;
}

const PictureBuffer& ShownPicture::Picture() const {
    return TheViewer->Picture;
}

PictureBuffer& ShownPicture::Buffer() {
    return TheViewer->Picture;
}

// Each show of a picture starts with no refusal, and tells the reader's lines again.
void ShownPicture::Told(bool lines) {
    Refusal.clear();
    if (lines && !What.Messages.empty()) {
        std::fwrite(What.Messages.data(), 1, What.Messages.size(), stdout);
        std::fflush(stdout);
    }
}

void ShownPicture::Loaded(PictureRecord record, bool lines) {
    What = std::move(record);
    Told(lines);
    StartAnimation();
}

void ShownPicture::Exchange(PictureBuffer& buffer, ReducedCopy& copy, PictureRecord& record,
                            bool lines) {
    TheViewer->SwapPicture(buffer);
    Copy.Swap(copy);
    std::swap(What, record);
    Told(lines);
    StartAnimation();
}

bool ShownPicture::Covers() const {
    if (What.Whole) return true;
    if (!What.Lasting) return false;
    const PictureBuffer& p = Picture();
    const int64_t w = p.PictureWidth(), h = std::llabs(int64_t(p.PictureHeight()));
    // A reduced copy is the pane's own pixels at one size; a scaled decode is
    // reduced again, so it needs room above the shown size.
    if (What.CopyOnly) return w == p.ShownWidth() && h == p.ShownHeight();
    return HoldsEnough(w, p.ShownWidth()) && HoldsEnough(h, p.ShownHeight());
}

void ShownPicture::PixelsChanged() {
    Copy.Clear();
    What.Generation = 0;
}

void ShownPicture::FrameBroken(const std::string& reason) {
    What.Result = LoadResult::Partial(reason);
    What.Generation = 0;
}

void ShownPicture::MoveInto(PictureBuffer& block) {
    TheViewer->SwapPicture(block);
}

const PictureBuffer& ShownPicture::ToDraw(HWND pane) {
    const PictureBuffer& picture = Picture();
    if (!ReducedCopy::Wanted(picture)) {
        Copy.Clear();
        return picture;
    }
    if (!Copy.Ready(picture) && !Copy.Build(picture, StepPixels) && !StepPosted)
        StepPosted = WinPostMsg(pane, ids::ReduceStep, nullptr, nullptr);
    const PictureBuffer* copy = Copy.Ready(picture);
    return copy ? *copy : picture;
}

void ShownPicture::BuildReducedCopy(HWND pane) {
    StepPosted = false;
    const PictureBuffer& picture = Picture();
    if (!TheViewer->ShowsPicture() || Copy.Ready(picture)) return;
    if (Copy.Build(picture, StepPixels))
        TheViewer->Invalidate();
    else
        StepPosted = WinPostMsg(pane, ids::ReduceStep, nullptr, nullptr);
}

void ShownPicture::Clear() {
    StopAnimation();
    What = {};
    Copy.Clear();
    Refusal.clear();
    StepPosted = false; // the queue it was on goes with the window
}

namespace {

// The rest of the way once the picture is shown. stepEnded: the slide show's
// step is over (shown, or its load cancelled), so its next cycle begins.
void Present(bool refit, bool stepEnded) {
    GraphScreenClass& v = *TheViewer;
    if (refit && v.FitMode) v.FitToPane();
    // Before the pane exists its first paint comes anyway (0 would be every window).
    if (v.PaneWindow) v.Invalidate();
    if (stepEnded) NextSlideShowCycle();
}

} // namespace

void ShowCurrentPicture(const ShowWay& way) {
    if (way.Towards != Heading::AsBefore) SetStepDirection(way.Towards == Heading::Forward);
    if (!way.SlideShowStep) {
        LoadJob cancelled = ShowCurrentHere();
        if (cancelled == LoadJob::None) cancelled = way.CancelledBefore;
        Present(way.Refit, cancelled == LoadJob::SlideShow);
        return;
    }
    switch (ShowCurrentInBackground()) {
    case SlideShowShown::AtOnce:
        Present(way.Refit, true);
        break;
    case SlideShowShown::Loading: // LoadFinished shows it
        break;
    case SlideShowShown::NotStarted: // halted until the next start command
        HaltSlideShow();
        break;
    }
}

void ShowFinishedLoad() {
    switch (FinishBackgroundLoad()) {
    case LoadJob::SlideShow:
        Present(true, true);
        break;
    case LoadJob::WholeOfFirstLook: // the same place and scale: only the pixels change
        TheViewer->Invalidate();
        break;
    case LoadJob::Ahead:
    case LoadJob::None:
        break;
    }
}

} // namespace qel

#pragma once
// What the pane shows, with one owner: the picture in the viewer's shown
// buffer, the record of the load that made it (its outcome, the reader's
// lines, which resolution it is), the pane's reduced copy of it, and why the
// window system refused to draw it. The decode-ahead set holds pictures of
// the same form beside it and exchanges one with it in O(1).
//
// A picture can change while it is shown (a first look replaced by its whole
// picture): every change comes through here, so the copy and the pane follow.
//
// The current element is shown one way, whoever asks:
//
//   v.SelectNext();
//   ShowCurrentPicture({.Towards = Heading::Forward});
#include "app/DecodeAhead.h"
#include "core/LoadResult.h"
#include "core/MkBMP.h"
#include "core/PictureBuffer.h"
#include "core/ReducedCopy.h"
#include "platform/pm/pm.h"

#include <cstdint>
#include <string>

namespace qel {

// A file as it was when its load began.
struct FileStamp {
    bool Exists = false;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// What a picture buffer holds: the outcome and the reader's lines stay with the picture.
struct PictureRecord {
    std::string Name; // "" when nothing worth showing again
    PictureKinds Kind = PictureKinds::Jpeg;
    FileStamp Stamp;
    LoadResult Result;
    std::string Messages;    // told each time the picture is shown
    uint64_t Generation = 0; // the gamma, colour and list it was decoded under
    bool Whole = true;       // false: a first look, a reduced decode standing for the whole
    bool Lasting = false;  // not whole, but it stands for the whole while it covers the shown size
    bool CopyOnly = false; // lasting as the pane's reduced copy, at its one shown size
    PngPalette Lent{};     // the palette its decode was lent
    PngPalette Left{};     // the palette its decode left
    bool Borrowed = false; // a palette image that may have shown the lent palette
};

class ShownPicture {
  public:
    const PictureBuffer& Picture() const;
    // The shown buffer, for a load into it (then Loaded).
    PictureBuffer& Buffer();
    const PictureRecord& Record() const { return What; }
    const LoadResult& Result() const { return What.Result; }
    const std::string& Name() const { return What.Name; }
    // Why the window system refused the bitmap at the last paint, or "".
    const std::string& DrawFailure() const { return Refusal; }
    // Whether the pane draws the picture (not the file name and why there is none).
    bool Drawable() const { return !What.Result.IsFailed() && Refusal.empty(); }
    const ReducedCopy& Reduced() const { return Copy; }
    // false while a first look stands for the whole picture.
    bool Whole() const { return What.Whole; }

    // A load into the shown buffer has ended; lines: the reader's lines are told.
    void Loaded(PictureRecord record, bool lines = true);
    // Exchanges the shown picture, its record and its copy with those held
    // beside (O(1)): the held one is shown, the one just shown is held.
    void Exchange(PictureBuffer& buffer, ReducedCopy& copy, PictureRecord& record,
                  bool lines = true);
    // Marks the record as a first look or as the whole picture.
    void SetWhole(bool whole) { What.Whole = whole; }
    // A lasting reduced picture from here on: its whole comes only when asked for.
    void SetLasting() { What.Lasting = true; }
    // Whether the pixels held cover the shown size: the whole picture, or a
    // lasting reduced one shown small enough.
    bool Covers() const;
    // The shown picture wants its whole picture decoded (a first look, or a
    // lasting one scaled or fitted beyond what it holds).
    bool WantsWhole() const { return !Whole() && !What.Result.IsFailed() && !Covers(); }
    // The same picture moves into block, which holds a copy of it; the
    // caller keeps the block it leaves. Record and reduced copy stay.
    void MoveInto(PictureBuffer& block);

    // An animation's frame changed the shown pixels in place: the reduced
    // copy is made again, and the picture is not kept for showing again as it
    // is (its first frame would not be there).
    void PixelsChanged();
    // A frame after the first was damaged: the last good frame stays, with
    // the pane's one-line message.
    void FrameBroken(const std::string& reason);

    // The pane's paint: what it draws (the reduced copy once built, the
    // picture meanwhile), then what the window system said of it.
    const PictureBuffer& ToDraw(HWND pane);
    void Drew(std::string refusal) { Refusal = std::move(refusal); }
    // The pane's ReduceStep: builds on, and repaints once the copy is there.
    void BuildReducedCopy(HWND pane);

    // Before the window goes: nothing is shown.
    void Clear();

  private:
    void Told(bool lines);
    PictureRecord What;
    ReducedCopy Copy;
    std::string Refusal;
    bool StepPosted = false; // a ReduceStep is on its way to the pane
};

ShownPicture& Shown();

// The direction decoding ahead follows from the picture shown.
enum class Heading { Forward, Backward, AsBefore };

// How a caller shows the current element.
struct ShowWay {
    Heading Towards = Heading::AsBefore;
    // The slide show's step: loaded on the loader thread, shown by LoadFinished.
    bool SlideShowStep = false;
    // Fitted to the pane in fit mode; a reload for new tables keeps the scale.
    bool Refit = true;
    // A background load the caller cancelled before, as one this show cancels.
    LoadJob CancelledBefore = LoadJob::None;
};

// Cancels or takes over the background load, shows the current element,
// fits it, repaints the pane, and lets the slide show go on (its own step,
// or one whose load was cancelled).
void ShowCurrentPicture(const ShowWay& way);
// LoadFinished: a picture loaded on the loader thread is shown.
void ShowFinishedLoad();

} // namespace qel

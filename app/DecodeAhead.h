#pragma once
// Every load the pane shows, and the pictures decoded ahead.
//
// Besides the shown picture (ShownPicture) there are at most two spare
// picture buffers, each with its record and reduced copy: the picture just
// left stays in one, and once the window is idle the next picture in the
// direction of the last step is decoded into the other on a thread of lower
// priority. A step to a picture that is ready swaps its buffer in (O(1)), with
// the outcome its load had; any other step loads as before. All buffers
// together stay within a budget; a file whose size or modification time
// changed since its decode is decoded again.
//
// A large JPEG the user steps to is decoded reduced, at least as large as it
// is shown. Where that decode holds enough above the shown size it stays the
// shown picture, and the whole picture is decoded (on the loader thread, then
// swapped in) only once a scale or a fit asks for more; otherwise it is a first
// look of the first scans, and the whole picture follows at once. Pictures
// decoded ahead are held at the size they will be shown at: one that does not
// play as its reduced copy (of a JPEG, made from its scaled decode).
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// Once at the start: large blocks go back to the system when they are freed.
void GiveLargeBlocksBack();
// The smaller of 1 GiB and a quarter of physical memory.
int64_t DefaultPreloadBudget();
// The bytes all picture buffers together may take for keeping and decoding
// ahead (--preload-megabytes); 0 turns both off, leaving one spare buffer for
// the background loads as the slide show needs it.
void SetPreloadBudget(int64_t bytes);

// What the background load was doing.
enum class LoadJob {
    None,
    Ahead,            // decoding the next picture ahead
    SlideShow,        // the slide show's step, shown when it ends
    WholeOfFirstLook, // the whole picture after a first look
};

// The direction of the last step, which the next decode ahead follows.
void SetStepDirection(bool forward);
// Shows the current element as a load of it would: a ready buffer, the decode
// ahead of it awaited, or a load on this thread. Returns the background load
// it cancelled (a decode ahead of another picture, the slide show's load, …).
// Callers show through ShowCurrentPicture, which fits and repaints as well.
LoadJob ShowCurrentHere();

// The slide show's step to the current element.
enum class SlideShowShown {
    AtOnce,    // it was ready and is shown
    Loading,   // LoadFinished shows it
    NotStarted // no loader thread could start
};
SlideShowShown ShowCurrentInBackground();
// LoadFinished: the background load that ended, shown or kept by now; None
// when the message finds nothing (a load cancelled or awaited meanwhile).
LoadJob FinishBackgroundLoad();

// Cancels the background load and waits for it; its result is dropped.
LoadJob CancelBackgroundLoad();
LoadJob RunningLoad();
// A new gamma, background colour or list: every decoded-ahead buffer is
// dropped (the buffers stay for reuse) and a running decode ahead cancelled.
void DropDecodedAhead();
// After a paint: when nothing loads, starts decoding the next picture ahead
// if it is not ready yet and the budget has room for it.
void DecodeAheadWhenIdle();
// Before the window goes: cancels and waits, frees the spare buffers.
void CloseLoads();

// For tests and benchmarks.
struct PreloadState {
    int64_t Budget = 0;
    int Buffers = 0;                // picture buffers in existence, the shown one included
    int64_t Bytes = 0;              // their blocks together (a loading one not counted)
    std::vector<std::string> Ready; // the files decoded ahead or kept
    uint64_t AheadStarted = 0;      // decodes ahead started
    uint64_t FirstLooks = 0;        // first looks shown
    uint64_t DecodedHere = 0;       // decodes on the window thread
    uint64_t DecodedWhole = 0;      // decodes of whole pictures, on any thread
};
PreloadState QueryPreload();
// Whether a JPEG shown small stays at its scaled decode and neighbours are held
// at their shown size (the default; QEL_SCALED_DECODE=0 turns it off).
void SetScaledDecode(bool on);

} // namespace qel

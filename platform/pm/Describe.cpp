// What a host reads back: the top-level surfaces, the window tree as text,
// the main frame's title.
#include "platform/pm/PmInternal.h"

namespace pm {

// Pixels points into the window's own Surface, so a view holds only until that surface is
// reallocated or the window goes. Owner is the top level that contains the owning window, and
// StaysAboveOwner is derived from it, so it must be set afterwards.
static TopLevelView ViewOf(const Window* w) {
    TopLevelView v;
    v.Window = w->Handle;
    v.X = w->X;
    v.Y = w->Y;
    v.Width = w->SurfaceW;
    v.Height = w->SurfaceH;
    v.Pixels = w->Surface.data();
    v.Stride = w->SurfaceW;
    if (Window* owner = Top(Win(w->Owner)); owner && owner != w) v.Owner = owner->Handle;
    v.TakesActivation = TakesActivation(w);
    v.StaysAboveOwner = v.Owner != 0;
    return v;
}

void ForEachTopLevel(const std::function<void(const TopLevelView&)>& fn) {
    Window* desktop = Win(HWND_DESKTOP);
    if (!desktop) return;
    std::vector<HWND> order = desktop->Children; // callbacks must not see a changing list
    for (HWND h : order) {
        // Looked up anew each time, as an earlier callback may have destroyed the window. The
        // calls run from the bottom of the z-order to the top.
        Window* w = Win(h);
        if (!w || !IsShowing(w) || w->Surface.empty()) continue;
        fn(ViewOf(w));
    }
}

// Unlike ForEachTopLevel this also answers for a hidden window or one with an empty surface, so a
// caller must expect a size of 0.
bool QueryTopLevel(HWND top, TopLevelView& view) {
    Window* w = Win(top);
    if (!w || w->Parent != HWND_DESKTOP || w->Destroying) return false;
    view = ViewOf(w);
    return true;
}

// Writes one line per window, indented two blanks per level, topmost child first. After the class
// name, a window with id 5 at desktop position 10,20 might read: 5 "OK" 10,20,60,24 visible.
// Scroll bar and slider figures end the line.
static void Describe(HWND h, int depth, std::string& out) {
    Window* w = Win(h);
    if (!w) return;
    RECTL r = DesktopRect(w);
    out += std::string(size_t(depth) * 2, ' ');
    out += w->Class ? w->Class->Name : std::string("?");
    out += ' ';
    out += std::to_string(w->Id);
    out += " \"" + w->Text + "\" ";
    out += std::to_string(r.xLeft) + "," + std::to_string(r.yBottom) + "," + std::to_string(w->Cx) +
           "," + std::to_string(w->Cy);
    out += IsShowing(w) ? " visible" : " hidden";
    out += ScrollBarFigures(h) + SliderFigures(h) + "\n";
    for (auto it = w->Children.rbegin(); it != w->Children.rend(); ++it)
        Describe(*it, depth + 1, out);
}

std::string DescribeTree() {
    std::string out;
    Window* desktop = Win(HWND_DESKTOP);
    if (!desktop) return out;
    for (auto it = desktop->Children.rbegin(); it != desktop->Children.rend(); ++it)
        Describe(*it, 0, out);
    return out;
}

std::string MainTitle() {
    if (Window* w = Win(MainFrame())) return w->Text;
    Window* desktop = Win(HWND_DESKTOP);
    if (!desktop) return {};
    // Without a main frame the lowest frame in the z-order supplies the title; with no frame at
    // all it is empty.
    for (HWND h : desktop->Children)
        if (Window* w = Win(h); w && IsFrame(w)) return w->Text;
    return {};
}

} // namespace pm

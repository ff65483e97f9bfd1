// The headless host: its table of operations, the virtual clock and the
// script runner. The window system calls Wait only when nothing is due, so
// each script line runs on a quiet system.
#include "platform/host/headless/Headless.h"

#include "platform/host/headless/Script.h"
#include "platform/os/File.h"
#include "platform/os/Names.h"
#include "platform/pm/DragHost.h"
#include "platform/pm/Host.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>
#include <sys/stat.h>

namespace qel::headless {

namespace {

struct State {
    pm::HostOps Ops;
    uint64_t Clock = 0;
    std::vector<Command> Script;
    size_t Next = 0;
    bool Waiting = false;
    uint64_t WaitTarget = 0;
    bool QuitAtEnd = true;
    bool Done = true;
    std::mutex Lock;
    std::condition_variable Wakeup;
    bool Woken = false;
    std::function<void(const std::string&)> Output;
    POINTL Pointer;
    bool PointerKnown = false;
    int DropLine = 0;    // the script's drop the window system has yet to perform
    std::string Failure; // why the script stopped before its end
};

// Built on first use and kept to the end of the process, so the pointer handed to SetHost stays
// good.
State& St() {
    static State s;
    return s;
}

// Virtual milliseconds. The clock moves only in HostWait, so handling a message takes no virtual
// time.
uint64_t HostNow() {
    return St().Clock;
}

void HostWake() {
    State& s = St();
    {
        // Setting the flag under the lock keeps a wake from slipping in between HostWait's test of
        // Woken and its sleep. With nobody waiting, the flag stays set and ends the next wait at
        // once.
        std::lock_guard<std::mutex> g(s.Lock);
        s.Woken = true;
    }
    s.Wakeup.notify_all();
}

void Print(const std::string& line) {
    State& s = St();
    if (s.Output)
        s.Output(line);
    else {
        std::fputs((line + "\n").c_str(), stdout);
        // Flushed line by line, so that a reader on a pipe sees each line when it is printed.
        std::fflush(stdout);
    }
}

// The pointer moves only when it goes somewhere new.
void MoveTo(int32_t x, int32_t y) {
    State& s = St();
    // Start clears PointerKnown, so the first move is sent even if it goes to 0, 0. RunScript
    // leaves it alone, so a repeated position in a later script sends nothing.
    if (s.PointerKnown && s.Pointer.x == x && s.Pointer.y == y) return;
    s.Pointer = POINTL{x, y};
    s.PointerKnown = true;
    pm::HostMouse(pm::MouseAction::Move, 1, x, y);
}

// The fresh flag goes with the press only: a double click is two of these calls at one place, the
// first with true and the second with false.
void PressRelease(int button, int32_t x, int32_t y, bool fresh) {
    pm::HostMouse(pm::MouseAction::Press, button, x, y, fresh);
    pm::HostMouse(pm::MouseAction::Release, button, x, y);
}

// A drop that reaches no window ends the script, so that a script that forgot
// its "move" cannot pass for the wrong reason.
void HostDropMissed(int32_t x, int32_t y) {
    State& s = St();
    std::string why =
        "the drop at " + std::to_string(x) + "," + std::to_string(y) + " landed on no window";
    if (s.DropLine) why = "line " + std::to_string(s.DropLine) + ": " + why;
    std::fprintf(stderr, "%s\n", why.c_str());
    if (s.Failure.empty()) s.Failure = why;
}

// A file manager names what it drops in full.
std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths)
        out.push_back(qel::os::FullName(p));
    return out;
}

// Runs one command; true when it gave the window system something to do.
constexpr size_t MaxProfileBytes = size_t(4) << 20;

bool Execute(const Command& c) {
    State& s = St();
    switch (c.What) {
    case Command::Key:
    case Command::Type:
        for (const KeyStroke& k : c.Keys) {
            pm::HostKey(k.VKey, k.Char, k.Mods, false);
            pm::HostKey(k.VKey, k.Char, k.Mods, true);
        }
        return !c.Keys.empty();
    case Command::Move:
        MoveTo(c.X, c.Y);
        return true;
    case Command::Click:
        MoveTo(c.X, c.Y);
        PressRelease(c.Button, c.X, c.Y, true);
        return true;
    case Command::DblClick:
        MoveTo(c.X, c.Y);
        PressRelease(c.Button, c.X, c.Y, true);
        PressRelease(c.Button, c.X, c.Y, false);
        return true;
    case Command::Press:
        MoveTo(c.X, c.Y);
        pm::HostMouse(pm::MouseAction::Press, c.Button, c.X, c.Y, true);
        return true;
    case Command::Release:
        MoveTo(c.X, c.Y);
        pm::HostMouse(pm::MouseAction::Release, c.Button, c.X, c.Y);
        return true;
    case Command::Wheel: {
        POINTL p;
        WinQueryPointerPos(HWND_DESKTOP, &p);
        pm::HostWheel(p.x, p.y, c.Up, c.Right, c.Keys[0].Mods);
        return true;
    }
    case Command::Wait:
        s.Waiting = true;
        s.WaitTarget = s.Clock + c.Ms;
        return false;
    case Command::Idle:
        return false; // Wait is only reached when nothing is pending
    case Command::Screenshot: {
        std::string error;
        if (!WritePng(Snapshot(), c.Text, error))
            std::fprintf(stderr, "screenshot: %s\n", error.c_str());
        return false;
    }
    case Command::PrintTitle:
        Print("title: " + pm::MainTitle());
        return false;
    case Command::PrintTree: {
        std::istringstream in(pm::DescribeTree());
        std::string line;
        while (std::getline(in, line))
            Print("tree: " + line);
        return false;
    }
    case Command::Drop:
    case Command::DropColor: {
        // At the pointer's last place, performed in turn with the posted messages.
        POINTL p;
        WinQueryPointerPos(HWND_DESKTOP, &p);
        bool queued = c.What == Command::Drop ? pm::HostDropFiles(p.x, p.y, AbsolutePaths(c.Paths))
                                              : pm::HostDropColour(p.x, p.y, c.Colour);
        if (queued)
            s.DropLine = c.Line; // HostDropMissed names it
        else
            std::fprintf(stderr, "line %d: the drop was refused\n", c.Line);
        return queued;
    }
    case Command::DisplayProfile: {
        // The display's profile as a desktop would announce it; "none" is sRGB.
        std::vector<uint8_t> icc;
        if (c.Text != "none") {
            try {
                os::BinaryFile file(c.Text);
                const int64_t size = file.Size();
                if (size <= 0 || size > int64_t(MaxProfileBytes))
                    throw std::runtime_error("not a profile of 1 byte to 4 MiB");
                icc.resize(size_t(size));
                file.ReadExact(icc.data(), icc.size());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "line %d: %s: %s\n", c.Line, c.Text.c_str(), e.what());
                return false;
            }
        }
        pm::HostDisplayProfile(std::move(icc));
        return true; // what it posted comes before the next command
    }
    }
    return false;
}

// A script comes from a plain file of at most 16 MiB: a folder, a pipe or a
// device such as /dev/zero is refused before anything is read from it.
constexpr size_t MaxScriptBytes = size_t(16) << 20;

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
    struct stat st;
    // The type is tested before opening, because opening a pipe with no writer could block.
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read script " + path;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "script " + path + " is a folder, not a file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "script " + path + " is not a plain file";
        return false;
    }
    auto tooLarge = [&] {
        error = "script " + path + " is larger than 16 MiB";
        return false;
    };
    // The size known beforehand refuses a big file without reading it; the loop below counts again
    // as it reads. A file of exactly 16 MiB passes both tests.
    if (uint64_t(st.st_size) > MaxScriptBytes) return tooLarge();
    try {
        qel::os::BinaryFile file(path); // refuses anything that is no longer a plain file
        text.clear();
        char buf[65536];
        while (size_t n = file.ReadSome(buf, sizeof buf)) {
            if (text.size() + n > MaxScriptBytes) return tooLarge(); // it grew meanwhile
            text.append(buf, n);
        }
    } catch (const qel::os::IoError&) {
        error = "cannot read script " + path;
        return false;
    }
    return true;
}

void HostWait(uint64_t untilMs) {
    State& s = St();
    s.DropLine = 0; // posted messages come first: a drop queued has been performed
    if (pm::BackgroundWork() > 0) {
        // Background work runs in real time; virtual time stands still meanwhile.
        std::unique_lock<std::mutex> g(s.Lock);
        s.Wakeup.wait_for(g, std::chrono::milliseconds(50), [&] { return s.Woken; });
        s.Woken = false;
        return;
    }
    while (true) {
        if (s.Waiting) {
            if (untilMs <= s.WaitTarget) {
                if (untilMs > s.Clock) s.Clock = untilMs; // the timer then due fires next
                return;
            }
            s.Clock = s.WaitTarget;
            s.Waiting = false;
            continue;
        }
        if (s.Next >= s.Script.size() || !s.Failure.empty()) break;
        const Command& c = s.Script[s.Next++];
        if (Execute(c)) return;
    }
    if (!s.Done) {
        s.Done = true;
        if (s.QuitAtEnd)
            pm::HostQuit();
        else
            pm::HostInterrupt();
        return;
    }
    if (s.QuitAtEnd)
        pm::HostQuit(); // nothing will ever happen on this desktop again
    else
        pm::HostInterrupt();
}

} // namespace

uint32_t Image::At(int32_t x, int32_t y) const {
    // A point off the desktop gives 0, which can't be told from a black pixel.
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    // Turns the bottom-left origin into top-first rows: in an image 768 high, y = 0 is row 767 and
    // y = 767 is row 0.
    return Pixels[size_t(Height - 1 - y) * size_t(Width) + size_t(x)];
}

bool Start(const host::Options& options, std::string& error) {
    State& s = St();
    s.Ops = pm::HostOps{};
    s.Ops.Name = "headless";
    if (options.Width > 0 && options.Height > 0) {
        s.Ops.DesktopWidth = options.Width;
        s.Ops.DesktopHeight = options.Height;
    }
    s.Ops.Now = HostNow;
    s.Ops.Wait = HostWait;
    s.Ops.Wake = HostWake;
    s.Ops.DropMissed = HostDropMissed;
    s.Clock = 0;
    s.PointerKnown = false;
    s.Script.clear();
    s.Next = 0;
    s.Waiting = false;
    s.QuitAtEnd = true;
    s.Done = false;
    s.DropLine = 0;
    s.Failure.clear();
    if (!options.ScriptPath.empty()) {
        std::string text;
        if (!ReadScriptFile(options.ScriptPath, text, error)) return false;
        if (!ParseScript(text, s.Script, error)) {
            error = options.ScriptPath + ": " + error;
            return false;
        }
    }
    pm::SetHost(&s.Ops);
    return true;
}

void Stop() {
    pm::SetHost(nullptr);
}

bool Failed() {
    return !St().Failure.empty();
}

bool RunScript(const std::string& text, std::string* error) {
    State& s = St();
    std::string why;
    std::vector<Command> script;
    if (!ParseScript(text, script, why)) {
        if (error) *error = why;
        return false;
    }
    s.Script = std::move(script);
    s.Next = 0;
    s.Waiting = false;
    s.QuitAtEnd = false;
    s.Done = false;
    s.DropLine = 0;
    s.Failure.clear();
    QMSG q;
    while (true) {
        if (!WinGetMsg(1, &q, 0, 0, 0)) return false;
        if (q.msg == WM_NULL && !q.hwnd && s.Done) {
            if (error) *error = s.Failure;
            return s.Failure.empty();
        }
        WinDispatchMsg(1, &q);
    }
}

Image Snapshot() {
    Image img;
    img.Width = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    img.Height = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    img.Pixels.assign(size_t(img.Width) * size_t(img.Height), pm::DesktopColour());
    // Pixels at a desktop place (rows top first), each put by op onto the image's.
    auto compose = [&](int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t* pixels,
                       int32_t stride, auto op) {
        for (int32_t r = 0; r < h; ++r) {
            // Row 0 is the window's top. With y = 10 and h = 20 it lies at desktop y 29, which is
            // image row 738 when the desktop is 768 high. Rows and columns off the desktop are
            // skipped, so windows may hang over its edges.
            int32_t dy = y + h - 1 - r; // desktop y of this row
            if (dy < 0 || dy >= img.Height) continue;
            uint32_t* dst = img.Pixels.data() + size_t(img.Height - 1 - dy) * size_t(img.Width);
            // The stride counts pixels, not bytes.
            const uint32_t* src = pixels + size_t(r) * size_t(stride);
            for (int32_t c = 0; c < w; ++c)
                if (int32_t dx = x + c; dx >= 0 && dx < img.Width) op(dst[dx], src[c]);
        }
    };
    // Each window overwrites what was put before it, so the order of the calls decides which one
    // is seen on top.
    pm::ForEachTopLevel([&](const pm::TopLevelView& v) {
        compose(v.X, v.Y, v.Width, v.Height, v.Pixels, v.Stride,
                [](uint32_t& d, uint32_t p) { d = p; });
    });
    pm::LayerView t;
    // The layer is applied after all windows and by XOR, so its zero pixels leave the picture
    // unchanged.
    if (pm::TrackingLayer(t))
        compose(t.X, t.Y, t.Width, t.Height, t.Pixels, t.Stride,
                [](uint32_t& d, uint32_t p) { d ^= p; });
    return img;
}

uint64_t Clock() {
    return St().Clock;
}

// An empty function brings back standard output.
void SetOutput(std::function<void(const std::string&)> sink) {
    St().Output = std::move(sink);
}

} // namespace qel::headless

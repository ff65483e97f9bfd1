/*
 * Turns the command line into an exit code. RunQel creates the viewer, reads the long options and
 * takes the first case that applies: option errors, help, version, a dump without a window, or the
 * window itself. For a dump it has ReadCommandLine go through the words first, and Dump then works
 * on TheViewer's list and picture buffer. Messages about failures go to err; only the help and the
 * version go to out.
 */
#include "app/Run.h"

#include "app/Dump.h"
#include "app/Shell.h"
#include "platform/host/Hosts.h"
#include "app/Viewer.h"

#include <ostream>

namespace qel {

// The usage text is in two halves because RunQel prints the host's own options between them. This
// half therefore ends inside the option list, and UsageTail goes on with its last entry, in the
// same columns.
static const char* const UsageHead =
    "Usage: qel [OPTIONS] [PICTURE | FOLDER | /] ...\n"
    "Shows JPEG, PNG (and the first picture of an MNG named *.png), BMP, GIF, WebP,\n"
    "TIFF, AVIF, HEIF/HEIC and JPEG XL pictures (animations play; of a TIFF its first\n"
    "page).\n"
    "\n"
    "  -r          scan folders with their subfolders\n"
    "  -p          start the slide show\n"
    "  -c COLOUR   background colour: decimal, or $RRGGBB in hex\n"
    "  -g GAMMA    display gamma, 0 to 2.2 (default 1.0)\n"
    "  -s          sort the list by name\n"
    "  -q          a picture named alone: its whole folder, from that picture\n"
    "\n"
    "  --help                  this text\n"
    "  --version               the program's version\n"
    "  --dump-buffer=FILE.bmp  decode the first picture, write the picture buffer, no window\n"
    "  --dump-picture=FILE.bmp decode the first picture, write it as shown at 100 %, no window\n"
    "  --max-megapixels=N      refuse pictures larger than N megapixels (default 700)\n"
    "  --preload-megabytes=N   decode the next picture ahead within N MiB of picture\n"
    "                          buffers (default: 1024 or a quarter of memory; 0 off)\n"
    "  --config=FILE           read and save the settings in FILE instead of qelcfg.xml\n"
    "  --no-thumbnail-cache    the overview neither reads nor writes the desktop's\n"
    "                          thumbnail cache (~/.cache/thumbnails)\n"
    "  --thumbnail-megabytes=N the overview holds at most N MiB of thumbnails (default 256)\n"
    "  --colour-management=on|off  show pictures in the display's colours from their\n"
    "                          profiles (default on; kept for later runs)\n";
// The exit codes at the end repeat what Dump and RunQel return, so a change there has to be made
// here too.
static const char* const UsageTail =
    "  --                      the words that follow are pictures\n"
    "\n"
    "Keys:\n"
    "  Page Down, Page Up      the next, the previous picture (also Ctrl+D, Ctrl+S)\n"
    "  Home, End               the first, the last picture\n"
    "  + or =, and -           Scale Up, Scale Down: the next step of 33 ... 400 %\n"
    "  1                       100 %\n"
    "  0 or /                  Fit Window\n"
    "  arrow keys              scroll a picture larger than the window; Left and\n"
    "                          Right step through the list while it fits across\n"
    "  Ctrl+R, Space           start, stop the slide show; Space without one (or a\n"
    "                          click on the picture) pauses or resumes an animation\n"
    "  Ctrl+F or F11           full screen on or off; Escape leaves it\n"
    "  Ctrl+W                  save the settings and quit\n"
    "  Enter                   the overview: a grid of the list's thumbnails; there the\n"
    "                          arrows, Page Up/Down, Home and End move the selection,\n"
    "                          + and - (or Ctrl+wheel) the cell size from 96 to 512,\n"
    "                          Enter or a double click show the selected picture and\n"
    "                          Escape the picture shown before\n"
    "\n"
    "Exit codes: 0 done, 1 usage error; with the window 255 when the display cannot\n"
    "start, 254 without a message queue; with a dump 1 nothing to show, 2 picture not\n"
    "decoded, 3 picture decoded in part.\n";

// Loads one picture and writes the dumps asked for, the buffer before the picture as shown. The
// first failure ends it, so a later dump is then not tried. A dump file that cannot be written
// gives 1, the same code as an empty list.
static int Dump(const LongOptions& opts, std::ostream& err) {
    GraphDataClass& viewer = *TheViewer;
    if (viewer.PictureCount() == 0) {
        err << "qel: no picture to show\n";
        return 1;
    }
    // Without FolderOfFile the first entry is selected; with it the current selection is loaded as
    // it stands.
    if (!viewer.FolderOfFile) viewer.SelectFirst();
    // The result is kept to the end: a failed load stops before a file is written, a partial one
    // is reported only after the dumps.
    const LoadResult result = viewer.LoadCurrent();
    if (result.IsFailed()) {
        err << "qel: " << viewer.FileName << ": " << result.Reason << "\n";
        return 2;
    }
    if (!opts.DumpBuffer.empty()) {
        // An empty string means the file was written; otherwise it holds the reason.
        if (std::string why = WriteBufferDump(viewer.Picture, opts.DumpBuffer); !why.empty()) {
            err << "qel: " << why << "\n";
            return 1;
        }
    }
    if (!opts.DumpPicture.empty()) {
        const PictureDump dump = WritePictureDump(viewer.Picture, opts.DumpPicture);
        // Tested before the plain Reason check, since a refusal carries a Reason as well. A
        // refusal concerns the picture, so it names the file and gives 2; other reasons give 1.
        if (dump.Refused) {
            err << "qel: " << viewer.FileName << ": " << dump.Reason << "\n";
            return 2;
        }
        if (!dump.Reason.empty()) {
            err << "qel: " << dump.Reason << "\n";
            return 1;
        }
    }
    // A partly decoded picture is still dumped. With both dump options both files are written
    // first, then the reason is printed and the code is 3.
    if (result.Status == LoadStatus::Partial) {
        err << "qel: " << viewer.FileName << ": " << result.Reason << "\n";
        return 3;
    }
    return 0;
}

int RunQel(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    // Comes before everything else because Dump dereferences TheViewer.
    CreateViewer();
    LongOptions opts = ReadLongOptions(words);
    // Errors win over the other options: --help beside a faulty option prints the errors and the
    // hint to err and returns 1. Each error gets a line of its own, so they can all be mended in
    // one go.
    if (!opts.Errors.empty()) {
        for (const std::string& e : opts.Errors)
            err << "qel: " << e << "\n";
        err << "Try 'qel --help'.\n";
        return 1;
    }
    if (opts.Help) {
        out << UsageHead << host::HostOptionsHelp() << UsageTail;
        return 0;
    }
    if (opts.Version) {
        out << "qel " << QEL_VERSION << "\n";
        return 0;
    }
    // Either dump option keeps the window from opening, and one run may have both.
    if (!opts.DumpBuffer.empty() || !opts.DumpPicture.empty()) {
        ReadCommandLine(words, opts);
        return Dump(opts, err);
    }
    return RunViewer(words, opts, err);
}

} // namespace qel

// The Xvfb colour test's helper: sets or deletes the root window's
// _ICC_PROFILE (an Adobe RGB profile made with lcms2), and tells what an sRGB
// colour becomes on that display.
//   display_profile set | delete | expect RRGGBB
#include "tests/colour/ColourPictures.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    const std::vector<uint8_t> adobe = qel::test::MakeProfile(qel::test::Space::AdobeRgb);
    if (verb == "expect" && argc == 3) {
        const unsigned long rgb = std::strtoul(argv[2], nullptr, 16);
        const std::vector<uint8_t> out =
            qel::test::Reference({}, adobe, {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)});
        std::printf("%02X%02X%02X\n", out[2], out[1], out[0]);
        return 0;
    }
    if (verb != "set" && verb != "delete") {
        std::fprintf(stderr, "usage: display_profile set | delete | expect RRGGBB\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "display_profile: no display\n");
        return 1;
    }
    const Atom atom = XInternAtom(d, "_ICC_PROFILE", False);
    if (verb == "set")
        XChangeProperty(d, DefaultRootWindow(d), atom, XA_CARDINAL, 8, PropModeReplace,
                        adobe.data(), int(adobe.size()));
    else
        XDeleteProperty(d, DefaultRootWindow(d), atom);
    XCloseDisplay(d); // flushes
    return 0;
}

#include "resources/ProgramResources.h"

#include "resources/PixelMaps.h"

#include <cstring>
#include <vector>

namespace qel::res {

namespace {

// Accelerator table 11000, in resource order.
const ACCEL Accelerators[] = {
    {AF_CHAR | AF_CONTROL, 'w', 12008},  // exit
    {AF_VIRTUALKEY, VK_PAGEUP, 12001},   // previous picture
    {AF_VIRTUALKEY, VK_PAGEDOWN, 12002}, // next picture
    {AF_CHAR | AF_CONTROL, 'r', 12006},  // play slide show
    {AF_CHAR, ' ', 12007},               // stop slide show
    {AF_CHAR | AF_CONTROL, 'f', 12011},  // full screen
    {AF_CHAR | AF_CONTROL, 'd', 12002},  // next picture
    {AF_CHAR | AF_CONTROL, 's', 12001},  // previous picture
};
constexpr USHORT AcceleratorCodePage = 932;

// The commands' names, which a toolbar item without a text of its own shows.
const StringResource StringTable[] = {
    {12001, " previous picture "},   {12002, " next picture "},     {12003, " Scale Up"},
    {12004, " Scale Down"},          {12005, " Fit Window"},        {12006, " play slide show "},
    {12007, " sotp slide show "},    {12008, " Exit Application "}, {12009, " Up SlideShow Time"},
    {12010, " Down SlideShow Time"}, {12012, " Setting"},
};

// Settings dialog 13000: 12 increments 26 pixels apart on the slider's scale.
const SLDCDATA GammaScale{sizeof(SLDCDATA), 12, 26, 0, 0};

const DLGTITEM SettingsItems[] = {
    {WC_FRAME, "QEL Setting",
     WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | WS_SYNCPAINT | FS_DLGBORDER, FCF_TITLEBAR, 140,
     115, 192, 96, 13000, nullptr, 0},
    // The first radio button is the group's tab stop, so the cycle can be chosen from the keyboard.
    {WC_BUTTON, "1 sec", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 15, 68, 40, 11,
     13001, nullptr, 0},
    {WC_BUTTON, "2 sec", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 55, 68, 40, 11, 13002, nullptr, 0},
    {WC_BUTTON, "5 sec", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 95, 68, 40, 11, 13003, nullptr, 0},
    {WC_BUTTON, "10 sec", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 135, 69, 40, 11, 13004, nullptr, 0},
    {WC_STATIC, "SlideShow Cycle Time(sec)", WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 0, 10, 68, 172,
     24, 13005, nullptr, 0},
    {WC_SLIDER, "", WS_VISIBLE | WS_GROUP | WS_TABSTOP | SLS_HORIZONTAL | SLS_BOTTOM, 0, 10, 38,
     165, 30, 13006, &GammaScale, sizeof GammaScale},
    {WC_STATIC, "Ganmma Value", WS_VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER, 0, 10, 25, 172, 10,
     13007, nullptr, 0},
    // Ok is the default button: Enter presses it.
    {WC_BUTTON, "~Ok", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 0, 12, 3,
     70, 14, DID_OK, nullptr, 0},
    {WC_BUTTON, "~Cancel", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 0, 112, 3, 70, 14,
     DID_CANCEL, nullptr, 0},
};

} // namespace

std::span<const ACCEL> MainAccelerators() {
    return Accelerators;
}
std::span<const StringResource> Strings() {
    return StringTable;
}
std::span<const DLGTITEM> SettingsDialog() {
    return SettingsItems;
}

bool RegisterProgramResources() {
    bool ok = true;
    for (const PixelMap& m : PixelMaps()) {
        ok &= PmAddBitmapResource(RT_BITMAP, m.Id, m.Width, m.Height, m.Rgb) != FALSE;
        if (m.Id == IconId)
            ok &= PmAddBitmapResource(RT_POINTER, m.Id, m.Width, m.Height, m.Rgb) != FALSE;
    }
    // The stored form of an accelerator table: count, code page, entries.
    std::vector<BYTE> table(2 * sizeof(USHORT) + sizeof Accelerators);
    USHORT head[2] = {USHORT(std::size(Accelerators)), AcceleratorCodePage};
    std::memcpy(table.data(), head, sizeof head);
    std::memcpy(table.data() + sizeof head, Accelerators, sizeof Accelerators);
    ok &= PmAddResource(RT_ACCELTABLE, AccelTableId, table.data(), table.size()) != FALSE;
    for (const StringResource& s : StringTable)
        ok &= PmAddStringResource(s.Id, s.Text) != FALSE;
    ok &= PmAddDialogResource(SettingsDialogId, SettingsItems, ULONG(std::size(SettingsItems))) !=
          FALSE;
    return ok;
}

} // namespace qel::res

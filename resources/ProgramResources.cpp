#include "resources/ProgramResources.h"

#include "resources/PixelMaps.h"

#include <cstring>
#include <vector>

namespace qel::res {

namespace {

// Accelerator table 11000, in resource order.
const ACCEL Accelerators[] = {
    {AF_CHAR | AF_CONTROL, 'w', ids::CmdExit},
    {AF_VIRTUALKEY, VK_PAGEUP, ids::CmdPrevious},
    {AF_VIRTUALKEY, VK_PAGEDOWN, ids::CmdNext},
    {AF_CHAR | AF_CONTROL, 'r', ids::CmdPlay},
    {AF_CHAR, ' ', ids::CmdSpace},
    {AF_CHAR | AF_CONTROL, 'f', ids::CmdFullScreen},
    {AF_CHAR | AF_CONTROL, 'd', ids::CmdNext},
    {AF_CHAR | AF_CONTROL, 's', ids::CmdPrevious},
    // A character matches with or without Shift: "+" on any layout.
    {AF_CHAR, '+', ids::CmdScaleUp},
    {AF_CHAR, '=', ids::CmdScaleUp},
    {AF_CHAR, '-', ids::CmdScaleDown},
    {AF_CHAR, '1', ids::CmdActualSize},
    {AF_CHAR, '0', ids::CmdFitWindow},
    {AF_CHAR, '/', ids::CmdFitWindow},
    {AF_VIRTUALKEY, VK_HOME, ids::CmdFirst},
    {AF_VIRTUALKEY, VK_END, ids::CmdLast},
    {AF_VIRTUALKEY, VK_LEFT, ids::CmdKeyLeft},
    {AF_VIRTUALKEY, VK_RIGHT, ids::CmdKeyRight},
    {AF_VIRTUALKEY, VK_UP, ids::CmdKeyUp},
    {AF_VIRTUALKEY, VK_DOWN, ids::CmdKeyDown},
    {AF_VIRTUALKEY, VK_F1 + 10, ids::CmdFullScreen}, // F11
    {AF_VIRTUALKEY, VK_ESC, ids::CmdEscape},
    {AF_VIRTUALKEY, VK_NEWLINE, ids::CmdOverview},
    {AF_VIRTUALKEY, VK_ENTER, ids::CmdOverview},
};
constexpr USHORT AcceleratorCodePage = 932;

// The commands' names, which a toolbar item without a text of its own shows.
const StringResource StringTable[] = {
    {ids::CmdPrevious, " previous picture "}, {ids::CmdNext, " next picture "},
    {ids::CmdScaleUp, " Scale Up"},           {ids::CmdScaleDown, " Scale Down"},
    {ids::CmdFitWindow, " Fit Window"},       {ids::CmdPlay, " play slide show "},
    {ids::CmdStop, " sotp slide show "},      {ids::CmdExit, " Exit Application "},
    {ids::CmdSlower, " Up SlideShow Time"},   {ids::CmdFaster, " Down SlideShow Time"},
    {ids::CmdSettings, " Setting"},           {ids::CmdOverview, " Overview"},
};

// Settings dialog 13000: 12 increments 26 pixels apart on the slider's scale.
// constexpr, so the template is complete before any start-up code runs.
constexpr SLDCDATA GammaScale{sizeof(SLDCDATA), 12, 26, 0, 0};

constexpr DLGTITEM SettingsItems[] = {
    {WC_FRAME, "QEL Setting",
     WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | WS_SYNCPAINT | FS_DLGBORDER, FCF_TITLEBAR, 140,
     115, 192, 96, ids::SettingsDialogId, nullptr, 0},
    // The first radio button is the group's tab stop, so the cycle can be chosen from the keyboard.
    {WC_BUTTON, "1 sec", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 15, 68, 40, 11,
     ids::CycleRadio1, nullptr, 0},
    {WC_BUTTON, "2 sec", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 55, 68, 40, 11, ids::CycleRadio2,
     nullptr, 0},
    {WC_BUTTON, "5 sec", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 95, 68, 40, 11, ids::CycleRadio3,
     nullptr, 0},
    {WC_BUTTON, "10 sec", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 135, 69, 40, 11, ids::CycleRadio4,
     nullptr, 0},
    {WC_STATIC, "SlideShow Cycle Time(sec)", WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 0, 10, 68, 172,
     24, ids::CycleGroupBox, nullptr, 0},
    {WC_SLIDER, "", WS_VISIBLE | WS_GROUP | WS_TABSTOP | SLS_HORIZONTAL | SLS_BOTTOM, 0, 10, 38,
     165, 30, ids::GammaSlider, &GammaScale, sizeof GammaScale},
    {WC_STATIC, "Ganmma Value", WS_VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER, 0, 10, 25, 172, 10,
     ids::GammaLabel, nullptr, 0},
    // Ok is the default button: Enter presses it.
    {WC_BUTTON, "~Ok", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 0, 12, 3,
     70, 14, DID_OK, nullptr, 0},
    {WC_BUTTON, "~Cancel", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 0, 112, 3, 70, 14,
     DID_CANCEL, nullptr, 0},
};

} // namespace

std::span<const StringResource> Strings() {
    return StringTable;
}
std::span<const DLGTITEM> SettingsDialog() {
    return SettingsItems;
}

bool RegisterProgramResources() {
    bool ok = true;
    for (const PixelMap& m : PixelMaps()) {
        // &= makes the call even when ok is already false, where && would skip it.
        ok &= PmAddBitmapResource(RT_BITMAP, m.Id, m.Width, m.Height, m.Rgb) != FALSE;
        if (m.Id == ids::IconId)
            ok &= PmAddBitmapResource(RT_POINTER, m.Id, m.Width, m.Height, m.Rgb) != FALSE;
    }
    // The stored form of an accelerator table: count, code page, entries.
    std::vector<BYTE> table(2 * sizeof(USHORT) + sizeof Accelerators);
    // With the eight entries above, the header is {8, 932}: two USHORTs, for which the block's
    // size leaves room before the entries.
    USHORT head[2] = {USHORT(std::size(Accelerators)), AcceleratorCodePage};
    std::memcpy(table.data(), head, sizeof head);
    // Copied byte for byte, so the in-memory layout of ACCEL is taken as the stored one.
    std::memcpy(table.data() + sizeof head, Accelerators, sizeof Accelerators);
    ok &= PmAddResource(RT_ACCELTABLE, ids::AccelTableId, table.data(), table.size()) != FALSE;
    for (const StringResource& s : StringTable)
        ok &= PmAddStringResource(s.Id, s.Text) != FALSE;
    ok &= PmAddDialogResource(ids::SettingsDialogId, SettingsItems,
                              ULONG(std::size(SettingsItems))) != FALSE;
    return ok;
}

} // namespace qel::res

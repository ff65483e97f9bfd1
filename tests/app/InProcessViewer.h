#pragma once
// The viewer in the test's own process, on a headless desktop: commands, ticks
// and scripts sent to it directly, so that they can meet a load that is still
// running on the loader thread.
#include "app/GraphScreen.h"
#include "app/SavedSettings.h"
#include "app/ShownPicture.h"
#include "app/SlideShow.h"
#include "app/Viewer.h"
#include "platform/host/headless/Headless.h"
#include "platform/pm/Host.h"
#include "tests/app/ViewerRun.h"

#include <gtest/gtest.h>
#include <iostream>

namespace qel::test {

class InProcessViewer : public ::testing::Test {
  protected:
    // Opens the viewer on words (options, then pictures) and runs until idle
    // unless told not to.
    void Open(const std::vector<std::string>& words, bool idle = true) {
        LongOptions options;
        options.Host.Backend = "headless";
        ASSERT_EQ(StartWindowSystem(options, std::cerr), 0);
        SetConfigFile(T.Path("qelcfg.xml"));
        std::vector<std::string> all = {"qel"};
        all.insert(all.end(), words.begin(), words.end());
        ASSERT_TRUE(OpenViewer(all));
        Opened = true;
        if (idle) Run("idle\n");
    }
    void TearDown() override {
        if (Opened) CloseViewer();
    }
    static void Run(const std::string& script) {
        std::string error;
        EXPECT_TRUE(headless::RunScript(script, &error)) << error;
    }
    static void Command(uint32_t id) {
        WinSendMsg(MainClient(), WM_COMMAND, MPFROMSHORT(USHORT(id)), nullptr);
    }
    // The slide show's tick, as the timer gives it.
    static void Tick() {
        WinSendMsg(MainClient(), WM_TIMER, MPFROMSHORT(USHORT(ids::SlideShowTimer)), nullptr);
    }
    // The pane's paint, at once.
    static void Paint() { WinUpdateWindow(TheViewer->PaneWindow); }
    // Title text after the blanks: "2/3 scale(...) Timer:1sec".
    static std::string Place() {
        const std::string title = pm::MainTitle();
        return title.substr(title.find("   ") + 3);
    }
    static std::string Name() {
        const std::string title = pm::MainTitle();
        return title.substr(4, title.find("   ") - 4);
    }
    std::string Big(const std::string& name) { return T.File(name, Bmp24(3000, 2000, Flat)); }

    TempTree T;
    bool Opened = false;
};

} // namespace qel::test

// Drops from the host: the drag-over answer deciding the drop, the names a drop
// delivers, the end of the conversation with the source, and colour drops.
#include "tests/ctl/CtlFixture.h"
#include "platform/os/PathInfo.h"
#include "platform/pm/DragHost.h"

#include <unistd.h>

namespace {

// The answer a target gives to DM_DRAGOVER, in window word 0.
MRESULT TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto& log = CtlTest::Log();
    switch (msg) {
    case DM_DRAGOVER:
        log.push_back("dragover");
        // The word already holds a packed reply, the DOR_ code with DO_MOVE beside it, so it goes
        // back unchanged and a test picks another answer by rewriting the word.
        return MRFROMLONG(WinQueryWindowULong(hwnd, 0));
    case DM_DROP: {
        auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
        // Access comes before any item is read; a refusal gets its own log entry, so it shows up
        // in the log comparison.
        if (!DrgAccessDraginfo(info)) {
            log.push_back("drop without access");
            return nullptr;
        }
        std::string line = "drop " + std::to_string(info->cditem);
        for (ULONG i = 0; i < info->cditem; ++i) {
            PDRAGITEM item = DrgQueryDragitemPtr(info, i);
            char folder[CCHMAXPATH], source[CCHMAXPATH];
            DrgQueryStrName(item->hstrContainerName, sizeof folder, folder);
            DrgQueryStrName(item->hstrSourceName, sizeof source, source);
            line += std::string(" [") + folder + "|" + source + "]";
            // Only the first item ends its conversation. WinSendMsg returns after the source has
            // handled the message, so the source's "end" entry precedes the "drop" line, which is
            // pushed after the loop.
            if (i == 0)
                WinSendMsg(info->hwndSource, DM_ENDCONVERSATION, MPFROMLONG(item->ulItemID),
                           MPFROMLONG(DMFL_TARGETSUCCESSFUL));
        }
        log.push_back(line);
        DrgFreeDraginfo(info);
        // Once freed, neither call may succeed. If one does, the extra entry breaks the exact log
        // comparisons.
        if (DrgAccessDraginfo(info) || DrgQueryDragitemPtr(info, 0))
            log.push_back("still accessible after DrgFreeDraginfo");
        return nullptr;
    }
    case WM_PRESPARAMCHANGED: {
        ULONG rgb = 0, id = 0;
        // QPF_NOINHERIT limits the query to this window's own parameters, so a colour set on an
        // owner can't pass for the dropped one. If nothing is found, rgb stays 0 and is logged as
        // 000000.
        WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, 0, &id, sizeof rgb, &rgb, QPF_NOINHERIT);
        char text[48];
        std::snprintf(text, sizeof text, "presparam %lu %06lX", (unsigned long)LONGFROMMP(mp1),
                      (unsigned long)rgb);
        log.push_back(text);
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT SourceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == DM_ENDCONVERSATION) {
        CtlTest::Log().push_back("end " + std::to_string(LONGFROMMP(mp1)) + " " +
                                 std::to_string(LONGFROMMP(mp2)));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class DragTest : public CtlTest {
  public:
    void SetUp() override {
        CtlTest::SetUp();
        // The 4 extra bytes are the window word at offset 0 that TargetProc reads on DM_DRAGOVER.
        WinRegisterClass(Hab, "Target", TargetProc, 0, 4);
        Main = Frame(FCF_BORDER, "Target", &Client, 100, 100, 200, 200);
        // Accepting is the default, so a test sets the word again only to refuse.
        WinSetWindowULong(Client, 0, LONGFROMMR(MRFROM2SHORT(DOR_DROP, DO_MOVE)));
    }
    HWND Main = 0, Client = 0;
};

} // namespace

TEST_F(DragTest, TheDragOverAnswerDecidesWhetherTheDropArrives) {
    struct Case {
        USHORT Answer;
        std::vector<std::string> Log;
    } cases[] = {
        {DOR_DROP, {"dragover", "drop 1 [/pics/|a.png]"}},
        {DOR_NODROP, {"dragover"}},
        {DOR_NEVERDROP, {"dragover"}},
        {DOR_NODROPOP, {"dragover"}},
    };
    for (const Case& c : cases) {
        Log().clear();
        // One window serves all the cases, so both the answer and the log are set afresh for each.
        WinSetWindowULong(Client, 0, LONGFROMMR(MRFROM2SHORT(c.Answer, DO_MOVE)));
        Run("move 200 200\ndrop /pics/a.png");
        EXPECT_EQ(Log(), c.Log) << c.Answer;
    }
    // The desktop takes no drop, and a disabled window is not asked: the drop
    // lands on no window, which stops the script.
    Log().clear();
    std::string error;
    EXPECT_FALSE(qel::headless::RunScript("move 20 20\ndrop /pics/a.png", &error));
    EXPECT_EQ(error, "line 2: the drop at 20,20 landed on no window");
    // The frame is disabled, not the client that would answer. The log is not cleared again, so
    // the last check covers both failed scripts.
    WinEnableWindow(Main, FALSE);
    EXPECT_FALSE(qel::headless::RunScript("move 200 200\ndrop /pics/a.png", &error));
    EXPECT_EQ(error, "line 2: the drop at 200,200 landed on no window");
    EXPECT_TRUE(Log().empty());
}

TEST_F(DragTest, DropDeliversContainerAndNameForFilesFoldersAndTheRoot) {
    char cwd[CCHMAXPATH];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    std::string here = cwd;
    // The split keeps the slash with the container: a working directory of /home/x gives "/home/"
    // and "x".
    size_t slash = here.rfind('/');
    struct Case {
        std::string Script, Log;
    } cases[] = {
        {"drop /pics/b.png", "drop 1 [/pics/|b.png]"},
        {"drop /pics/holiday", "drop 1 [/pics/|holiday]"},
        {"drop /pics/holiday/", "drop 1 [/pics/|holiday]"},
        {"drop /", "drop 1 [/|]"},
        {"drop /a.jpg \"/my pics/b c.png\" /pics", "drop 3 [/|a.jpg] [/my pics/|b c.png] [/|pics]"},
        {"drop .", "drop 1 [" + here.substr(0, slash + 1) + "|" + here.substr(slash + 1) + "]"},
    };
    for (const Case& c : cases) {
        Log().clear();
        Run("move 200 200\n" + c.Script);
        // Entry 0 is "dragover" and entry 1 the drop; the assertion guards the index on the next
        // line.
        ASSERT_EQ(Log().size(), 2u) << c.Script;
        EXPECT_EQ(Log()[1], c.Log) << c.Script;
    }
}

TEST_F(DragTest, TheTargetEndsTheConversationWithTheSource) {
    WinRegisterClass(Hab, "Source", SourceProc, 0, 0);
    // An object window is never shown; here it exists only to receive the target's message.
    HWND source =
        WinCreateWindow(HWND_OBJECT, "Source", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 9, nullptr, nullptr);
    ASSERT_TRUE(pm::HostDropFiles(200, 200, {"/pics/a.png", "/pics/b.png"}, source));
    // The log is compared only after the script has run, as the host call itself just queues the
    // drop.
    Run("idle");
    // In "end 1 1" the first number is the item's ulItemID and the second is
    // DMFL_TARGETSUCCESSFUL.
    EXPECT_EQ(Log(), (std::vector<std::string>{"dragover", "end 1 1",
                                               "drop 2 [/pics/|a.png] [/pics/|b.png]"}));
    // What no host could hand over is refused before anything is queued.
    EXPECT_FALSE(pm::HostDropFiles(200, 200, {}, source));
    EXPECT_FALSE(pm::HostDropFiles(200, 200, {std::string(5000, 'a')}, source));
    EXPECT_FALSE(pm::HostDropFiles(200, 200, std::vector<std::string>(5000, "/a"), source));
}

TEST_F(DragTest, DroppedColourBecomesTheBackgroundPresentationParameter) {
    Run("move 200 200\ndropcolor #4080C0");
    // The 3 is PP_BACKGROUNDCOLOR, passed in mp1. There is no "dragover" entry: a colour drop does
    // not ask the target first.
    EXPECT_EQ(Log(), std::vector<std::string>{"presparam 3 4080C0"});
}

TEST_F(DragTest, StringHandlesCopyNoMoreThanTheBufferHolds) {
    HSTR h = DrgAddStrHandle("/pictures/");
    char buf[5];
    // Five bytes hold four characters and the terminator, and the result counts the characters
    // copied. DrgQueryStrNameLen still reports all 10.
    EXPECT_EQ(DrgQueryStrName(h, sizeof buf, buf), 4u);
    EXPECT_STREQ(buf, "/pic");
    EXPECT_EQ(DrgQueryStrNameLen(h), 10u);
    EXPECT_TRUE(DrgDeleteStrHandle(h));
    // A deleted handle yields 0 and also empties the buffer, so the earlier "/pic" does not
    // linger.
    EXPECT_EQ(DrgQueryStrName(h, sizeof buf, buf), 0u);
    EXPECT_STREQ(buf, "");
}

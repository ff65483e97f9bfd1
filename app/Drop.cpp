// A drop on the pane: the dropped file, folder or "/" replaces the list.
#include "app/GraphScreen.h"
#include "app/MainWindow.h"
#include "app/ShownPicture.h"
#include "app/SlideShow.h"
#include "platform/os/Names.h"

#include <string>

namespace qel {

namespace {

// A string handle's whole text, however long.
std::string StrName(HSTR hstr) {
    std::string text(DrgQueryStrNameLen(hstr) + 1, '\0');
    text.resize(DrgQueryStrName(hstr, ULONG(text.size()), text.data()));
    return text;
}

// The full name of the first dragged item; "" when there is none.
std::string DroppedName(PDRAGINFO info) {
    if (!DrgAccessDraginfo(info)) return {};
    const PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
    std::string full;
    if (item) {
        std::string folder = StrName(item->hstrContainerName);
        // The folder as a full name. One with ".." is left to the list, which
        // resolves it as the system does (through links), not by its text.
        if (!folder.empty() && folder.find("..") == std::string::npos)
            folder = os::FullName(folder);
        if (folder.empty() || folder.back() != '/') folder += '/';
        full = folder + StrName(item->hstrSourceName);
        WinSendMsg(info->hwndSource, DM_ENDCONVERSATION, MPFROMLONG(item->ulItemID),
                   MPFROMLONG(DMFL_TARGETSUCCESSFUL));
    }
    DrgFreeDraginfo(info);
    return full;
}

} // namespace

void DropOnPane(MPARAM dragInfo) {
    GraphScreenClass& v = *TheViewer;
    // No loader result may arrive once the list is replaced.
    HaltSlideShow();
    DropDecodedAhead();
    if (!v.IsListEmpty()) v.ClearNames();
    const std::string name = DroppedName(static_cast<PDRAGINFO>(PVOIDFROMMP(dragInfo)));
    if (!name.empty()) v.AddArgument(name);
    if (v.IsListEmpty()) {
        v.Invalidate();
        return;
    }
    // The new list starts centred.
    v.ScrollX = 0;
    v.ScrollY = 0;
    v.SelectFirst();
    ShowCurrentPicture({.Towards = Heading::Forward});
    v.UpdateScrollBars();
}

} // namespace qel

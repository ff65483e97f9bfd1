// What pm-demo takes from a drop: the full name of the first dragged item.
#include "demo/Extras.h"
#include "platform/os/PathInfo.h"

namespace demo {

bool DroppedPath(MPARAM dragInfo, std::string& path) {
    auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(dragInfo));
    if (!DrgAccessDraginfo(info)) return false;
    PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
    if (!item) {
        DrgFreeDraginfo(info);
        return false;
    }
    char folder[CCHMAXPATH], name[CCHMAXPATH];
    DrgQueryStrName(item->hstrContainerName, sizeof folder, folder);
    DrgQueryStrName(item->hstrSourceName, sizeof name, name);
    DosQueryPathInfo(folder, FIL_QUERYFULLNAME, folder,
                     sizeof folder); // stays as it was on failure
    path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    WinSendMsg(info->hwndSource, DM_ENDCONVERSATION, MPFROMLONG(item->ulItemID),
               MPFROMLONG(DMFL_TARGETSUCCESSFUL));
    DrgFreeDraginfo(info);
    return true;
}

} // namespace demo

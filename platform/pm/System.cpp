// The one owner of the window system's state.
#include "platform/pm/System.h"

#include <utility>

namespace pm {

System& Sys() {
    static System s;
    return s;
}

void ResetSystem() {
    System& s = Sys();
    {
        std::lock_guard<std::mutex> lock(s.Posts.Lock);
        s.Posts.Posted.clear();
        s.Posts.Live.clear();
    }
    // The new session is in place before the old one is freed.
    std::exchange(s.Current, Session{});
    s.Fonts.Clear();
}

} // namespace pm

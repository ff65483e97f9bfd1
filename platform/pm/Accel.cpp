// Accelerator tables: keys that become WM_COMMAND.
#include "platform/pm/System.h"

#include <cctype>
#include <cstring>

namespace pm {

namespace {

AccelTables& A() {
    return State().Accels;
}

} // namespace

} // namespace pm

using namespace pm;

HACCEL WinCreateAccelTable(HAB, const ACCELTABLE* t) {
    if (!t || t->cAccel == 0) return 0;
    HACCEL h = A().Next++;
    // The entries are copied, so the table keeps no pointer to the caller's memory.
    A().Live[h] = std::vector<ACCEL>(t->aaccel, t->aaccel + t->cAccel);
    return h;
}

HACCEL WinLoadAccelTable(HAB, HMODULE, ULONG idAccelTable) {
    size_t bytes = 0;
    const BYTE* p = PmFindResource(RT_ACCELTABLE, idAccelTable, &bytes);
    if (!p || bytes < 4) return 0;
    USHORT count;
    std::memcpy(&count, p, 2);
    // The entries start at byte 4, behind the count and two skipped bytes; a count claiming more
    // than the resource holds is refused before the copy.
    if (count == 0 || bytes < 4 + size_t(count) * sizeof(ACCEL)) return 0;
    std::vector<ACCEL> v(count);
    std::memcpy(v.data(), p + 4, size_t(count) * sizeof(ACCEL));
    HACCEL h = A().Next++;
    A().Live[h] = std::move(v);
    return h;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
    Window* w = Win(hwndFrame);
    // A zero handle is accepted and takes the window's table away; any other must be live.
    if (!w || (haccel && !A().Live.count(haccel))) return FALSE;
    w->Accel = haccel;
    return TRUE;
}

// Rewrites q in place as the command of the first matching entry, so table order decides between
// duplicates; without a match q stays as it was.
BOOL WinTranslateAccel(HAB, HWND hwnd, HACCEL haccel, PQMSG q) {
    auto it = A().Live.find(haccel);
    if (!q || q->msg != WM_CHAR || it == A().Live.end()) return FALSE;
    USHORT fs = SHORT1FROMMP(q->mp1);
    if (fs & KC_KEYUP) return FALSE;
    USHORT ch = SHORT1FROMMP(q->mp2), vk = SHORT2FROMMP(q->mp2);
    bool ctrl = fs & KC_CTRL, alt = fs & KC_ALT, shift = fs & KC_SHIFT;
    for (const ACCEL& a : it->second) {
        // Ctrl and Alt must match exactly: Ctrl+Alt+X does not trigger an entry for Ctrl+X.
        if (bool(a.fs & AF_CONTROL) != ctrl || bool(a.fs & AF_ALT) != alt) continue;
        bool hit = false;
        // A virtual key also needs the exact Shift state. A character ignores case and needs Shift
        // only if the entry asks for it, so "o" and "O" both match an entry for "O" without
        // AF_SHIFT.
        if (a.fs & AF_VIRTUALKEY)
            hit = (fs & KC_VIRTUALKEY) && vk == a.key && bool(a.fs & AF_SHIFT) == shift;
        else if (a.fs & AF_CHAR)
            hit = (fs & KC_CHAR) && ch < 256 && a.key < 256 &&
                  std::tolower(ch) == std::tolower(a.key) && (!(a.fs & AF_SHIFT) || shift);
        if (!hit) continue;
        q->hwnd = hwnd;
        q->msg = (a.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
        q->mp1 = MPFROMSHORT(a.cmd);
        q->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
        return TRUE;
    }
    return FALSE;
}

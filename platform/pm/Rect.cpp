// Rectangle arithmetic.
#include "platform/pm/PmInternal.h"

#include <algorithm>

using namespace pm;

// Compares, combines and moves rectangles whose left and bottom edges belong to them while the
// right and top edges do not. A rectangle without width or height counts as empty. A null pointer
// gives FALSE, except in the test for emptiness, where null counts as empty.
BOOL WinEqualRect(HAB, const RECTL* a, const RECTL* b) {
    if (!a || !b) return FALSE;
    return a->xLeft == b->xLeft && a->yBottom == b->yBottom && a->xRight == b->xRight &&
           a->yTop == b->yTop;
}

BOOL WinIsRectEmpty(HAB, const RECTL* r) {
    return !r || r->xLeft >= r->xRight || r->yBottom >= r->yTop;
}

BOOL WinIntersectRect(HAB, PRECTL dst, const RECTL* a, const RECTL* b) {
    if (!dst || !a || !b) return FALSE;
    *dst = Intersect(*a, *b);
    return WinIsRectEmpty(0, dst) ? FALSE : TRUE;
}

BOOL WinUnionRect(HAB, PRECTL dst, const RECTL* a, const RECTL* b) {
    if (!dst || !a || !b) return FALSE;
    // An empty operand adds nothing, whatever its coordinates: {0,0,0,0} with {5,5,9,9} gives
    // {5,5,9,9} and not a rectangle stretched to 0.
    if (WinIsRectEmpty(0, a)) {
        *dst = *b;
        return !WinIsRectEmpty(0, b);
    }
    if (WinIsRectEmpty(0, b)) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECTL{std::min(a->xLeft, b->xLeft), std::min(a->yBottom, b->yBottom),
                 std::max(a->xRight, b->xRight), std::max(a->yTop, b->yTop)};
    return TRUE;
}

BOOL WinPtInRect(HAB, const RECTL* r, const POINTL* p) {
    return r && p && p->x >= r->xLeft && p->x < r->xRight && p->y >= r->yBottom && p->y < r->yTop;
}

BOOL WinOffsetRect(HAB, PRECTL r, LONG cx, LONG cy) {
    if (!r) return FALSE;
    r->xLeft += cx;
    r->xRight += cx;
    r->yBottom += cy;
    r->yTop += cy;
    return TRUE;
}

BOOL WinInflateRect(HAB, PRECTL r, LONG cx, LONG cy) {
    if (!r) return FALSE;
    r->xLeft -= cx;
    r->xRight += cx;
    r->yBottom -= cy;
    r->yTop += cy;
    return TRUE;
}

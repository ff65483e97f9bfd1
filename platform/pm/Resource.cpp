// The program's resources by id: bitmaps and icons kept as 24-bit device-
// independent bitmaps, strings, and dialog templates in a stored form that is
// checked when it is read back.
#include "platform/pm/CtlInternal.h"

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

// Keeps each resource as a byte vector in one map keyed by type and id, with typed calls that
// encode into it and decode from it. A dialog template becomes a header, a table of fixed-size
// items and a tail of strings and control data, reached by offsets from the start of the bytes.
// The loader checks those offsets against the stored size before reading. Lookups return pointers
// into the map itself, so they last only until that entry is replaced.
constexpr uint32_t TemplateMagic = 0x54474C44; // "DLGT"
constexpr uint32_t MaxTemplateItems = 1024;
// At this limit a row takes 12288 bytes and the whole bitmap 48 MiB, so the size sums stay small.
constexpr LONG MaxBitmapSide = 4096;

// Both stored structs are moved with memcpy, so the bytes need no alignment, but writer and reader
// must agree on this layout.
struct StoredHeader {
    uint32_t Magic;
    uint32_t Count;
};

struct StoredItem {
    uint32_t Atom;
    uint32_t ClassOffset; // 0 when Atom names the class
    uint32_t TextOffset;
    uint32_t Style, CreateFlags;
    int16_t X, Y, Cx, Cy;
    uint16_t Id;
    uint16_t CtlBytes;
    uint32_t CtlOffset;
};

bool IsAtom(PCSZ name) {
    // A built-in class travels as a number in the pointer, so the value has to be tested before
    // anything reads it as a string.
    uintptr_t v = reinterpret_cast<uintptr_t>(name);
    return v >= 0xFFFF0000u && v <= 0xFFFFFFFFu;
}

// A zero-terminated string that lies wholly inside the stored bytes.
bool ReadString(const BYTE* data, size_t size, uint32_t offset, std::string& out) {
    if (offset >= size) return false;
    const void* end = std::memchr(data + offset, 0, size - offset);
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(data + offset),
               static_cast<const BYTE*>(end) - (data + offset));
    return true;
}

bool SameResource(ULONG type, ULONG id, const std::vector<BYTE>& bytes) {
    size_t size = 0;
    const BYTE* old = PmFindResource(type, id, &size);
    // Sizes are compared first, so memcmp cannot run past the shorter block.
    return old && size == bytes.size() && std::memcmp(old, bytes.data(), size) == 0;
}

// Registers bytes unless the same bytes are already there: bitmaps made from a
// resource refer to its bits, so identical data is never replaced under them.
BOOL Store(ULONG type, ULONG id, const std::vector<BYTE>& bytes) {
    if (SameResource(type, id, bytes)) return TRUE;
    return PmAddResource(type, id, bytes.data(), bytes.size());
}

} // namespace

bool LoadDialogTemplate(ULONG id, std::vector<DialogItem>& items) {
    // After a failure the list may hold the items read before the bad one, so callers must go by
    // the return value.
    items.clear();
    size_t size = 0;
    const BYTE* data = PmFindResource(RT_DIALOG, id, &size);
    StoredHeader h;
    if (!data || size < sizeof h) return false;
    std::memcpy(&h, data, sizeof h);
    // Count is bounded before it is multiplied, and the whole table must fit, which keeps the item
    // copies in the loop inside the data.
    if (h.Magic != TemplateMagic || h.Count == 0 || h.Count > MaxTemplateItems ||
        size < sizeof h + size_t(h.Count) * sizeof(StoredItem))
        return false;
    for (uint32_t i = 0; i < h.Count; ++i) {
        StoredItem s;
        std::memcpy(&s, data + sizeof h + size_t(i) * sizeof s, sizeof s);
        DialogItem item;
        item.Atom = s.Atom;
        if (!s.Atom && !ReadString(data, size, s.ClassOffset, item.ClassName)) return false;
        if (!ReadString(data, size, s.TextOffset, item.Text)) return false;
        if (s.CtlBytes) {
            // Subtracting avoids a 32-bit sum that could wrap: offset 0xFFFFFFF0 plus 0x20 would
            // come out as 0x10 and pass. The first test keeps the subtraction from going below
            // zero.
            if (s.CtlOffset > size || s.CtlBytes > size - s.CtlOffset) return false;
            item.CtlData.assign(data + s.CtlOffset, data + s.CtlOffset + s.CtlBytes);
        }
        item.Style = s.Style;
        item.CreateFlags = s.CreateFlags;
        item.X = s.X;
        item.Y = s.Y;
        item.Cx = s.Cx;
        item.Cy = s.Cy;
        item.Id = s.Id;
        items.push_back(std::move(item));
    }
    return true;
}

} // namespace pm

using namespace pm;

BOOL PmAddDialogResource(ULONG id, const DLGTITEM* items, ULONG count) {
    if (!items || count == 0 || count > MaxTemplateItems) return FALSE;
    // The header and table are sized up front, so appended data lands behind them and no real
    // offset is 0, the value ClassOffset has when an atom is used.
    std::vector<BYTE> out(sizeof(StoredHeader) + size_t(count) * sizeof(StoredItem));
    // Returns an offset instead of a pointer, because growing the vector can move its bytes.
    auto append = [&out](const void* p, size_t n) {
        uint32_t at = uint32_t(out.size());
        auto* b = static_cast<const BYTE*>(p);
        out.insert(out.end(), b, b + n);
        return at;
    };
    auto appendString = [&](PCSZ s) {
        // Null text is stored as an empty string, so TextOffset still leads to a terminator when
        // read back.
        uint32_t at = append(s ? s : "", s ? std::strlen(s) : 0);
        out.push_back(0);
        return at;
    };
    StoredHeader h{TemplateMagic, count};
    std::memcpy(out.data(), &h, sizeof h);
    for (ULONG i = 0; i < count; ++i) {
        const DLGTITEM& d = items[i];
        // Nothing is registered until the loop is done, so a bad item leaves any earlier template
        // in place.
        if ((d.cbCtlData && !d.pCtlData) || !d.pszClass) return FALSE;
        StoredItem s{};
        if (IsAtom(d.pszClass))
            s.Atom = uint32_t(reinterpret_cast<uintptr_t>(d.pszClass));
        else
            s.ClassOffset = appendString(d.pszClass);
        s.TextOffset = appendString(d.pszText);
        s.Style = d.flStyle;
        s.CreateFlags = d.flCreateFlags;
        s.X = d.x;
        s.Y = d.y;
        s.Cx = d.cx;
        s.Cy = d.cy;
        s.Id = d.id;
        s.CtlBytes = d.cbCtlData;
        s.CtlOffset = d.cbCtlData ? append(d.pCtlData, d.cbCtlData) : 0;
        // Written last, once the appends have supplied the offsets; out.data() is fetched anew as
        // they may have moved the buffer.
        std::memcpy(out.data() + sizeof h + size_t(i) * sizeof s, &s, sizeof s);
    }
    return Store(RT_DIALOG, id, out);
}

BOOL PmAddBitmapResource(ULONG type, ULONG id, LONG cx, LONG cy, const BYTE* rgb) {
    if ((type != RT_BITMAP && type != RT_POINTER) || !rgb || cx <= 0 || cy <= 0 ||
        cx > MaxBitmapSide || cy > MaxBitmapSide)
        return FALSE;
    BITMAPINFOHEADER2 h{};
    h.cbFix = sizeof h;
    h.cx = ULONG(cx);
    h.cy = ULONG(cy);
    h.cPlanes = 1;
    h.cBitCount = 24;
    // Rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16, the spare
    // one staying zero.
    size_t row = (size_t(cx) * 3 + 3) & ~size_t(3);
    std::vector<BYTE> out(sizeof h + row * size_t(cy), 0);
    std::memcpy(out.data(), &h, sizeof h);
    // Bottom row first, blue-green-red.
    for (LONG y = 0; y < cy; ++y) {
        const BYTE* src = rgb + size_t(cy - 1 - y) * size_t(cx) * 3;
        BYTE* dst = out.data() + sizeof h + size_t(y) * row;
        for (LONG x = 0; x < cx; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return Store(type, id, out);
}

HBITMAP PmLoadBitmapResource(ULONG type, ULONG id) {
    size_t size = 0;
    const BYTE* p = PmFindResource(type, id, &size);
    if (!p || size < sizeof(BITMAPINFOHEADER2)) return 0;
    return GpiCreateBitmapChecked(0, p, sizeof(BITMAPINFOHEADER2), p + sizeof(BITMAPINFOHEADER2),
                                  size - sizeof(BITMAPINFOHEADER2));
}

HBITMAP GpiLoadBitmap(HPS, HMODULE, ULONG id, LONG cx, LONG cy) {
    HBITMAP h = PmLoadBitmapResource(RT_BITMAP, id);
    LONG w = 0, hgt = 0;
    // Passing 0 for both sizes accepts the bitmap as it is; giving either one requires both to
    // match, so 32 by 0 fails.
    if (h && (cx || cy) && (!GpiQueryBitmapSize(h, &w, &hgt) || w != cx || hgt != cy)) {
        GpiDeleteBitmap(h); // resources are drawn at their own size only
        return 0;
    }
    return h;
}

BOOL PmAddStringResource(ULONG id, PCSZ text) {
    if (!text) return FALSE;
    std::vector<BYTE> bytes(text, text + std::strlen(text) + 1);
    return Store(RT_STRING, id, bytes);
}

LONG WinLoadString(HAB, HMODULE, ULONG id, LONG cchMax, PSZ pchBuffer) {
    if (cchMax <= 0 || !pchBuffer) return 0;
    size_t size = 0;
    const BYTE* p = PmFindResource(RT_STRING, id, &size);
    if (!p || size == 0) {
        pchBuffer[0] = 0;
        return 0;
    }
    // The search stops at the stored size, as raw bytes added through PmAddResource may have no
    // terminator. cchMax includes the terminator: with 5, "Bitmap" is returned as "Bitm" and the
    // result is 4.
    size_t n = std::min(strnlen(reinterpret_cast<const char*>(p), size), size_t(cchMax - 1));
    std::memcpy(pchBuffer, p, n);
    pchBuffer[n] = 0;
    return LONG(n);
}

// ---- the program's resources ----

static std::map<std::pair<ULONG, ULONG>, std::vector<BYTE>>& Resources() {
    // Built on first use, so resources can be added even while other files' static objects are
    // being initialised.
    static std::map<std::pair<ULONG, ULONG>, std::vector<BYTE>> r;
    return r;
}

BOOL PmAddResource(ULONG type, ULONG id, const void* data, size_t bytes) {
    if (!data && bytes) return FALSE;
    auto* p = static_cast<const BYTE*>(data);
    // Replacing an entry frees its old bytes, and pointers handed out for them go stale; Store
    // avoids this when the content is unchanged.
    Resources()[{type, id}] = std::vector<BYTE>(p, p + bytes);
    return TRUE;
}

const BYTE* PmFindResource(ULONG type, ULONG id, size_t* bytes) {
    auto& r = Resources();
    auto it = r.find({type, id});
    if (it == r.end()) return nullptr;
    // The size is left untouched when nothing is found, which is why callers here start it at 0.
    if (bytes) *bytes = it->second.size();
    return it->second.data();
}

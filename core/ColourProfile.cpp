// Colour management with lcms2: profiles checked, transforms made once per
// pair of profiles and kept, pixels converted in place on several threads.
#include "core/ColourProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace qel {

void PictureColour::TakeIcc(const uint8_t* data, size_t n) {
    if (n == 0) return;
    if (n > MostProfileBytes) {
        Dropped = "colour profile of " + std::to_string(n) + " bytes is too large";
        return;
    }
    Icc.assign(data, data + n);
}

void IccSegments::Add(const uint8_t* payload, size_t n) {
    static constexpr uint8_t Tag[] = "ICC_PROFILE"; // with its 0 byte
    if (n < sizeof Tag || std::memcmp(payload, Tag, sizeof Tag) != 0) return;
    if (n < sizeof Tag + 2) {
        Broken = "colour profile part without its numbers";
        return;
    }
    const uint8_t sequence = payload[sizeof Tag], count = payload[sizeof Tag + 1];
    const size_t size = n - sizeof Tag - 2;
    if (Bytes + size > MostProfileBytes) {
        Broken = "colour profile is too large";
        return;
    }
    Bytes += size;
    const uint8_t* data = payload + sizeof Tag + 2;
    Parts.push_back({sequence, count, std::vector<uint8_t>(data, data + size)});
}

void IccSegments::JoinInto(PictureColour& into) const {
    if (Empty()) return;
    if (!Broken.empty()) {
        into.Dropped = Broken;
        return;
    }
    const uint8_t count = Parts.front().Count;
    std::vector<const Part*> inOrder(count + 1u, nullptr);
    for (const Part& p : Parts) {
        if (p.Count != count || p.Sequence == 0 || p.Sequence > count) {
            into.Dropped = "colour profile parts are misnumbered";
            return;
        }
        if (inOrder[p.Sequence]) {
            into.Dropped = "colour profile part " + std::to_string(p.Sequence) + " comes twice";
            return;
        }
        inOrder[p.Sequence] = &p;
    }
    std::vector<uint8_t> joined;
    joined.reserve(Bytes);
    for (int i = 1; i <= count; ++i) {
        if (!inOrder[size_t(i)]) {
            into.Dropped = "colour profile part " + std::to_string(i) + " of " +
                           std::to_string(count) + " is missing";
            return;
        }
        joined.insert(joined.end(), inOrder[size_t(i)]->Data.begin(),
                      inOrder[size_t(i)]->Data.end());
    }
    into.Icc = std::move(joined);
}

namespace {

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// lcms2 reports damaged profiles through a handler; the caller says why instead.
void QuietErrors(cmsContext, cmsUInt32Number, const char*) {}

Profile OpenIcc(const std::vector<uint8_t>& icc) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { cmsSetLogErrorHandler(QuietErrors); });
    if (icc.empty()) return Profile(cmsCreate_sRGBProfile());
    return Profile(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())));
}

// An sRGB-like curve: Y = (aX + b)^g from d on, cX below.
cmsToneCurve* PieceCurve(double g, double a, double b, double c, double d) {
    const double p[5] = {g, a, b, c, d};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

// The H.273 numbers as a profile; null when they say no more than sRGB.
Profile CodedProfile(uint16_t primaries, uint16_t transfer) {
    struct Primaries {
        uint16_t Code;
        double Rx, Ry, Gx, Gy, Bx, By, Wx, Wy;
    };
    static constexpr Primaries Table[] = {
        {4, 0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.310, 0.316},          // BT.470 M
        {5, 0.64, 0.33, 0.29, 0.60, 0.15, 0.06, 0.3127, 0.3290},        // BT.470 BG
        {6, 0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.3127, 0.3290},  // BT.601
        {7, 0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.3127, 0.3290},  // SMPTE 240
        {8, 0.681, 0.319, 0.243, 0.692, 0.145, 0.049, 0.310, 0.316},    // film (C)
        {9, 0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290},  // BT.2020
        {11, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351},   // DCI-P3
        {12, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290}, // Display P3
        {22, 0.630, 0.340, 0.295, 0.605, 0.155, 0.077, 0.3127, 0.3290}, // EBU 3213
    };
    const Primaries* found = nullptr;
    for (const Primaries& p : Table)
        if (p.Code == primaries) found = &p;
    // The curves that differ from sRGB's as a display shows them; BT.709's
    // camera curve, unknown ones and HDR (tone-mapped on decode) stay sRGB.
    double gamma = 0;
    switch (transfer) {
    case 4:
        gamma = 2.2;
        break;
    case 5:
        gamma = 2.8;
        break;
    case 8:
        gamma = 1.0;
        break;
    default:
        break;
    }
    if (!found && gamma == 0) return nullptr;
    static constexpr Primaries Bt709 = {1, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
    const Primaries& p = found ? *found : Bt709;
    const cmsCIExyY white = {p.Wx, p.Wy, 1.0};
    const cmsCIExyYTRIPLE rgb = {{p.Rx, p.Ry, 1.0}, {p.Gx, p.Gy, 1.0}, {p.Bx, p.By, 1.0}};
    cmsToneCurve* curve = gamma != 0
                              ? cmsBuildGamma(nullptr, gamma)
                              : PieceCurve(2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045);
    if (!curve) return nullptr;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile made(cmsCreateRGBProfile(&white, &rgb, curves));
    cmsFreeToneCurve(curve);
    return made;
}

bool UsableSpace(void* profile, bool forOutput) {
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
    if (space != cmsSigRgbData && (forOutput || space != cmsSigGrayData)) return false;
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
    if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass)
        return false;
    const cmsUInt32Number direction = forOutput ? LCMS_USED_AS_OUTPUT : LCMS_USED_AS_INPUT;
    return cmsIsIntentSupported(profile, INTENT_PERCEPTUAL, direction) ||
           cmsIsIntentSupported(profile, INTENT_RELATIVE_COLORIMETRIC, direction);
}

// Between two matrix-shaper profiles (most cameras' and displays'), the
// conversion lcms2's whole pipeline makes: each sample through its curve to
// linear light, one matrix from the picture's primaries to the display's, the
// display's curve inverted. Perceptual and black-point compensation change
// nothing between such profiles (their black is 0). About three times as
// fast as lcms2's own 8-bit path, and nearer the exact result near black.
struct MatrixShaper {
    // The display's curve is tabled by the top bits of linear light as a
    // float (its exponent and 10 bits of mantissa): steps of 1/1024 of the
    // value everywhere, fine near black, where a power curve is steepest.
    static constexpr int MantissaBits = 10, Drop = 23 - MantissaBits;
    static constexpr uint32_t First = (127 - 24) << MantissaBits; // 2^-24: black
    static constexpr uint32_t Last = 127 << MantissaBits;         // 1.0
    float Linear[3][256];                                         // red, green, blue
    float Matrix[3][3];                                           // output row by input column
    uint8_t Encode[3][Last - First + 1];
};

// One pair's transform; null Handle when it changes no colour by more than 1.
struct Transform {
    cmsHTRANSFORM Handle = nullptr;
    bool Grey = false; // a grey profile's input
    std::unique_ptr<MatrixShaper> Fast;
    // A grey profile: each of the 256 levels as blue, green, red, from
    // lcms2's whole pipeline (its 8-bit shortcut is off by 2 near black).
    std::unique_ptr<uint8_t[]> GreyLevels;
    ~Transform() {
        if (Handle) cmsDeleteTransform(Handle);
    }
};

bool Invert(const double m[3][3], double out[3][3]) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-12) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

// RGB to PCS XYZ: the colorants as columns; false when a tag is missing.
bool Colorants(void* p, double m[3][3]) {
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                     cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
        if (!xyz) return false;
        m[0][c] = xyz->X, m[1][c] = xyz->Y, m[2][c] = xyz->Z;
    }
    return true;
}

std::unique_ptr<MatrixShaper> MakeMatrixShaper(void* source, void* target) {
    if (cmsGetColorSpace(source) != cmsSigRgbData || cmsGetColorSpace(target) != cmsSigRgbData ||
        !cmsIsMatrixShaper(source) || !cmsIsMatrixShaper(target) ||
        // lcms2 takes a perceptual table where a profile has one.
        cmsIsCLUT(source, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT) ||
        cmsIsCLUT(target, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT))
        return nullptr;
    double from[3][3], to[3][3], back[3][3];
    if (!Colorants(source, from) || !Colorants(target, to) || !Invert(to, back)) return nullptr;
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    auto m = std::make_unique<MatrixShaper>();
    for (int c = 0; c < 3; ++c) {
        const auto* in = static_cast<const cmsToneCurve*>(cmsReadTag(source, curves[c]));
        const auto* out = static_cast<const cmsToneCurve*>(cmsReadTag(target, curves[c]));
        if (!in || !out) return nullptr;
        cmsToneCurve* inverse = cmsReverseToneCurveEx(4096, out);
        if (!inverse) return nullptr;
        for (int v = 0; v < 256; ++v)
            m->Linear[c][v] = std::clamp(cmsEvalToneCurveFloat(in, float(v / 255.0)), 0.0f, 1.0f);
        for (uint32_t i = MatrixShaper::First; i <= MatrixShaper::Last; ++i) {
            // The middle of the values that share these bits.
            const uint32_t bits = i << MatrixShaper::Drop | 1u << (MatrixShaper::Drop - 1);
            float x;
            std::memcpy(&x, &bits, 4);
            const float y = cmsEvalToneCurveFloat(inverse, i == MatrixShaper::First ? 0.0f : x);
            m->Encode[c][i - MatrixShaper::First] =
                uint8_t(std::lround(std::clamp(y, 0.0f, 1.0f) * 255));
        }
        cmsFreeToneCurve(inverse);
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += back[r][k] * from[k][c];
            m->Matrix[r][c] = float(v);
        }
    return m;
}

// Blue, green, red in place. A pixel's three sums are one vector: the
// matrix's columns times its red, green and blue; the tables are taken into
// locals, as a store through p could alias them and have them read again.
[[gnu::always_inline]] inline void ConvertPixels(const MatrixShaper& m, uint8_t* p, int32_t width) {
    using Floats = float __attribute__((vector_size(16)));
    using Ints = int32_t __attribute__((vector_size(16)));
    const Floats red = {m.Matrix[0][0], m.Matrix[1][0], m.Matrix[2][0], 0};
    const Floats green = {m.Matrix[0][1], m.Matrix[1][1], m.Matrix[2][1], 0};
    const Floats blue = {m.Matrix[0][2], m.Matrix[1][2], m.Matrix[2][2], 0};
    const float *lr = m.Linear[0], *lg = m.Linear[1], *lb = m.Linear[2];
    const uint8_t *er = m.Encode[0], *eg = m.Encode[1], *eb = m.Encode[2];
    const Ints first = Ints{} + int32_t(MatrixShaper::First),
               last = Ints{} + int32_t(MatrixShaper::Last);
    for (int32_t x = 0; x < width; ++x, p += 3) {
        const Floats v = red * lr[p[2]] + green * lg[p[1]] + blue * lb[p[0]];
        // The float's top bits; below black (a negative float) and above
        // white go to the ends without a branch.
        Ints bits = (Ints)v >> MatrixShaper::Drop;
        bits = bits < first ? first : bits;
        bits = bits > last ? last : bits;
        bits -= first;
        p[0] = eb[bits[2]];
        p[1] = eg[bits[1]];
        p[2] = er[bits[0]];
    }
}

// With SSE4.1 the ends are one instruction each; the build targets plain
// x86-64. Chosen at run time, not by an ifunc, which the sanitizers' runtimes
// are not ready for when it is resolved.
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("sse4.1")]] void ConvertPixelsSse41(const MatrixShaper& m, uint8_t* p,
                                                  int32_t width) {
    ConvertPixels(m, p, width);
}
#endif

void ConvertFast(const MatrixShaper& m, uint8_t* p, int32_t width) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool sse41 = __builtin_cpu_supports("sse4.1");
    if (sse41) return ConvertPixelsSse41(m, p, width);
#endif
    ConvertPixels(m, p, width);
}

std::unique_ptr<uint8_t[]> GreyLevelsOf(void* source, void* target) {
    cmsHTRANSFORM t = cmsCreateTransform(source, TYPE_GRAY_8, target, TYPE_BGR_8, INTENT_PERCEPTUAL,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
    if (!t) return nullptr;
    uint8_t levels[256];
    for (int i = 0; i < 256; ++i)
        levels[i] = uint8_t(i);
    auto out = std::make_unique<uint8_t[]>(256 * 3);
    cmsDoTransform(t, levels, out.get(), 256);
    cmsDeleteTransform(t);
    return out;
}

// 24-bit pixels in the buffer's blue, green, red order; a grey profile reads
// the first of the three (the readers write grey pictures with three equal).
constexpr cmsUInt32Number GreyInBgr =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);

bool NearIdentity(cmsHTRANSFORM t, bool grey) {
    std::vector<uint8_t> in, out;
    constexpr int Steps = 17;
    for (int r = 0; r < Steps; ++r)
        for (int g = 0; g < (grey ? 1 : Steps); ++g)
            for (int b = 0; b < (grey ? 1 : Steps); ++b) {
                const auto level = [](int i) { return uint8_t(std::min(255, i * 16)); };
                // A grey profile reads the first byte.
                in.push_back(grey ? level(r) : level(b));
                in.push_back(grey ? level(r) : level(g));
                in.push_back(level(r));
            }
    out.resize(in.size());
    cmsDoTransform(t, in.data(), out.data(), cmsUInt32Number(in.size() / 3));
    for (size_t i = 0; i < in.size(); ++i) {
        const int want = grey ? in[i - i % 3] : in[i];
        if (std::abs(int(out[i]) - want) > 1) return false;
    }
    return true;
}

// Transforms kept by the pair of profiles' bytes (a coded description by its
// numbers); the few most recent, as a viewer meets few different profiles.
struct Cache {
    std::mutex Lock;
    std::list<std::pair<std::string, std::shared_ptr<const Transform>>> Recent;
    int Made = 0;
};
Cache& Transforms() {
    static Cache c;
    return c;
}
constexpr size_t CacheEntries = 8;

std::string KeyOf(const PictureColour& c, const DisplayColours& d) {
    std::string key;
    if (!c.Icc.empty())
        key.assign(c.Icc.begin(), c.Icc.end());
    else
        key = "coded " + std::to_string(c.Primaries) + " " + std::to_string(c.Transfer);
    key += '\0' + std::to_string(c.Icc.size()) + '\0';
    key.append(d.Icc.begin(), d.Icc.end());
    return key;
}

// The transform for the pair, made on first use; why not in why.
std::shared_ptr<const Transform> TransformFor(const PictureColour& colour,
                                              const DisplayColours& display, std::string& why) {
    const std::string key = KeyOf(colour, display);
    Cache& cache = Transforms();
    {
        std::lock_guard<std::mutex> lock(cache.Lock);
        for (auto it = cache.Recent.begin(); it != cache.Recent.end(); ++it)
            if (it->first == key) {
                cache.Recent.splice(cache.Recent.begin(), cache.Recent, it);
                return it->second;
            }
    }
    Profile source =
        colour.Icc.empty() ? CodedProfile(colour.Primaries, colour.Transfer) : OpenIcc(colour.Icc);
    if (!colour.Icc.empty() && (!source || !UsableSpace(source.get(), false))) {
        why = source ? "colour profile is not for RGB or grey pixels" : "colour profile is damaged";
        return nullptr;
    }
    if (!source) source = OpenIcc({}); // coded as sRGB
    Profile target = OpenIcc(display.Icc);
    if (!target || !UsableSpace(target.get(), true)) target = OpenIcc({});
    auto made = std::make_shared<Transform>();
    made->Grey = cmsGetColorSpace(source.get()) == cmsSigGrayData;
    made->Handle = cmsCreateTransform(source.get(), made->Grey ? GreyInBgr : TYPE_BGR_8,
                                      target.get(), TYPE_BGR_8, INTENT_PERCEPTUAL,
                                      cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
    if (!made->Handle) {
        why = "colour profile is damaged";
        return nullptr;
    }
    if (NearIdentity(made->Handle, made->Grey)) {
        cmsDeleteTransform(made->Handle);
        made->Handle = nullptr;
    } else if (made->Grey) {
        made->GreyLevels = GreyLevelsOf(source.get(), target.get());
        if (!made->GreyLevels) {
            why = "colour profile is damaged";
            return nullptr;
        }
    } else {
        made->Fast = MakeMatrixShaper(source.get(), target.get());
    }
    std::lock_guard<std::mutex> lock(cache.Lock);
    ++cache.Made;
    cache.Recent.emplace_front(key, made);
    if (cache.Recent.size() > CacheEntries) cache.Recent.pop_back();
    return made;
}

// Rows first to first + count of the bitmap, in place.
void ConvertRows(const Transform* t, uint8_t* bits, int64_t row, int32_t width, int64_t first,
                 int64_t count) {
    uint8_t* p = bits + first * row;
    if (t->Fast) {
        for (int64_t y = 0; y < count; ++y)
            ConvertFast(*t->Fast, p + y * row, width);
        return;
    }
    if (t->GreyLevels) {
        const uint8_t* levels = t->GreyLevels.get();
        for (int64_t y = 0; y < count; ++y) {
            uint8_t* q = p + y * row;
            for (int32_t x = 0; x < width; ++x, q += 3)
                std::memcpy(q, levels + q[0] * 3, 3);
        }
        return;
    }
    cmsDoTransformLineStride(t->Handle, p, p, cmsUInt32Number(width), cmsUInt32Number(count),
                             cmsUInt32Number(row), cmsUInt32Number(row), 0, 0);
}

void ConvertBitmap(const Transform* t, uint8_t* bits, int64_t row, int32_t width, int64_t height,
                   int threads) {
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // A thread pays for itself from about a quarter megapixel on.
    const int64_t most = std::max<int64_t>(1, int64_t(width) * height / (1 << 18));
    threads = int(std::clamp<int64_t>(threads, 1, std::min<int64_t>(most, height)));
    const int64_t share = (height + threads - 1) / threads;
    std::vector<std::thread> helpers;
    int64_t first = share;
    for (; first < height; first += share) {
        const int64_t count = std::min(share, height - first);
        try {
            helpers.emplace_back(ConvertRows, t, bits, row, width, first, count);
        } catch (const std::system_error&) { // no thread: this one does the rest
            ConvertRows(t, bits, row, width, first, height - first);
            break;
        }
    }
    ConvertRows(t, bits, row, width, 0, std::min(share, height));
    for (std::thread& h : helpers)
        h.join();
}

} // namespace

std::string ProfileProblem(const std::vector<uint8_t>& icc, bool forOutput) {
    if (icc.size() > MostProfileBytes) return "colour profile is too large";
    Profile p = OpenIcc(icc);
    if (!p) return "colour profile is damaged";
    if (!UsableSpace(p.get(), forOutput))
        return forOutput ? "colour profile is not for an RGB display"
                         : "colour profile is not for RGB or grey pixels";
    return {};
}

std::string ManageColours(PictureBuffer& picture, const PictureColour& colour,
                          const DisplayColours& display, int threads) {
    if (!colour.Tagged() && display.Icc.empty()) return {};
    if (picture.TableUse == ColourTableUse::File) return {}; // a BMP file's own bits
    const uint8_t* info = picture.Data() + pic::Info;
    const int bitCount = info[14] | info[15] << 8;
    const int32_t width = picture.PictureWidth();
    const int64_t height = std::llabs(int64_t(picture.PictureHeight()));
    if (width <= 0 || height == 0) return {};
    std::string why;
    const std::shared_ptr<const Transform> t = TransformFor(colour, display, why);
    if (!t) return why;
    const bool greyForm = bitCount == 8 && picture.TableUse == ColourTableUse::Ramp;
    if (bitCount == 24 && t->Grey && !colour.GreyFile)
        return "colour profile is for grey, the picture is in colour";
    if (!t->Handle) return {};
    if (greyForm) {
        // The grey form's pixels are indexes: its table is all there is to
        // convert (an RGB profile, or sRGB, takes its levels as neutral colours).
        uint8_t* table = picture.Data() + pic::ColourTable;
        uint8_t levels[256 * 3];
        for (int i = 0; i < 256; ++i)
            std::memset(levels + i * 3, table[i * 4], 3);
        ConvertRows(t.get(), levels, sizeof levels, 256, 0, 1);
        for (int i = 0; i < 256; ++i)
            std::memcpy(table + i * 4, levels + i * 3, 3);
        return {};
    }
    if (bitCount != 24) return {};
    const int64_t row = (int64_t(width) * 3 + 3) & ~int64_t(3);
    if (row * height > picture.BitsLength || pic::Bits + row * height > picture.AllocSize())
        return {};
    ConvertBitmap(t.get(), picture.Bits(), row, width, height, threads);
    return {};
}

std::string ManagePixelColours(std::vector<uint32_t>& pixels, const PictureColour& colour,
                               const DisplayColours& display) {
    if (!colour.Tagged() && display.Icc.empty()) return {};
    std::string why;
    const std::shared_ptr<const Transform> t = TransformFor(colour, display, why);
    if (!t) return why;
    if (t->Grey) return "colour profile is for grey, the picture is in colour";
    if (!t->Handle) return {};
    // The transforms take blue-green-red bytes: a run at a time through a small buffer.
    constexpr size_t Run = 512;
    uint8_t bgr[Run * 3];
    for (size_t at = 0; at < pixels.size(); at += Run) {
        const size_t n = std::min(Run, pixels.size() - at);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t p = pixels[at + i];
            bgr[i * 3] = uint8_t(p), bgr[i * 3 + 1] = uint8_t(p >> 8),
                    bgr[i * 3 + 2] = uint8_t(p >> 16);
        }
        ConvertRows(t.get(), bgr, int64_t(n * 3), int32_t(n), 0, 1);
        for (size_t i = 0; i < n; ++i)
            pixels[at + i] =
                uint32_t(bgr[i * 3 + 2]) << 16 | uint32_t(bgr[i * 3 + 1]) << 8 | bgr[i * 3];
    }
    return {};
}

int TransformsMade() {
    Cache& cache = Transforms();
    std::lock_guard<std::mutex> lock(cache.Lock);
    return cache.Made;
}

} // namespace qel

#pragma once
// The garage car as the pad runs see it on the shown picture: its body's
// box projected from the car's matrices, and the box's pixels (how many,
// how many near black, how many of the body swatch's hue, the coloured
// ones' median hue), printed as one
// "test: <where> car body: ..." line; and the pixels that change in the
// front bumper's box between two pictures; the wind tunnel's trails by the
// hue of their own texture.

#include "Host/display/Readout.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "World/CarPart.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarRender.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/CarSkinManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace GarageCarPicture {

// Hue in degrees (0-360) and saturation and value (0-1) of an RGB colour.
inline void Hsv(int r, int g, int b, float &h, float &s, float &v) {
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    v = hi / 255.0f;
    s = hi > 0 ? static_cast<float>(hi - lo) / static_cast<float>(hi) : 0.0f;
    h = 0.0f;
    if (hi == lo)
        return;
    const float d = static_cast<float>(hi - lo);
    if (hi == r)
        h = 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
    else if (hi == g)
        h = 60.0f * ((b - r) / d + 2.0f);
    else
        h = 60.0f * ((r - g) / d + 4.0f);
}

// The garage car's body box projected onto the shown picture, and its
// pixels: how many, how many near black, how many of the body swatch's hue.
inline void SayCarBody(const char *where) {
    const FrontEndRenderingCar *car =
        FrontEndRenderingCarList.IsEmpty() ? nullptr : FrontEndRenderingCarList.GetHead();
    View *view = View::GetView(1);
    const eRenderTarget *target = view ? view->GetRenderTarget() : nullptr;
    const DBCarPart *swatch = car ? car->mRideInfo.GetPart(CARSLOTID_BODY_PAINT_SWATCH) : nullptr;
    if (!car || !car->RenderInfo || !car->Visible || !target || target->ScissorW <= 0 ||
        target->ScissorH <= 0 || !swatch) {
        bPrintf("test: %s car body: none\n", where);
        return;
    }
    float paintHue = 0, paintSat = 0, paintValue = 0;
    Hsv(swatch->GetAppliedAttributeIParam(bStringHash("RED"), 0),
        swatch->GetAppliedAttributeIParam(bStringHash("GREEN"), 0),
        swatch->GetAppliedAttributeIParam(bStringHash("BLUE"), 0), paintHue, paintSat, paintValue);
    Host::Display::Picture p;
    Host::Display::ReadOutNow(&p);
    const bVector3 &mn = car->RenderInfo->AABBMin, &mx = car->RenderInfo->AABBMax;
    const bMatrix4 &m = car->BodyMatrix;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const float cx = i & 1 ? mx.x : mn.x, cy = i & 2 ? mx.y : mn.y, cz = i & 4 ? mx.z : mn.z;
        const bVector3 world(car->Position.x + cx * m.v0.x + cy * m.v1.x + cz * m.v2.x,
                             car->Position.y + cx * m.v0.y + cy * m.v1.y + cz * m.v2.y,
                             car->Position.z + cx * m.v0.z + cy * m.v1.z + cz * m.v2.z);
        bVector3 screen;
        view->GetScreenPosition(&screen, &world);
        x0 = std::min(x0, screen.x), x1 = std::max(x1, screen.x);
        y0 = std::min(y0, screen.y), y1 = std::max(y1, screen.y);
    }
    // From the target's pixels to the picture's; the box's middle half,
    // where the body is rather than the floor or the wall.
    const float sx = static_cast<float>(p.Width) / target->ScissorW,
                sy = static_cast<float>(p.Height) / target->ScissorH;
    const float w = x1 - x0, h = y1 - y0;
    const int left = std::max(0, static_cast<int>((x0 + w * 0.25f) * sx)),
              right = std::min(static_cast<int>(p.Width), static_cast<int>((x1 - w * 0.25f) * sx)),
              top = std::max(0, static_cast<int>((y0 + h * 0.25f) * sy)),
              bottom = std::min(static_cast<int>(p.Height), static_cast<int>((y1 - h * 0.25f) * sy));
    int pixels = 0, dark = 0, inHue = 0;
    std::vector<float> hues; // of the coloured pixels
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t c = p.Pixels[static_cast<size_t>(y) * p.Width + static_cast<size_t>(x)];
            float hue, sat, value;
            Hsv(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, hue, sat, value);
            ++pixels;
            dark += value < 0.1f;
            const float apart = std::fabs(hue - paintHue);
            inHue += value >= 0.1f && sat >= 0.25f && std::min(apart, 360.0f - apart) <= 25.0f;
            if (value >= 0.1f && sat >= 0.25f)
                hues.push_back(hue);
        }
    std::nth_element(hues.begin(), hues.begin() + static_cast<long>(hues.size() / 2), hues.end());
    const float median = hues.empty() ? -1.0f : hues[hues.size() / 2];
    bPrintf("test: %s car body: box (%d,%d)-(%d,%d), %d pixel(s), %d dark, %d of hue %.0f (paint s %.2f), "
            "median hue %.0f\n",
            where, left, top, right, bottom, pixels, dark, inHue, paintHue, paintSat, median);
}

// The garage car's front bumper on the shown picture: the box of its mesh
// and of its morph targets, projected from the car's matrices, in picture
// pixels; false without a posed bumper.
struct ScreenBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
inline bool ProjectedBox(const float lo[3], const float hi[3], const Host::Display::Picture &p,
                         ScreenBox &box) {
    const FrontEndRenderingCar *car =
        FrontEndRenderingCarList.IsEmpty() ? nullptr : FrontEndRenderingCarList.GetHead();
    View *view = View::GetView(1);
    const eRenderTarget *target = view ? view->GetRenderTarget() : nullptr;
    if (!car || !target || target->ScissorW <= 0 || target->ScissorH <= 0 || p.Width == 0)
        return false;
    const bMatrix4 &m = car->BodyMatrix;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const float cx = i & 1 ? hi[0] : lo[0], cy = i & 2 ? hi[1] : lo[1], cz = i & 4 ? hi[2] : lo[2];
        const bVector3 world(car->Position.x + cx * m.v0.x + cy * m.v1.x + cz * m.v2.x,
                             car->Position.y + cx * m.v0.y + cy * m.v1.y + cz * m.v2.y,
                             car->Position.z + cx * m.v0.z + cy * m.v1.z + cz * m.v2.z);
        bVector3 screen;
        view->GetScreenPosition(&screen, &world);
        x0 = std::min(x0, screen.x), x1 = std::max(x1, screen.x);
        y0 = std::min(y0, screen.y), y1 = std::max(y1, screen.y);
    }
    const float sx = static_cast<float>(p.Width) / target->ScissorW,
                sy = static_cast<float>(p.Height) / target->ScissorH;
    box.left = std::max(0, static_cast<int>(x0 * sx));
    box.right = std::min(static_cast<int>(p.Width), static_cast<int>(x1 * sx) + 1);
    box.top = std::max(0, static_cast<int>(y0 * sy));
    box.bottom = std::min(static_cast<int>(p.Height), static_cast<int>(y1 * sy) + 1);
    return box.right > box.left && box.bottom > box.top;
}

inline bool BumperBox(const Host::Display::Picture &p, ScreenBox &box) {
    const eSolid *bumper = AutoSculpt::mSourceSolidList[RegionFrontBumper];
    if (!bumper)
        return false;
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i)
        lo[i] = bumper->AABBMin[i], hi[i] = bumper->AABBMax[i];
    for (int z = 1; bumper->mMorphTargetList && z <= 10; ++z)
        if (const eSolid *t = bumper->GetMorphTarget(z)->mTarget.get())
            for (int i = 0; i < 3; ++i)
                lo[i] = std::min(lo[i], t->AABBMin[i]), hi[i] = std::max(hi[i], t->AABBMax[i]);
    return ProjectedBox(lo, hi, p, box);
}

inline bool CarBox(const Host::Display::Picture &p, ScreenBox &box) {
    const FrontEndRenderingCar *car =
        FrontEndRenderingCarList.IsEmpty() ? nullptr : FrontEndRenderingCarList.GetHead();
    if (!car || !car->RenderInfo)
        return false;
    const bVector3 &mn = car->RenderInfo->AABBMin, &mx = car->RenderInfo->AABBMax;
    const float lo[3] = {mn.x, mn.y, mn.z}, hi[3] = {mx.x, mx.y, mx.z};
    return ProjectedBox(lo, hi, p, box);
}

// Between two pictures of the garage car, the pixels that changed inside
// the bumper's box (which a pushed-out bumper may take past the car's) and,
// apart, in the rest of the car's box, said as "test: <where> pixels: ...".
// Pixels of the hue `skipHue` (the wind tunnel's trails, which follow the
// sculpting) or beside one, in either picture, are left out.
inline bool OfHue(uint32_t px, float hue);
inline bool NearHue(const Host::Display::Picture &p, int x, int y, float hue) {
    if (hue < 0.0f)
        return false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int u = x + dx, v = y + dy;
            if (u >= 0 && v >= 0 && u < static_cast<int>(p.Width) && v < static_cast<int>(p.Height) &&
                OfHue(p.Pixels[static_cast<size_t>(v) * p.Width + static_cast<size_t>(u)], hue))
                return true;
        }
    return false;
}
inline void SayBumperChange(const char *where, const Host::Display::Picture &before,
                            const Host::Display::Picture &after, float skipHue = -1.0f) {
    ScreenBox bumper, car;
    if (before.Width != after.Width || before.Height != after.Height || !BumperBox(after, bumper) ||
        !CarBox(after, car)) {
        bPrintf("test: %s pixels: none\n", where);
        return;
    }
    const ScreenBox all{std::min(car.left, bumper.left), std::min(car.top, bumper.top),
                        std::max(car.right, bumper.right), std::max(car.bottom, bumper.bottom)};
    int inBumper = 0, bumperChanged = 0, elsewhere = 0, elsewhereChanged = 0;
    for (int y = all.top; y < all.bottom; ++y)
        for (int x = all.left; x < all.right; ++x) {
            const size_t i = static_cast<size_t>(y) * after.Width + static_cast<size_t>(x);
            const uint32_t a = before.Pixels[i], b = after.Pixels[i];
            if (NearHue(before, x, y, skipHue) || NearHue(after, x, y, skipHue))
                continue;
            int d = 0;
            for (int c = 0; c < 24; c += 8)
                d += std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF));
            const bool changed = d > 48;
            if (bumper.Holds(x, y))
                ++inBumper, bumperChanged += changed;
            else if (car.Holds(x, y))
                ++elsewhere, elsewhereChanged += changed;
        }
    bPrintf("test: %s pixels: bumper box (%d,%d)-(%d,%d), %d of %d changed; rest of the car box "
            "(%d,%d)-(%d,%d), %d of %d changed\n",
            where, bumper.left, bumper.top, bumper.right, bumper.bottom, bumperChanged, inBumper, car.left,
            car.top, car.right, car.bottom, elsewhereChanged, elsewhere);
}

// A "test: <where> pixels: ..." line read back; `ok` false when malformed.
struct BumperChange {
    std::string line;
    int bumper = -1, bumperOf = 0, rest = -1, restOf = 0;
    bool ok = false;
};
inline BumperChange ReadBumperChange(const std::string &line, const std::string &where) {
    BumperChange c;
    c.line = line;
    const std::string prefix = "test: " + where + " pixels: ";
    c.ok = line.compare(0, prefix.size(), prefix) == 0 &&
           std::sscanf(line.c_str() + prefix.size(),
                       "bumper box (%*d,%*d)-(%*d,%*d), %d of %d changed; rest of the car box "
                       "(%*d,%*d)-(%*d,%*d), %d of %d changed",
                       &c.bumper, &c.bumperOf, &c.rest, &c.restOf) == 4;
    return c;
}

// The hue of the garage car's first wind-tunnel trail model as its texture
// gives it; -1 without the model or with a grey texture.
inline float TrailHue() {
    const FrontEndRenderingCar *car =
        FrontEndRenderingCarList.IsEmpty() ? nullptr : FrontEndRenderingCarList.GetHead();
    CarPartModel *cell =
        car && car->RenderInfo ? car->RenderInfo->GetCell(CARSLOTID_WINDTUNNEL_TYPE1, 0) : nullptr;
    eModel *model = cell ? cell->GetModel() : nullptr;
    const eSolid *solid = model ? model->GetSolid() : nullptr;
    const eTextureEntry *table = solid ? solid->GetTextureTable() : nullptr;
    const TextureInfo *texture =
        table && solid->NumTextureTableEntries > 0 ? table[0].pTextureInfo.get() : nullptr;
    static uint32_t pixels[64 * 64];
    if (!texture || !ReadSkinPixels(texture, pixels, 64 * 64))
        return -1.0f;
    float h, sat, v;
    Hsv(pixels[0] & 0xFF, (pixels[0] >> 8) & 0xFF, (pixels[0] >> 16) & 0xFF, h, sat, v);
    return sat >= 0.4f ? h : -1.0f;
}

// The picture's lit, coloured pixels within 15 degrees of a hue, and how
// many of them lie in the garage car's box.
struct HueCount {
    int all = 0, inCar = 0;
};
inline bool OfHue(uint32_t px, float hue) {
    float h, sat, v;
    Hsv(px & 0xFF, (px >> 8) & 0xFF, (px >> 16) & 0xFF, h, sat, v);
    const float apart = std::fabs(h - hue);
    return sat >= 0.4f && v >= 0.2f && std::min(apart, 360.0f - apart) <= 15.0f;
}
inline HueCount CountHue(const Host::Display::Picture &p, float hue) {
    HueCount c;
    ScreenBox car;
    const bool boxed = CarBox(p, car);
    for (uint32_t y = 0; hue >= 0.0f && y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            if (!OfHue(p.Pixels[static_cast<size_t>(y) * p.Width + x], hue))
                continue;
            ++c.all;
            c.inCar += boxed && car.Holds(static_cast<int>(x), static_cast<int>(y));
        }
    return c;
}

// The hues a skin's vinyls are drawn in: the middles of the 10-degree bins
// that hold at least a twentieth of its coloured texels (clear ones left out).
inline std::vector<float> SkinHues(const std::vector<uint32_t> &texels) {
    int bins[36] = {}, coloured = 0;
    for (uint32_t c : texels) {
        float h, sat, v;
        Hsv(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, h, sat, v);
        if ((c >> 24) == 0 || sat < 0.3f || v < 0.2f)
            continue;
        ++coloured, ++bins[std::min(35, static_cast<int>(h / 10.0f))];
    }
    std::vector<float> hues;
    for (int i = 0; i < 36; ++i)
        if (coloured > 0 && bins[i] * 20 >= coloured)
            hues.push_back(10.0f * static_cast<float>(i) + 5.0f);
    return hues;
}

// The hues the garage car's own textures (all but its skin) are drawn in,
// as SkinHues gives them, so that a vinyl's hues can be told from them.
inline std::vector<float> CarOwnHues() {
    const FrontEndRenderingCar *car =
        FrontEndRenderingCarList.IsEmpty() ? nullptr : FrontEndRenderingCarList.GetHead();
    std::vector<float> hues;
    if (!car || !car->RenderInfo)
        return hues;
    const uint32_t skin = car->mRideInfo.GetCompositeSkinNameHash();
    std::vector<uint32_t> texels(256 * 256);
    for (int slot = 0; slot < CARSLOTID_MODEL_NUM; ++slot) {
        CarPartModel *cell = car->RenderInfo->GetCell(slot, 0);
        eModel *model = cell ? cell->GetModel() : nullptr;
        const eSolid *solid = model ? model->GetSolid() : nullptr;
        const eTextureEntry *table = solid ? solid->GetTextureTable() : nullptr;
        for (int i = 0; table && i < solid->NumTextureTableEntries; ++i) {
            const TextureInfo *t = table[i].pTextureInfo.get();
            if (!t || t->NameHash == skin ||
                !ReadSkinPixels(t, texels.data(), static_cast<int>(texels.size())))
                continue;
            const std::vector<uint32_t> own(texels.begin(), texels.begin() + t->Width * t->Height);
            for (float h : SkinHues(own))
                if (std::find(hues.begin(), hues.end(), h) == hues.end())
                    hues.push_back(h);
        }
    }
    return hues;
}

// Those of the hues more than 15 degrees from every one of the others.
inline std::vector<float> HuesApart(const std::vector<float> &hues, const std::vector<float> &others) {
    std::vector<float> out;
    for (float h : hues)
        if (std::none_of(others.begin(), others.end(), [&](float o) {
                const float apart = std::fabs(h - o);
                return std::min(apart, 360.0f - apart) <= 15.0f;
            }))
            out.push_back(h);
    return out;
}

// The lit pixels of the car's box on a picture within 10 degrees of one of
// the hues, and their middle, said as "test: <where> vinyl pixels: ...".
inline void SayVinylPixels(const char *where, const Host::Display::Picture &p,
                           const std::vector<float> &hues) {
    ScreenBox car;
    if (!CarBox(p, car) || hues.empty()) {
        bPrintf("test: %s vinyl pixels: none\n", where);
        return;
    }
    int count = 0;
    double sx = 0, sy = 0;
    for (int y = car.top; y < car.bottom; ++y)
        for (int x = car.left; x < car.right; ++x) {
            const uint32_t c = p.Pixels[static_cast<size_t>(y) * p.Width + static_cast<size_t>(x)];
            float h, sat, v;
            Hsv(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, h, sat, v);
            if (sat < 0.3f || v < 0.15f)
                continue;
            for (float hue : hues) {
                const float apart = std::fabs(h - hue);
                if (std::min(apart, 360.0f - apart) <= 10.0f) {
                    ++count, sx += x, sy += y;
                    break;
                }
            }
        }
    std::string list;
    for (float hue : hues)
        list += " " + std::to_string(static_cast<int>(hue));
    bPrintf("test: %s vinyl pixels: %d of %d, middle (%.1f,%.1f), hues%s\n", where, count,
            (car.right - car.left) * (car.bottom - car.top), count ? sx / count : -1.0,
            count ? sy / count : -1.0, list.c_str());
}

} // namespace GarageCarPicture

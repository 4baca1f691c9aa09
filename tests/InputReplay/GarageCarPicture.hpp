#pragma once
// The garage car as the pad runs see it on the shown picture: its body's
// box projected from the car's matrices, and the box's pixels (how many,
// how many near black, how many of the body swatch's hue, the coloured
// ones' median hue), printed as one
// "test: <where> car body: ..." line.

#include "Host/display/Readout.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "World/CarPart.hpp"
#include "World/CarRender.hpp"

#include <algorithm>
#include <cmath>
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

} // namespace GarageCarPicture

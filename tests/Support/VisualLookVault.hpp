#pragma once
// visuallook collections for the colour-grading tests, and the palettes the
// grading should build from them, worked out here.

#include "Math/SplineMap.hpp"

#include <cmath>
#include <string>

namespace VisualLookVault {

// Control points (x, y) of a curve.
struct Curve {
    float P[4][2];
};
constexpr Curve kIdentity = {{{0.0f, 0.0f}, {0.3333f, 0.3333f}, {0.6667f, 0.6667f}, {1.0f, 1.0f}}};
constexpr Curve kContrast = {{{0.0f, 0.0f}, {0.35f, 0.2f}, {0.65f, 0.8f}, {1.0f, 1.0f}}};
constexpr Curve kWarm = {{{0.0f, 0.05f}, {0.25f, 0.4f}, {0.6f, 0.85f}, {1.0f, 1.0f}}};
constexpr Curve kCool = {{{0.0f, 0.0f}, {0.4f, 0.2f}, {0.8f, 0.6f}, {1.0f, 0.85f}}};
constexpr Curve kGreen = {{{0.0f, 0.1f}, {0.3f, 0.5f}, {0.7f, 0.7f}, {1.0f, 0.9f}}};

struct Look {
    const char *Name;
    Curve All, R, G, B;
};
// "default" and "fe" keep the picture; "sdtrack1" grades it; "sdtrack2"
// differs from it in the green curve only, "sdtrack3" in the overall curve.
const Look kLooks[] = {
    {"default", kIdentity, kIdentity, kIdentity, kIdentity}, {"fe", kIdentity, kWarm, kWarm, kWarm},
    {"sdtrack1", kContrast, kWarm, kIdentity, kCool},        {"sdtrack2", kContrast, kWarm, kGreen, kCool},
    {"sdtrack3", kIdentity, kWarm, kIdentity, kCool},
};

inline std::string Row(const Curve &c) {
    std::string s;
    for (const auto &p : c.P)
        s += " " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " 0 0";
    return s;
}

inline std::string Text() {
    std::string v = "vault looks\ntype float 4\ntype UMath::Matrix4 64";
    for (int i = 0; i < 16; ++i)
        v += " f32";
    v += "\nclass visuallook layout 272\nfield RGBCurve UMath::Matrix4 layout 0\n"
         "field RCurve UMath::Matrix4 layout 64\nfield GCurve UMath::Matrix4 layout 128\n"
         "field BCurve UMath::Matrix4 layout 192\nfield Desaturation float layout 256\n";
    for (const Look &l : kLooks)
        v += std::string("collection visuallook ") + l.Name + "\nRGBCurve" + Row(l.All) + "\nRCurve" +
             Row(l.R) + "\nGCurve" + Row(l.G) + "\nBCurve" + Row(l.B) + "\n";
    return v;
}

inline bMatrix4 Matrix(const Curve &c) {
    bMatrix4 m;
    m.v0 = bVector4(c.P[0][0], c.P[0][1], 0.0f, 0.0f);
    m.v1 = bVector4(c.P[1][0], c.P[1][1], 0.0f, 0.0f);
    m.v2 = bVector4(c.P[2][0], c.P[2][1], 0.0f, 0.0f);
    m.v3 = bVector4(c.P[3][0], c.P[3][1], 0.0f, 0.0f);
    return m;
}

// The grading of one channel in linear order: entry i is what value i becomes.
inline void Linear(const Curve &channel, const Curve &all, unsigned int (&out)[256]) {
    SplineMap c, a;
    c.Update(Matrix(channel));
    a.Update(Matrix(all));
    for (int i = 0; i < 256; ++i) {
        const float y = a.GetMapValue(c.GetMapValue(static_cast<float>(i) * (1.0f / 255.0f)));
        out[i] = static_cast<unsigned int>(static_cast<int>(y * 255.0f + 0.5f)) & 0xFF;
    }
}

// The GS reads an 8-bit palette with bits 3 and 4 of the index swapped.
inline unsigned int ClutIndex(unsigned int i) {
    return (i & ~0x18u) | (i & 0x08u) << 1 | (i & 0x10u) >> 1;
}

} // namespace VisualLookVault

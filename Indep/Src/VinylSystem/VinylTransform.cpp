/*
 * Converts between the float transform, which maps a vinyl's unit square onto the skin, and the
 * packed form. Packing splits the matrix into centre offset, rotation, shear and two axis lengths,
 * and GetTransform rebuilds the matrix from them. The Step methods edit the packed fields in place
 * and keep each in its range. scaleY has two meanings, picked by proportionalScale: a length of
 * its own, or a ratio to scaleX in sixteenths. The scale steps first convert to the meaning they
 * need.
 */
#include "VinylSystem/VinylTransform.hpp"

#include <cmath>

#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "VinylSystem/VinylConstants.hpp"

namespace VinylSystem {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

float Length(const bVector2 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The direction of v in radians, through the 16-bit angle of the unit vector.
float AngleOf(const bVector2 &v) {
    const float len = Length(v);
    // A zero-length axis gets 0 here, which avoids dividing by zero.
    const float inv = len > 0.0f ? 1.0f / len : 0.0f;
    const float a = static_cast<float>(bATan(v.x * inv, v.y * inv));
    return a * (kTwoPi / 65536.0f);
}

int ScaleByte(float length) {
    // The lower bound is 1 because GetTransform takes a scale byte of 0 as 255.
    return Clamp(bFloatToInt(length * Constants::kScaleToByte), 1, 255);
}

} // namespace

const VinylTransformPacked VinylTransformPacked::Identity;

VinylTransform::VinylTransform(float scaleX, float scaleY, bVector2 t_, float rotation) : t(t_) {
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    m1 = bVector2(scaleX * c, scaleX * s);
    // A quarter turn on from m1, so this constructor makes no shear.
    m2 = bVector2(scaleY * -s, scaleY * c);
}

void VinylTransform::CreateScaleFromCentre(float sx, float sy) {
    m1 = bVector2(sx, 0.0f);
    m2 = bVector2(0.0f, sy);
    // Keeps the point (0.5, 0.5) in place: with sx 0.5, t.x is 0.25 and 0.25 + 0.5 x 0.5 is 0.5
    // again.
    t = bVector2((1.0f - sx) / 2.0f, (1.0f - sy) / 2.0f);
}

VinylTransformPacked::VinylTransformPacked(const VinylTransform &x) {
    // The centre of the image is stored, not its corner, so later scaling or turning of the packed
    // form leaves the centre where it is. A centre at 0.75 gives 0.25 x 512 = 128.
    const float cx = x.t.x + 0.5f * x.m1.x + 0.5f * x.m2.x;
    const float cy = x.t.y + 0.5f * x.m1.y + 0.5f * x.m2.y;
    translationX = static_cast<int16_t>(Clamp(bFloatToInt((cx - 0.5f) * 512.0f), -512, 511));
    translationY = static_cast<int16_t>(Clamp(bFloatToInt((cy - 0.5f) * 512.0f), -512, 511));
    scaleX = static_cast<uint8_t>(ScaleByte(Length(x.m1)));
    scaleY = static_cast<uint8_t>(ScaleByte(Length(x.m2)));
    proportionalScale = 0;
    const float a1 = AngleOf(x.m1);
    rotation = static_cast<uint8_t>(Clamp(bFloatToInt(a1 * (256.0f / kTwoPi)), 0, 255));
    const float a2 = AngleOf(x.m2);
    // Shear is the angle between the axes beyond a right angle, in units of pi/64 to fit 7 bits:
    // axes 135 degrees apart give 16.
    shear = static_cast<uint8_t>(Clamp(bFloatToInt((a2 - a1 - kPi / 2.0f) * (64.0f / kPi)), 0, 127));
}

VinylTransform VinylTransformPacked::GetTransform() {
    if (scaleX == 0)
        scaleX = 255;
    if (scaleY == 0)
        scaleY = 255;
    const float sx = static_cast<float>(scaleX) * Constants::kByteToScale;
    // As a ratio, a scaleY of 16 makes both axes equally long and 32 makes m2 twice as long as m1.
    const float sy = proportionalScale ? sx * static_cast<float>(scaleY) / 16.0f
                                       : static_cast<float>(scaleY) * Constants::kByteToScale;
    const float r = static_cast<float>(rotation) * (kTwoPi / 256.0f);
    const float q = static_cast<float>(shear) * (kPi / 64.0f) + r + kPi / 2.0f;
    const float cr = std::cos(r), sr = std::sin(r), cq = std::cos(q), sq = std::sin(q);
    VinylTransform out;
    out.m1 = bVector2(sx * cr, sx * sr);
    out.m2 = bVector2(sy * cq, sy * sq);
    // Goes back from the stored centre to the origin by taking off half of each axis, so both axes
    // must be known first.
    out.t.x = static_cast<float>(translationX) * Constants::kTranslationUnit + 0.5f - 0.5f * out.m1.x -
              0.5f * out.m2.x;
    out.t.y = static_cast<float>(translationY) * Constants::kTranslationUnit + 0.5f - 0.5f * out.m1.y -
              0.5f * out.m2.y;
    return out;
}

void VinylTransformPacked::StepTranslationX(int n) {
    translationX = static_cast<int16_t>(Clamp(translationX + n, -512, 511));
}

void VinylTransformPacked::StepTranslationY(int n) {
    translationY = static_cast<int16_t>(Clamp(translationY + n, -512, 511));
}

void VinylTransformPacked::StepRotation(int n) {
    // The % operator keeps the sign, hence the second round: 0 stepped by -1 gives -1, then 255.
    rotation = static_cast<uint8_t>(((rotation + n) % 256 + 256) % 256);
}

void VinylTransformPacked::StepShear(int n) {
    // Wraps as a byte and is then capped at 127, so stepping down from 0 lands on 127, while
    // stepping up from 127 stays there.
    const int wrapped = ((shear + n) % 256 + 256) % 256;
    shear = static_cast<uint8_t>(wrapped < 127 ? wrapped : 127);
}

void VinylTransformPacked::StepScaleX(int n) {
    // In ratio form scaleY is no length, so both bytes are turned into lengths before one is
    // stepped.
    if (proportionalScale)
        ConvertFromAspectRatio();
    if (SwapScale())
        scaleY = static_cast<uint8_t>(Clamp(scaleY + n, 1, 255));
    else
        scaleX = static_cast<uint8_t>(Clamp(scaleX + n, 1, 255));
}

void VinylTransformPacked::StepScaleY(int n) {
    if (proportionalScale)
        ConvertFromAspectRatio();
    if (SwapScale())
        scaleX = static_cast<uint8_t>(Clamp(scaleX + n, 1, 255));
    else
        scaleY = static_cast<uint8_t>(Clamp(scaleY + n, 1, 255));
}

void VinylTransformPacked::StepScaleProportional(int n) {
    if (!proportionalScale)
        ConvertToAspectRatio();
    const int v = scaleX + n;
    // A step that would leave the range is dropped, not clamped: 250 + 10 stays 250. The ratio in
    // scaleY is untouched, so m2 follows m1.
    if (v >= 1 && v <= 255)
        scaleX = static_cast<uint8_t>(v);
}

bool VinylTransformPacked::SwapScale() const {
    // Rotation 64 is a quarter turn, so these ranges cover the angles where the vinyl's own x axis
    // lies nearer to the skin's y axis.
    return (rotation >= 32 && rotation <= 95) || (rotation >= 160 && rotation <= 223);
}

void VinylTransformPacked::ConvertToAspectRatio() {
    const float x = static_cast<float>(scaleX) / 255.0f;
    const float y = static_cast<float>(scaleY) / 255.0f;
    // Bytes 100 and 50 give a ratio of 8. The cap of 255 limits m2 to just under 16 times m1, so
    // more extreme shapes are not kept exactly.
    scaleY = static_cast<uint8_t>(Clamp(bFloatToInt(y / x * 16.0f), 1, 255));
    proportionalScale = 1;
}

void VinylTransformPacked::ConvertFromAspectRatio() {
    const float x = static_cast<float>(scaleX) / 255.0f;
    // The length of m2 is scaleX/255 x scaleY/16, so its byte takes the
    // scaleX byte over 255 x 16.
    const int y = bFloatToInt(static_cast<float>(scaleX) * static_cast<float>(scaleY) *
                              Constants::kInvAspectUnits * Constants::kScaleToByte);
    // y was worked out above from both old bytes, so they may be overwritten only now.
    scaleX = static_cast<uint8_t>(Clamp(bFloatToInt(x * Constants::kScaleToByte), 1, 255));
    scaleY = static_cast<uint8_t>(Clamp(y, 1, 255));
    proportionalScale = 0;
}

VinylTransform Quad::FitVinylToQuad(float aspectRatio) const {
    float w = width;
    float h = height;
    // aspectRatio is height over width. A 4 by 2 quad with ratio 1 has h / w of 0.5, so the width
    // shrinks to 2; a 2 by 4 quad keeps its width and gets height 2.
    if (h / w < aspectRatio)
        w = h / aspectRatio;
    else
        h = w * aspectRatio;
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    const bVector2 t(center.x - (w * c - h * s) / 2.0f, center.y - (w * s + h * c) / 2.0f);
    return VinylTransform(w, h, t, rotation);
}

} // namespace VinylSystem

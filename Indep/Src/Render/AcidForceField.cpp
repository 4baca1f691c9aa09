/*
 * Carries small particles along a line of up to eight points and then releases them with a push.
 * AcidParticleCloud::Update first drops the field by a box test, then calls Apply for each
 * surviving particle. A particle's progress lives in its fieldData: -1 may be caught and moved to
 * the first point, 0 and up is the point it was last carried from, and -2 is released. Render
 * draws the line as a ribbon facing the camera.
 */
#include "Render/AcidForceField.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/View.hpp"

#include <algorithm>
#include <cmath>

FASTMEM_CLASS_OPERATORS(WheelWellForceField)

namespace {

bVector3 Sub(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
float Dot(const bVector3 &a, const bVector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Len(const bVector3 &a) {
    return std::sqrt(Dot(a, a));
}
bVector3 Unit(const bVector3 &a) {
    const float l = Len(a);
    return l > 0.0f ? bVector3(a.x / l, a.y / l, a.z / l) : bVector3(0.0f, 0.0f, 0.0f);
}
bVector3 Cross(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
bool Inside(const bVector3 *box, const bVector3 &p) {
    return p.x >= box[0].x && p.x <= box[1].x && p.y >= box[0].y && p.y <= box[1].y && p.z >= box[0].z &&
           p.z <= box[1].z;
}

} // namespace

// The clamp keeps every loop over mNumPoints inside mPoint. The force starts at 0, so
// IsWithInField refuses until SetForce gives a positive one.
WheelWellForceField::WheelWellForceField(int numPoints, float range)
    : mNumPoints(std::clamp(numPoints, 0, kMaxPoints)), mRange(range) {
    ResetBoundingBox();
}

// A minimum above the maximum means empty: the first SetPoint replaces both corners, and until
// then no position counts as inside.
void WheelWellForceField::ResetBoundingBox() {
    mBoundingBox[0] = bVector3(1e30f, 1e30f, 1e30f);
    mBoundingBox[1] = bVector3(-1e30f, -1e30f, -1e30f);
}

// The box only grows, so moving a point without a reset leaves its old extent in. A point at 5
// with range 2 covers 3 to 7 on that axis.
void WheelWellForceField::SetPoint(int index, const bVector3 &p) {
    if (index < 0 || index >= kMaxPoints)
        return;
    mPoint[index] = p;
    mBoundingBox[0] =
        bVector3(std::min(mBoundingBox[0].x, p.x - mRange), std::min(mBoundingBox[0].y, p.y - mRange),
                 std::min(mBoundingBox[0].z, p.z - mRange));
    mBoundingBox[1] =
        bVector3(std::max(mBoundingBox[1].x, p.x + mRange), std::max(mBoundingBox[1].y, p.y + mRange),
                 std::max(mBoundingBox[1].z, p.z + mRange));
}

bool WheelWellForceField::IsWithInField(const bVector3 *box) const {
    return mForce > 0.0f && box[0].x <= mBoundingBox[1].x && box[1].x >= mBoundingBox[0].x &&
           box[0].y <= mBoundingBox[1].y && box[1].y >= mBoundingBox[0].y && box[0].z <= mBoundingBox[1].z &&
           box[1].z >= mBoundingBox[0].z;
}

// Past either end the distance is to that end; otherwise the cross product over the length gives
// the perpendicular. With a (0,0,0), b (2,0,0) and p (1,3,0) that is 6 / 2 = 3. Coincident ends
// pass both tests and fall back to the distance to a.
float WheelWellForceField::DistToLineSeg(const bVector3 &p, const bVector3 &a, const bVector3 &b) {
    if (Dot(Sub(p, b), Sub(b, a)) > 0.0f)
        return Len(Sub(p, b));
    if (Dot(Sub(p, a), Sub(a, b)) > 0.0f)
        return Len(Sub(p, a));
    const float ab = Len(Sub(a, b));
    return ab > 0.0f ? Len(Cross(Sub(a, b), Sub(p, a))) / ab : Len(Sub(p, a));
}

void WheelWellForceField::Apply(const EmitterDataAttribWrapper *data, bVector3 &position, bVector3 &velocity,
                                bVector3 &, float &life, int16_t &fieldData, float dt) {
    if (!data || !Inside(mBoundingBox, position) || fieldData == -2 || mNumPoints == 0)
        return;
    const float t = data->AgeFraction(static_cast<float>(std::max(0, static_cast<int>(life))));
    if (data->SizeAt(t) > 0.2f)
        return;
    int nearest = 0;
    float best = 0.0f;
    for (int i = 0; i < mNumPoints; ++i) {
        const bVector3 d = Sub(position, mPoint[i]);
        const float d2 = Dot(d, d);
        if (i == 0 || d2 < best)
            best = d2, nearest = i;
    }
    // Only the segments that meet at the nearest point are measured.
    float dist = 9e9f;
    if (nearest + 1 < mNumPoints)
        dist = std::min(dist, DistToLineSeg(position, mPoint[nearest], mPoint[nearest + 1]));
    if (nearest > 0)
        dist = std::min(dist, DistToLineSeg(position, mPoint[nearest - 1], mPoint[nearest]));
    // The cloud has already taken this frame's life off, in 1/1024 s; adding it back keeps a
    // caught or carried particle from ageing. A dt of 1/64 gives 16.
    const float frame = static_cast<float>(static_cast<int>(dt * 1024.0f));
    if (fieldData == -1 && t < 0.2f && dist < 2.0f * mRange) {
        position = mPoint[0];
        fieldData = 0;
        life += frame;
        return;
    }
    if (dist > mRange)
        return;
    // While a next point exists, mForce is the carrying speed in units per second, and the
    // velocity is left alone.
    if (nearest + 1 < mNumPoints) {
        const bVector3 to = Unit(Sub(mPoint[nearest + 1], position));
        position = bVector3(position.x + to.x * mForce * dt, position.y + to.y * mForce * dt,
                            position.z + to.z * mForce * dt);
        fieldData = static_cast<int16_t>(nearest);
        life += frame;
        return;
    }
    const bVector3 along = Unit(Sub(mPoint[mNumPoints - 1], mPoint[0]));
    position = bVector3(mPoint[0].x + along.x * 2.0f * mRange, mPoint[0].y + along.y * 2.0f * mRange,
                        mPoint[0].z + along.z * 2.0f * mRange);
    const bVector3 out = mNumPoints > 1 ? Unit(Sub(mPoint[1], mPoint[0])) : bVector3(0.0f, 0.0f, 0.0f);
    const float k = mForce * 0.1f;
    velocity = bVector3(velocity.x + out.x * k, velocity.y + out.y * k, velocity.z + out.z * k);
    position =
        bVector3(position.x + out.x * k * dt, position.y + out.y * k * dt, position.z + out.z * k * dt);
    // Later calls return early on this value. The cloud passes the same fieldData to all its
    // fields, so another wheel well ignores the particle too.
    fieldData = -2;
}

void WheelWellForceField::Render(View *view) {
    if (mNumPoints < 2)
        return;
    TextureInfo *texture = GetTextureInfo(bStringHash("GREYMAP"), 0, 0);
    bVector3 eye(0.0f, 0.0f, 0.0f);
    if (Camera *camera = view ? view->GetCamera() : nullptr)
        eye = *camera->GetPosition();
    if (!exBeginStrip(texture, 2 * mNumPoints, nullptr))
        return;
    // A force of 4 gives 102, halved to 51; from 10 up the alpha stays at 127.
    const int alpha = std::clamp(static_cast<int>(mForce) * 255 / 10, 0, 255) / 2;
    int blue = 255;
    for (int i = 0; i < mNumPoints; ++i) {
        const bVector3 toCamera = Unit(Sub(mPoint[i], eye));
        // The last point reuses the segment before it, which exists because fewer than two points
        // returned early. Its length does not matter, as side is normalised.
        const bVector3 dir =
            i + 1 < mNumPoints ? Unit(Sub(mPoint[i + 1], mPoint[i])) : Sub(mPoint[i], mPoint[i - 1]);
        const bVector3 side = Unit(Cross(dir, toCamera));
        const uint32_t colour = static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(std::max(blue, 0))
                                                                         << 16;
        const float u = static_cast<float>(i & 1);
        exAddVertex(bVector3(mPoint[i].x + side.x * mRange, mPoint[i].y + side.y * mRange,
                             mPoint[i].z + side.z * mRange));
        exAddUV(u, 0.0f);
        exAddColour(colour);
        exAddVertex(bVector3(mPoint[i].x - side.x * mRange, mPoint[i].y - side.y * mRange,
                             mPoint[i].z - side.z * mRange));
        exAddUV(u, 1.0f);
        exAddColour(colour);
        blue -= 255 / (2 * mNumPoints);
    }
    exEndStrip(view);
}

/*
 * Shakes the view and the heads-up display after hits. A hit or a forced call starts a shaker with
 * a direction, a duration and a frequency; UpdateCameraShakers then moves its time from 0 towards
 * 1, and the amplitude envelope gives the strength at that time. ApplyCameraShake turns the
 * current offset into small rotations of the view matrix, ApplyHudShake into a plain length. A
 * shaker goes idle by itself once its time leaves the envelope.
 */
#include "Misc/CameraShake.hpp"

#include "Lumivex/eMathE.hpp"
#include "Sim/common/Sim.hpp"

#include <cmath>

#include "Misc/CameraShakeTables.inc"

tEnvelope ShakeAmplitudeEnvelope{ShakeAmplitudePoints, 5};
tShaker CameraShakers[4];

namespace {
constexpr int kNumShakers = 4;

bool ValidShaker(int n) {
    return n >= 0 && n < kNumShakers;
}

// The shaker of a view, or -1.
int ShakerOfView(int view) {
    if (view == 1 || view == 3)
        return 0;
    return view == 2 ? 1 : -1;
}

float Length(const bVector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The step through int lets a negative angle wrap into 16 bits: -1 becomes 65535.
unsigned short Angle(float units) {
    return static_cast<unsigned short>(static_cast<int>(units));
}
} // namespace

int tEnvelope::GetIndex(float x) const {
    if (nPoints < 1 || x < pPoints[0].x)
        return 0;
    for (int i = 1; i < nPoints; ++i)
        if (x < pPoints[i].x)
            return i - 1;
    return nPoints - 1;
}

// The last point's x already counts as outside, so the value there is 0 and a shake ends on
// reaching it.
bool tEnvelope::OutOfRange(float x) const {
    return nPoints < 1 || x < pPoints[0].x || x >= pPoints[nPoints - 1].x;
}

float tEnvelope::GetSlope(int i) const {
    if (i < 0 || i > nPoints - 2)
        return 0.0f;
    return (pPoints[i + 1].y - pPoints[i].y) / (pPoints[i + 1].x - pPoints[i].x);
}

float tEnvelope::GetValue(float x) const {
    if (OutOfRange(x))
        return 0.0f;
    const int i = GetIndex(x);
    return pPoints[i].y + GetSlope(i) * (x - pPoints[i].x);
}

void tShaker::Reset() {
    vShake = bVector3(0, 0, 0);
    pAmplitude = nullptr;
    fTime = 0.0f;
    fDuration = 1.0f;
    fFrequency = kShakeFrequency;
}

void tShaker::StartShaking(const bVector3 *v, float duration, float frequency) {
    vShake = bVector3(-v->x, -v->y, -v->z);
    fDuration = duration;
    fFrequency = frequency;
    pAmplitude = &ShakeAmplitudeEnvelope;
    fTime = 0.0f;
}

void tShaker::Update(float dt) {
    if (!pAmplitude)
        return;
    // Time is kept as a fraction of the duration: 0.03 s of a 0.6 s shake adds 0.05. The duration
    // must not be 0.
    fTime += dt / fDuration;
    if (pAmplitude->OutOfRange(fTime))
        pAmplitude = nullptr;
}

float tShaker::GetAmplitude() const {
    return pAmplitude ? pAmplitude->GetValue(fTime) : 0.0f;
}

void tShaker::GetValue(bVector3 *out) const {
    // Even half-cycles push, odd ones rest: at frequency 10, time 0.25 gives 2 (on) and 0.35 gives
    // 3 (off).
    const int k = static_cast<int>(fTime * fFrequency);
    if (pAmplitude && k % 2 == 0) {
        const float a = pAmplitude->GetValue(fTime);
        *out = bVector3(vShake.x * a, vShake.y * a, vShake.z * a);
    } else {
        *out = bVector3(0, 0, 0);
    }
}

void UpdateCameraShakers(float dt) {
    for (tShaker &s : CameraShakers)
        s.Update(dt);
}

void ResetCameraShakers() {
    for (tShaker &s : CameraShakers)
        s.Reset();
}

void GetShake(int n, bVector3 *out) {
    if (ValidShaker(n))
        CameraShakers[n].GetValue(out);
    else
        *out = bVector3(0, 0, 0);
}

void ForceCameraShake(int n, bVector3 *v) {
    if (ValidShaker(n) && v)
        CameraShakers[n].StartShaking(v, 0.6f, kShakeFrequency);
}

void MaybeCameraShake(int n, bVector3 *impulse) {
    if (!ValidShaker(n) || !impulse)
        return;
    const bVector3 b(impulse->x * vShakeAccelBias.x, impulse->y * vShakeAccelBias.y,
                     impulse->z * vShakeAccelBias.z);
    float m = Length(b);
    const float *c = fShakeIntensityCoeffs;
    if (m < c[0])
        return;
    const float full = m;
    // Capping keeps t within 0 to 1; the uncapped length stays in full, which line s needs to
    // scale b to exactly the chosen amplitude.
    m = std::fmin(m, c[1]);
    const float t = (m - c[0]) / (c[1] - c[0]);
    const float amplitude = c[2] + t * (c[3] - c[2]);
    const float duration = c[4] + t * (c[5] - c[4]);
    if (!(CameraShakers[n].GetAmplitude() < amplitude))
        return;
    const float s = amplitude / full;
    const bVector3 v(b.x * s, b.y * s, b.z * s);
    CameraShakers[n].StartShaking(&v, duration, kShakeFrequency);
}

void ApplyCameraShake(int view, bMatrix4 *matrix) {
    const int n = ShakerOfView(view);
    if (Sim::GetSpeed() < 1.0f || n < 0 || !matrix)
        return;
    bVector3 s;
    GetShake(n, &s);
    // With w at 0 the shake is turned as a direction, without the matrix's translation.
    bVector4 s4(s.x, s.y, s.z, 0.0f), l;
    eMulVector(&l, matrix, &s4);
    bMatrix4 r{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    eRotateX(&r, &r, Angle(vShakeRotation.x * (l.z + l.y)));
    eRotateY(&r, &r, Angle(vShakeRotation.y * l.x));
    eRotateZ(&r, &r, Angle(vShakeRotation.z * (l.x + l.y)));
    eMulMatrix(matrix, matrix, &r);
}

// Leaves out untouched in slow motion or for a view without a shaker, so the caller must set it
// beforehand.
void ApplyHudShake(int view, float &out) {
    const int n = ShakerOfView(view);
    if (Sim::GetSpeed() < 1.0f || n < 0)
        return;
    bVector3 s;
    GetShake(n, &s);
    out = Length(s);
}

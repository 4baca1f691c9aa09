/*
 * Turns the world-to-camera matrix a caller sets into a full camera key: position, direction,
 * target and the rate at which each value changed since the last call. SetCameraMatrix is the
 * centre of it. The plain setters only edit CurrentKey, so what they change enters the rates at
 * the next SetCameraMatrix. ApplyNoise is a separate step that wobbles the matrix it is handed,
 * using the waves and filter state kept in the same key, so the wobble shows in position and rates
 * only when that matrix is then set. StopUpdating is shared by all the cameras.
 */
#include "Camera/Camera.hpp"

#include "Lumivex/eMathE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Misc/Timer.hpp"

#include <cmath>

int Camera::StopUpdating = 0;

#include "Camera/CameraNoiseTables.inc"

Camera Player1Camera;
Camera Player2Camera;
Camera FlailerCamera;
Camera Player1RVMCamera;
Camera Player1PIPCamera;
Camera testCam;

namespace {

constexpr float kPi = 3.14159265358979f;

// A bAngle splits a full turn into 65536 units, so 16384 is a right angle and gives pi / 2.
float AngleRadians(bAngle a) {
    return static_cast<float>(a) * (2.0f * kPi / 65536.0f);
}

// The step through int lets a negative angle wrap into the unsigned type: -pi / 2 is about -16384
// and is stored as about 49152.
bAngle RadiansToAngle(float r) {
    return static_cast<bAngle>(static_cast<int>(r * (65536.0f / (2.0f * kPi))));
}

void Sub4(bVector3 &out, const bVector3 &a, const bVector3 &b, float r) {
    out.x = (a.x - b.x) * r;
    out.y = (a.y - b.y) * r;
    out.z = (a.z - b.z) * r;
    out.pad = (a.pad - b.pad) * r;
}

void Rate(WaveData3 &out, const WaveData3 &a, const WaveData3 &b, float r) {
    Sub4(out.frequency, a.frequency, b.frequency, r);
    Sub4(out.amplitude, a.amplitude, b.amplitude, r);
}

} // namespace

Camera::Camera() {
    CameraParams &k = CurrentKey;
    k.NearZ = 0.5f;
    k.FarZ = 10000.0f;
    k.TargetDistance = 10.0f;
    // 14017 of 65536 units, about 77 degrees.
    k.FieldOfView = 0x36C1;
    k.SimTimeMultiplier = 1.0f;
    k.LB_height = 0.0f;
    k.FadeColor = bVector4(0, 0, 0, 0);
    k.FocalDistance = k.DepthOfField = k.DOFFalloff = k.DOFMaxIntensity = 0.0f;
    LastDisparateTime = RealTimeFrames;
    ResetNoise();
    const bMatrix4 start{bVector4(1, 0, 0, 0), bVector4(0, -1, 0, 0), bVector4(0, 0, -1, 100),
                         bVector4(0, 0, 1200, 1)};
    SetCameraMatrix(start, 1.0f);
    // The first call measures its rates against an all-zero key. The second compares the start
    // pose with itself, so a new camera has zero velocity and a valid previous key.
    SetCameraMatrix(start, 1.0f);
}

// Render (x, y, z) is simulation (-y, z, x): a camera at render (10, 2, 5) is at (-2, 5, 10), with
// height in y.
UMath::Vector3 Camera::GetPositionSimSpace() const {
    const bVector3 &p = CurrentKey.Position;
    return UMath::Vector3(-p.y, p.z, p.x);
}

void Camera::SetCameraMatrix(const bMatrix4 &matrix, float dt) {
    if (StopUpdating)
        return;
    // Against the key as the last call left it, so that values set in
    // between (field of view, clip, fade) have their rates too.
    PreviousKey = KeyAsSet;
    ElapsedTime = dt;
    CameraParams &k = CurrentKey;
    k.Matrix = matrix;
    bMatrix4 t;
    bTransposeMatrix(&t, &matrix);
    t.v0.w = t.v1.w = t.v2.w = 0.0f;
    const bVector4 &tr = matrix.v3;
    // The eye is the translation taken back through the transposed rotation, negated. This is the
    // inverse only while the matrix is a pure rotation and translation; a scaled matrix would give
    // a wrong position. The constructor's matrix gives (0, 0, 1200), looking down z.
    k.Position.x = -(tr.x * t.v0.x + tr.y * t.v1.x + tr.z * t.v2.x);
    k.Position.y = -(tr.x * t.v0.y + tr.y * t.v1.y + tr.z * t.v2.y);
    k.Position.z = -(tr.x * t.v0.z + tr.y * t.v1.z + tr.z * t.v2.z);
    k.Position.pad = 0.0f;
    const bVector4 &d = t.v2;
    const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    const float inv = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
    k.Direction = bVector3(d.x * inv, d.y * inv, d.z * inv);
    k.Target = bVector3(k.Position.x + k.Direction.x * k.TargetDistance,
                        k.Position.y + k.Direction.y * k.TargetDistance,
                        k.Position.z + k.Direction.z * k.TargetDistance);
    // One-shot, for a cut. With the previous key equal to the current one every difference is
    // zero, and an elapsed time of 1 gets past the test below even for a dt of 0, so the old rates
    // really are overwritten.
    if (bClearVelocity) {
        bClearVelocity = false;
        PreviousKey = CurrentKey;
        ElapsedTime = 1.0f;
    }
    // Stored before the early return, so a call with dt 0 still becomes the base of the next
    // difference; only VelocityKey keeps its older rates.
    KeyAsSet = CurrentKey;
    if (!(ElapsedTime > 0.0f))
        return;
    const float r = 1.0f / ElapsedTime;
    const CameraParams &p = PreviousKey;
    CameraParams &v = VelocityKey;
    Sub4(v.Position, k.Position, p.Position, r);
    Sub4(v.Direction, k.Direction, p.Direction, r);
    Sub4(v.Target, k.Target, p.Target, r);
    v.TargetDistance = (k.TargetDistance - p.TargetDistance) * r;
    v.FocalDistance = (k.FocalDistance - p.FocalDistance) * r;
    v.DepthOfField = (k.DepthOfField - p.DepthOfField) * r;
    v.DOFFalloff = (k.DOFFalloff - p.DOFFalloff) * r;
    v.DOFMaxIntensity = (k.DOFMaxIntensity - p.DOFMaxIntensity) * r;
    v.NearZ = (k.NearZ - p.NearZ) * r;
    v.FarZ = (k.FarZ - p.FarZ) * r;
    v.LB_height = (k.LB_height - p.LB_height) * r;
    v.SimTimeMultiplier = (k.SimTimeMultiplier - p.SimTimeMultiplier) * r;
    v.FadeColor = bVector4((k.FadeColor.x - p.FadeColor.x) * r, (k.FadeColor.y - p.FadeColor.y) * r,
                           (k.FadeColor.z - p.FadeColor.z) * r, (k.FadeColor.w - p.FadeColor.w) * r);
    for (int i = 0; i < 3; ++i) {
        Rate(v.PosNoise[i], k.PosNoise[i], p.PosNoise[i], r);
        Rate(v.RotNoise[i], k.RotNoise[i], p.RotNoise[i], r);
    }
    Sub4(v.PosNoise2Value, k.PosNoise2Value, p.PosNoise2Value, r);
    Sub4(v.RotNoise2Value, k.RotNoise2Value, p.RotNoise2Value, r);
    // The 16-bit difference takes the short way round the wrap: from 0xFFF0 to 0x0010 is +32, not
    // -65504. A negative rate is stored in the unsigned bAngle, so readers have to take it as
    // signed.
    const int16_t dfov = static_cast<int16_t>(static_cast<uint16_t>(k.FieldOfView - p.FieldOfView));
    // Rounded: 1/60 s is not exact in floats, and truncating its rate would
    // lose a whole unit.
    v.FieldOfView = static_cast<bAngle>(static_cast<int>(std::nearbyint(static_cast<float>(dfov) * r)));
}

void Camera::SetNoiseFrequency(int wave, const bVector4 &v) {
    CurrentKey.PosNoise[wave].frequency = bVector3(v.x, v.y, 1.0f);
    CurrentKey.RotNoise[wave].frequency = bVector3(v.z, v.w, 1.0f);
}

// Each wave drives only x and y of position and of rotation. The zero z amplitude silences the
// third axis whatever its frequency. The wave index is not checked and must be 0 to 2.
void Camera::SetNoiseAmplitude(int wave, const bVector4 &v) {
    CurrentKey.PosNoise[wave].amplitude = bVector3(v.x, v.y, 0.0f);
    CurrentKey.RotNoise[wave].amplitude = bVector3(v.z, v.w, 0.0f);
}

void Camera::ResetNoise() {
    for (int i = 0; i < 3; ++i) {
        CurrentKey.PosNoise[i] = WaveData3{bVector3(1, 1, 1), bVector3(0, 0, 0)};
        CurrentKey.RotNoise[i] = WaveData3{bVector3(1, 1, 1), bVector3(0, 0, 0)};
    }
    CurrentKey.PosNoise2Value = bVector3(0, 0, 0);
    CurrentKey.RotNoise2Value = bVector3(0, 0, 0);
}

// An integer hash mapped to -1 to 1; the same x always gives the same value, about -0.28 for 0.
// The arithmetic is unsigned because it relies on wrapping, which is undefined for signed
// integers.
float Camera::NoiseBase(int x) {
    uint32_t u = static_cast<uint32_t>(x);
    u = (u << 13) ^ u;
    const uint32_t n = (u * (u * u * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return 1.0f - static_cast<float>(n) / 1073741824.0f;
}

float Camera::NoiseInterpolated(float x) {
    int i = static_cast<int>(x);
    // The cast truncates toward zero, so negative fractions are moved down to the floor: -1.25
    // becomes cell -2 with f = 0.75. Without this f would be negative and the blend would
    // extrapolate.
    if (x < 0.0f && static_cast<float>(i) != x)
        i -= 1;
    const float f = x - static_cast<float>(i);
    return f * NoiseBase(i + 1) + (1.0f - f) * NoiseBase(i);
}

// Six octaves, each at twice the frequency and half the weight of the one before, so the sum stays
// within 63/32 and can exceed 1.
float Camera::Noise(float x) {
    float sum = 0.0f, weight = 1.0f, scale = 1.0f;
    for (int k = 0; k < 6; ++k) {
        sum += weight * NoiseInterpolated(x * scale);
        weight *= 0.5f;
        scale *= 2.0f;
    }
    return sum;
}

float Camera::Noise2(float x) {
    float sum = 0.0f;
    for (int j = 0; j < 3; ++j)
        sum += Noise2_Amplitude[j] * NoiseInterpolated(x * Noise2_Frequency[j]);
    return sum;
}

namespace {

// One set of three waves summed; wave 2 goes through its low-pass state.
bVector3 SampleWaves(const WaveData3 *waves, bVector3 &lowPass, float time) {
    bVector3 sum(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const WaveData3 &w = waves[i];
        const float ax = w.frequency.x * time, ay = w.frequency.y * time, az = w.frequency.z * time;
        bVector3 s;
        if (i < 2) {
            // A silent axis adds nothing: its octaves are not summed.
            s.x = w.amplitude.x != 0.0f ? Camera::Noise(ax) : 0.0f;
            s.y = w.amplitude.y != 0.0f ? Camera::Noise(ay) : 0.0f;
            s.z = w.amplitude.z != 0.0f ? Camera::Noise(az) : 0.0f;
        } else {
            // The filter moves 5% of the way per call, not per second: a steady input of 1 gives
            // 0.05, then 0.0975. Calling ApplyNoise twice in a frame advances it twice. It also
            // runs at zero amplitude.
            lowPass.x = lowPass.x * 0.95f + Camera::Noise2(ax) * 0.05f;
            lowPass.y = lowPass.y * 0.95f + Camera::Noise2(ay) * 0.05f;
            lowPass.z = lowPass.z * 0.95f + Camera::Noise2(az) * 0.05f;
            s = lowPass;
        }
        sum.x += s.x * w.amplitude.x;
        sum.y += s.y * w.amplitude.y;
        sum.z += s.z * w.amplitude.z;
    }
    return sum;
}

// 90 degrees gives 5898240 / 360 = 16384. The scaled value has to fit an int, so the input must
// stay below 32768 degrees.
bAngle DegreesToAngle(float degrees) {
    return static_cast<bAngle>(static_cast<int>(degrees * 65536.0f) / 360);
}

} // namespace

void Camera::ApplyNoise(bMatrix4 *matrix, float time, float scale) {
    bVector3 p = SampleWaves(CurrentKey.PosNoise, CurrentKey.PosNoise2Value, time);
    bVector3 r = SampleWaves(CurrentKey.RotNoise, CurrentKey.RotNoise2Value, time);
    p = bVector3(p.x * scale, p.y * scale, p.z * scale);
    r = bVector3(r.x * scale, r.y * scale, r.z * scale);
    bMatrix4 noise{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                   bVector4(p.x, p.y, p.z, 1)};
    // Only the x rotation is scaled by the field of view; y and z keep their full angle.
    eRotateX(&noise, &noise, FovRelativeAngle(DegreesToAngle(r.x)));
    eRotateY(&noise, &noise, DegreesToAngle(r.y));
    eRotateZ(&noise, &noise, DegreesToAngle(r.z));
    // Measures the position offset alone, after scale; rotation noise does not count.
    NoiseIntensity = bLength(&p);
    eMulMatrix(matrix, matrix, &noise);
}

// Scales the sine of the angle by the ratio of the half-angle sines. With a half view of 30
// degrees against a baseline half of 45, the ratio is about 0.707 and a 2 degree swing shrinks to
// about 1.41.
bAngle Camera::FovRelativeAngle(bAngle a) const {
    const float s = std::sin(AngleRadians(a)) * std::sin(AngleRadians(CurrentKey.FieldOfView) * 0.5f) /
                    std::sin(AngleRadians(aBaselineFovNoise) * 0.5f);
    // A view wider than the baseline can push the sine past 1, where asin would return NaN.
    return RadiansToAngle(std::asin(std::fmax(-1.0f, std::fmin(1.0f, s))));
}

void Camera::ProjectNormalized(const bVector3 *world, bVector2 *out) const {
    bVector3 v;
    eMulVector(&v, &CurrentKey.Matrix, world);
    if (v.z == 0.0f) {
        *out = bVector2(0.0f, 0.0f);
        return;
    }
    const float half = AngleRadians(CurrentKey.FieldOfView) * 0.5f;
    const float t = std::sin(half) / std::cos(half);
    const float w = static_cast<float>(eGetScreenWidth()), h = static_cast<float>(eGetScreenHeight());
    // Both results are 1 at the screen edge. The field of view is horizontal, so the vertical
    // tangent shrinks by h / w: at 90 degrees on 1280 by 720, a point at (5, 5, 10) gives 0.5 and
    // about 0.89.
    out->x = (v.x / v.z) / t;
    out->y = (v.y / v.z) / (t * h / w);
}

const bVector3 *Camera::GetUpVec() const {
    static bVector3 up;
    const bMatrix4 &m = CurrentKey.Matrix;
    // The second column of a world-to-camera matrix is the camera's y axis in world space.
    up = bVector3(m.v0.y, m.v1.y, m.v2.y);
    const float l = bLength(&up);
    if (l > 0.0f)
        up = bVector3(up.x / l, up.y / l, up.z / l);
    return &up;
}

bool gUsingDriftCam = false;

/*
 * Poses a camera each frame from the values of the current take. UpdateFrameBegin sets the time
 * scale and lets the channel manager run; UpdateFrameEnd then reads the take, builds one world
 * matrix, passes it through shake and constraints and hands it to the camera. The anchor supplies
 * the position, orientation, velocity and acceleration that anchor-relative shots follow, and a
 * null anchor is replaced by zero vectors and a +x forward. Smoothed heading, smoothed
 * acceleration and the bungee pose persist between frames. In matrices here row 0 is forward, row
 * 1 left, row 2 up and row 3 position; angles are 16-bit, 65536 to a turn.
 */
#include "ICE/runtime/common/ICECameraMover.hpp"

#include "ICE/runtime/common/ICEManager.hpp"
#include "ICE/runtime/common/ICETake.hpp"
#include "Nokra/FastMem.hpp"

FASTMEM_CLASS_OPERATORS(ICECameraMover)

namespace ICE {

// Offset per unit of smoothed acceleration, by axis, then its limits. The z range is lopsided: at
// most 0.2 one way but 1.0 the other.
const Vector3 IceAccelLagScale = {0.05f, 0.05f, 0.02f};
const Vector3 IceAccelLagMin = {-1.0f, -1.0f, -0.2f};
const Vector3 IceAccelLagMax = {1.0f, 1.0f, 1.0f};

// Hashes an integer to a repeatable value from -1 to 1. The arithmetic is unsigned because it is
// meant to wrap, which would be undefined on int. For n = 0 the masked sum is 1376312589, giving 1
// - 1.2818 = -0.2818.
float NoiseBase(int n) {
    uint32_t u = static_cast<uint32_t>(n);
    u = (u << 13) ^ u;
    const uint32_t v = (u * (u * u * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return 1.0f - static_cast<float>(v) / 1073741824.0f;
}

// Blends linearly between the hashes of the two neighbouring integers. Floor, not truncation,
// keeps f within 0 to 1 below zero: x = -0.25 gives fl = -1 and f = 0.75.
float NoiseInterpolated(float x) {
    const float fl = std::floor(x);
    const int i = bFloatToInt(fl);
    const float f = x - fl;
    const float a = NoiseBase(i);
    // The step is made in unsigned so that adding one to the largest int stays defined.
    const float b = NoiseBase(static_cast<int>(static_cast<uint32_t>(i) + 1u));
    return a + (b - a) * f;
}

// Sums six octaves, each at twice the frequency and half the weight of the one before. The weights
// add up to 1.96875, so the result can pass 1 in size, and Noise(0) is about -0.55, not zero.
float Noise(float x) {
    float sum = 0.0f, weight = 1.0f, scale = 1.0f;
    for (int k = 0; k < 6; ++k) {
        sum += weight * NoiseInterpolated(x * scale);
        weight *= 0.5f;
        scale *= 2.0f;
    }
    return sum;
}

// Scales an angle, through its sine, by the sine of half the field of view relative to that of 30
// degrees (0x10000 / 12). At fov = 10922, about 60 degrees, the ratio is 1 and the angle is kept;
// a narrower view shrinks it, so a shake looks about as strong when zoomed in. A fov of 0 gives 0.
uint16_t FovRelativeAngle(uint16_t fov, uint16_t angle) {
    return ASin(Sin(angle) * Sin(static_cast<uint16_t>(fov / 2)) / Sin(0x10000 / 12));
}

} // namespace ICE

namespace {

// Has static storage, so its address can stand in for a vector the anchor does not supply.
const ICE::Vector3 kZero = {0, 0, 0};

// Views the first three floats of a four-float row as a vector. The pointer aims into the matrix,
// so a later SetRow on that row changes what it reads.
const ICE::Vector3 *Row(const ICE::Matrix4 *m, int i) {
    return reinterpret_cast<const ICE::Vector3 *>(&(&m->v0)[i]);
}
// Axis rows take w = 0 and the position row w = 1, so that translation applies to points.
void SetRow(ICE::Matrix4 *m, int i, const ICE::Vector3 &v, float w) {
    (&m->v0)[i] = {v.x, v.y, v.z, w};
}
ICE::Vector3 Add(const ICE::Vector3 &a, const ICE::Vector3 &b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
ICE::Vector3 Sub(const ICE::Vector3 &a, const ICE::Vector3 &b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
ICE::Vector3 Scale(const ICE::Vector3 &a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
ICE::Vector3 CrossOf(const ICE::Vector3 &a, const ICE::Vector3 &b) {
    ICE::Vector3 r;
    ICE::Cross(&r, &a, &b);
    return r;
}
ICE::Vector3 Normalized(const ICE::Vector3 &a) {
    ICE::Vector3 r;
    ICE::Normalize(&r, &a);
    return r;
}

} // namespace

// The mover owns the anchor and the camera, which the destructor deletes; the take is only
// borrowed. The shake takes must exist before RegisterShakeData, which skips empty slots.
ICECameraMover::ICECameraMover(int, ICECameraAnchor *anchor, ICETake *take, ICECamera *camera)
    : mAnchor(anchor), mTakePtr(take), mCamera(camera) {
    for (ICETake *&t : mShakeTakes)
        t = new ICETake;
    RegisterShakeData();
    if (mCamera)
        mCamera->Reset();
    mAccelOffset = new ICE::Cubic3D;
    mForward = new ICE::Cubic3D;
    const ICE::Vector3 *pos = mAnchor ? mAnchor->GetPosition() : nullptr;
    const ICE::Matrix4 *rot = mAnchor ? mAnchor->GetOrientation() : nullptr;
    mBungeePlayerPos = pos ? *pos : kZero;
    mBungeePlayerFwd = rot ? *Row(rot, 0) : ICE::Vector3{1, 0, 0};
}

ICECameraMover::~ICECameraMover() {
    for (ICETake *&t : mShakeTakes) {
        if (t)
            t->SetDataPointers(nullptr, false);
        delete t;
        t = nullptr;
    }
    if (TheICEManager.mChannelManager)
        TheICEManager.mChannelManager->Init();
    delete mAccelOffset;
    delete mForward;
    if (mCamera) {
        mCamera->SetSimTimeMultiplier(1.0f);
        mCamera->Reset();
        delete mCamera;
    }
    delete mAnchor;
    // Only a mover that is still the registered one clears the registration, so one registered
    // since stays in place.
    if (TheICEManager.mCameraMover == this)
        TheICEManager.Register(static_cast<ICECameraMover *>(nullptr));
}

// The group's index in the shake context is the shake type, so the order of the groups decides
// which recording a type plays.
void ICECameraMover::RegisterShakeData() {
    const ICEContext *shake = TheICEContextManager.GetContextByID(eICE_SHAKE_DATA);
    for (int i = 0; i < kNumShakeTakes; ++i) {
        const ICEGroup *g = shake ? shake->GetCameraGroupByIndex(i) : nullptr;
        ICETakeData *take = g ? g->GetTake(0) : nullptr;
        // A shake type without recorded data reads no keys.
        if (mShakeTakes[i])
            mShakeTakes[i]->SetData(take, 0.0f);
    }
}

int ICECameraMover::GetNumShakeTakeKeys(int type) const {
    if (type < 0 || type >= kNumShakeTakes || !mShakeTakes[type])
        return 0;
    return mShakeTakes[type]->Channels[eICE_CHANNEL_SHAKE_DATA].nKeys;
}

float ICECameraMover::GetShakeValue(int type, int element, int key) const {
    if (type < 0 || type >= kNumShakeTakes || !mShakeTakes[type])
        return 0.0f;
    return mShakeTakes[type]->GetValueFloat(element, static_cast<uint16_t>(key));
}

void ICECameraMover::OnTakeChange() {
    // No interval has index -1, so the next UpdateHardCuts examines the new take's interval even
    // when its index equals the old one.
    mHardCutInterval = -1;
    mSimTime = 1.0f;
    mLockToRenderObject = false;
    if (TheICEManager.mChannelManager)
        TheICEManager.mChannelManager->OnTakeChange();
}

bool ICECameraMover::SceneQueueing() const {
    ICEScene *scene = TheICESceneManager ? TheICESceneManager->GetActiveScene() : nullptr;
    return scene && scene->IsQueueing();
}

// The key holds a percentage: 50 gives 0.5, while 0 is raised to 0.01 so time does not stop, and
// 250 is cut to 1.
void ICECameraMover::UpdateSimTime() {
    mSimTime =
        ICE::Clamp(static_cast<float>(mTakePtr->Values[eICE_KEY_TIME_SCALE].SignedInt) * 0.01f, 0.01f, 1.0f);
    if (mCamera)
        mCamera->SetSimTimeMultiplier(mSimTime);
}

void ICECameraMover::UpdateFrameBegin(float dt) {
    if (!mTakePtr || SceneQueueing())
        return;
    UpdateSimTime();
    if (TheICEManager.mChannelManager)
        TheICEManager.mChannelManager->UpdateFrameBegin(mTakePtr, dt);
}

void ICECameraMover::UpdateFrameEnd(float dt) {
    if (!mTakePtr || SceneQueueing())
        return;
    // The order matters: the lens is set before the shake, which reads the camera's field of view,
    // and the constraints come last so they work on the shaken position.
    ICE::Matrix4 m;
    ICE::IdentityMatrix(&m);
    UpdateForwardVector(dt);
    UpdateTransformationMatrix(&m, dt);
    UpdateHardCuts(dt);
    UpdateLens(dt);
    UpdateShake(&m, dt);
    UpdateConstraints(&m, dt);
    if (TheICEManager.mChannelManager)
        TheICEManager.mChannelManager->UpdateFrameEnd(mTakePtr, dt);
    // While paused the camera keeps its matrix and the scaled time is saved up. After three paused
    // frames of 0.016 at full speed, the next running frame passes 0.064, so no time is lost to
    // the camera.
    if (mPaused) {
        mPausedTime += dt * mSimTime;
    } else {
        if (mCamera)
            mCamera->SetCameraMatrix(m, dt * mSimTime + mPausedTime);
        mPausedTime = 0.0f;
    }
}

// Feeds the smoothed heading used by the lag option. It runs on every updated frame, whether or
// not lag is on, so the heading is current when a shot turns lag on.
void ICECameraMover::UpdateForwardVector(float dt) {
    const ICE::Vector3 *vel = mAnchor ? mAnchor->GetVelocity() : nullptr;
    const ICE::Matrix4 *rot = mAnchor ? mAnchor->GetOrientation() : nullptr;
    ICE::Vector3 v = vel ? *vel : kZero;
    const ICE::Vector3 f = rot ? *Row(rot, 0) : ICE::Vector3{1, 0, 0};
    const float vf = ICE::Dot(&v, &f);
    // Moving backwards, the velocity is mirrored along the facing so the camera does not swing
    // round: facing (1, 0, 0), a velocity of (-10, 2, 0) becomes (10, 2, 0).
    if (vf < 0.0f)
        v = Sub(v, Scale(f, 2.0f * vf));
    // Up to speed 8 the facing alone counts, from 21 the direction of travel alone; at 14.5 each
    // has half the weight.
    const float w = ICE::Clamp((ICE::Length(&v) - 8.0f) / 13.0f, 0.0f, 1.0f);
    const ICE::Vector3 d = Add(Scale(Normalized(v), w), Scale(f, 1.0f - w));
    mForward->SetValDesired(&d);
    mForward->Update(dt * mSimTime);
}

// Smooths the acceleration, then scales and clamps it. Once settled, (10, 0, -30) scales to (0.5,
// 0, -0.6) and is clamped to (0.5, 0, -0.2). The smoothing advances only on calls, which come only
// while lag is on.
void ICECameraMover::UpdateAccelOffset(ICE::Vector3 *out, float dt) {
    const ICE::Vector3 *accel = mAnchor ? mAnchor->GetAcceleration() : nullptr;
    mAccelOffset->SetValDesired(accel ? accel : &kZero);
    mAccelOffset->Update(dt * mSimTime);
    ICE::Vector3 a;
    mAccelOffset->GetVal(&a);
    a = {a.x * ICE::IceAccelLagScale.x, a.y * ICE::IceAccelLagScale.y, a.z * ICE::IceAccelLagScale.z};
    ICE::Clamp(out, &a, &ICE::IceAccelLagMin, &ICE::IceAccelLagMax);
}

// Takes p to world space in place. Space 0 is the full frame of the anchor or avatar, 2 adds only
// its position, 3 is the active scene's frame, and other values leave p as it is. Avatars count
// from 1; 0 or less means the anchor. The noRoll, lag and bungee options act only in space 0, and
// lag only for the anchor.
void ICECameraMover::TransformToWorld(ICE::Vector3 *p, int space, int avatar, bool noRoll, bool lag,
                                      bool bungee, float t) {
    // An avatar the scene does not have stands for the anchor.
    if (avatar > 0 && (!TheICESceneManager || avatar - 1 >= TheICESceneManager->GetAvatarCount()))
        avatar = 0;
    const ICE::Matrix4 *anchorRot = mAnchor ? mAnchor->GetOrientation() : nullptr;
    const ICE::Vector3 *anchorPos = mAnchor ? mAnchor->GetPosition() : nullptr;
    if (space == 2) {
        const ICE::Vector3 *at =
            avatar > 0 ? TheICESceneManager->GetAvatarPosition(avatar - 1, mLockToRenderObject) : anchorPos;
        if (at)
            *p = Add(*p, *at);
        return;
    }
    if (space == 3) {
        ICE::Matrix4 f;
        ICE::IdentityMatrix(&f);
        if (ICEScene *scene = TheICESceneManager ? TheICESceneManager->GetActiveScene() : nullptr) {
            f = scene->GetOrientation();
            SetRow(&f, 3, scene->GetPosition(), 1.0f);
        }
        ICE::MulMatrix(p, &f, p);
        return;
    }
    if (space != 0)
        return;
    ICE::Matrix4 f;
    ICE::IdentityMatrix(&f);
    if (avatar > 0) {
        if (const ICE::Matrix4 *o = TheICESceneManager->GetAvatarOrientation(avatar - 1, mLockToRenderObject))
            f = *o;
        if (const ICE::Vector3 *at = TheICESceneManager->GetAvatarPosition(avatar - 1, mLockToRenderObject))
            SetRow(&f, 3, *at, 1.0f);
    } else if (!lag) {
        if (anchorRot)
            f = *anchorRot;
        SetRow(&f, 3, anchorPos ? *anchorPos : kZero, 1.0f);
    } else {
        // Builds the frame from the smoothed heading instead of the anchor's own forward, keeping
        // the anchor's up as the reference for the left axis.
        ICE::Vector3 fwd;
        mForward->GetVal(&fwd);
        fwd = Normalized(fwd);
        const ICE::Vector3 up0 = anchorRot ? *Row(anchorRot, 2) : ICE::Vector3{0, 0, 1};
        const ICE::Vector3 left = CrossOf(up0, fwd);
        SetRow(&f, 0, fwd, 0.0f);
        SetRow(&f, 1, left, 0.0f);
        SetRow(&f, 2, CrossOf(fwd, left), 0.0f);
        SetRow(&f, 3, anchorPos ? *anchorPos : kZero, 1.0f);
    }
    // Levels the frame by flattening forward, which drops pitch as well as roll: forward (0.8, 0,
    // 0.6) becomes (1, 0, 0), with left (0, 1, 0) and up (0, 0, 1). The position row is kept.
    if (noRoll) {
        ICE::Vector3 fwd = *Row(&f, 0);
        fwd.z = 0.0f;
        fwd = Normalized(fwd);
        const ICE::Vector3 left = CrossOf(ICE::Vector3{0, 0, 1}, fwd);
        SetRow(&f, 0, fwd, 0.0f);
        SetRow(&f, 1, left, 0.0f);
        SetRow(&f, 2, CrossOf(fwd, left), 0.0f);
    }
    if (bungee) {
        // The share of the gap closed per call runs from 0.1 at t = 0 to 1 at t = 1, where the
        // pose meets its target. The stored pose is shared by eye and look: with both in space 0
        // on one target at t = 0, the eye sees 10% of the position gap closed and the look 19%.
        const float k = 0.9f * t + 0.1f;
        mBungeePlayerPos = Add(mBungeePlayerPos, Scale(Sub(*Row(&f, 3), mBungeePlayerPos), k));
        mBungeePlayerFwd = Normalized(Add(mBungeePlayerFwd, Scale(Sub(*Row(&f, 0), mBungeePlayerFwd), k)));
        const ICE::Vector3 oldUp = *Row(&f, 2);
        const ICE::Vector3 left = CrossOf(oldUp, mBungeePlayerFwd);
        SetRow(&f, 0, mBungeePlayerFwd, 0.0f);
        SetRow(&f, 1, left, 0.0f);
        SetRow(&f, 2, CrossOf(mBungeePlayerFwd, left), 0.0f);
        SetRow(&f, 3, mBungeePlayerPos, 1.0f);
    }
    ICE::MulMatrix(p, &f, p);
}

// Aims row 0 from eye to look and derives the other axes from an up reference: the anchor's up
// when locked to the render object, else world z. The line of sight must not run along that
// reference, or the cross product has no direction to give.
void ICECameraMover::CreateWorldCameraMatrix(ICE::Matrix4 *m, const ICE::Vector3 *eye,
                                             const ICE::Vector3 *look, uint16_t roll, bool lockToRender) {
    const ICE::Vector3 forward = Normalized(Sub(*look, *eye));
    const ICE::Matrix4 *rot = mAnchor ? mAnchor->GetOrientation() : nullptr;
    const ICE::Vector3 up0 = lockToRender && rot ? *Row(rot, 2) : ICE::Vector3{0, 0, 1};
    // Normalized because the cross product's length is the sine of the angle between its inputs:
    // 0.87 when looking 60 degrees away from up0.
    const ICE::Vector3 left = Normalized(CrossOf(up0, forward));
    SetRow(m, 0, forward, 0.0f);
    SetRow(m, 1, left, 0.0f);
    SetRow(m, 2, CrossOf(forward, left), 0.0f);
    SetRow(m, 3, *eye, 1.0f);
    ICE::RotateX(m, m, roll);
}

void ICECameraMover::UpdateTransformationMatrix(ICE::Matrix4 *m, float dt) {
    const ICEValue *v = mTakePtr->Values;
    ICE::Vector3 eye = {v[eICE_KEY_EYE_X].Float, v[eICE_KEY_EYE_Y].Float, v[eICE_KEY_EYE_Z].Float};
    ICE::Vector3 look = {v[eICE_KEY_LOOK_X].Float, v[eICE_KEY_LOOK_Y].Float, v[eICE_KEY_LOOK_Z].Float};
    const float t = mTakePtr->fParameter;
    const bool lag = v[eICE_INTERVAL_PLAYER_SPACE_LAG].SignedInt != 0;
    const bool bungee = v[eICE_INTERVAL_PLAYER_SPACE_BUNGEE].SignedInt != 0;
    const bool noRoll = v[eICE_INTERVAL_PLAYER_SPACE_NOROLL].SignedInt != 0;
    const int eyeSpace = v[eICE_INTERVAL_SPACE_EYE].SignedInt;
    const int eyeAvatar = v[eICE_INTERVAL_AVATAR_EYE].SignedInt;
    const int lookSpace = v[eICE_INTERVAL_SPACE_LOOK].SignedInt;
    const int lookAvatar = v[eICE_INTERVAL_AVATAR_LOOK].SignedInt;
    // Settled before the transforms because TransformToWorld passes it on when it fetches an
    // avatar's pose. The eye's space alone decides it, for the look point too.
    mLockToRenderObject = false;
    if (eyeSpace == 0)
        mLockToRenderObject = v[eICE_INTERVAL_PLAYER_SPACE_LOCK_TO_RENDER_OBJECT].SignedInt > 0;
    TransformToWorld(&eye, eyeSpace, eyeAvatar, noRoll, lag, bungee, t);
    // The elevation fix-up is looked up by world position, so it has to follow the transform.
    if (eyeSpace == 3)
        eye.z += TheICEManager.GetAnimElevationFixup(&eye);
    TransformToWorld(&look, lookSpace, lookAvatar, noRoll, lag, bungee, t);
    if (lookSpace == 3)
        look.z += TheICEManager.GetAnimElevationFixup(&look);
    // The same offset is taken from both points, so the camera shifts but its view direction and
    // target distance stay the same.
    if (lag) {
        ICE::Vector3 a;
        UpdateAccelOffset(&a, dt);
        eye = Sub(eye, a);
        look = Sub(look, a);
    }
    // The key counts turns: 0.25 becomes 16384, and -0.25 wraps to 49152, which is the same angle.
    const uint16_t roll = static_cast<uint16_t>(bFloatToInt(v[eICE_KEY_DUTCH].Float * 65536.0f));
    CreateWorldCameraMatrix(m, &eye, &look, roll, mLockToRenderObject);
    if (!mPaused && mCamera) {
        const ICE::Vector3 d = Sub(eye, look);
        mCamera->SetTargetDistance(ICE::Length(&d));
    }
}

void ICECameraMover::UpdateHardCuts(float) {
    const ICEChannel &c = mTakePtr->Channels[eICE_CHANNEL_MAIN];
    const int i = c.nCurrentInterval;
    if (i == mHardCutInterval)
        return;
    // Stored before the cut test, so each entry into an interval is examined once, hard cut or
    // not.
    mHardCutInterval = i;
    if (!c.IsHardCut(i, 0))
        return;
    if (TheICEWorldManager)
        TheICEWorldManager->ResetEffects();
    const ICE::Vector3 *pos = mAnchor ? mAnchor->GetPosition() : nullptr;
    const ICE::Matrix4 *rot = mAnchor ? mAnchor->GetOrientation() : nullptr;
    // Snaps the bungee pose to the anchor so that it does not trail across the cut.
    mBungeePlayerPos = pos ? *pos : kZero;
    mBungeePlayerFwd = rot ? *Row(rot, 0) : ICE::Vector3{1, 0, 0};
}

void ICECameraMover::UpdateLens(float) {
    // The lens is held to the range in the element's description before it is converted to an
    // angle.
    const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(eICE_KEY_LENS_LENGTH);
    const float lens =
        ICE::Clamp(mTakePtr->Values[eICE_KEY_LENS_LENGTH].Float, d->vMinValue.Float, d->vMaxValue.Float);
    if (!mPaused && mCamera)
        mCamera->SetFieldOfView(ICE::ConvertLensLengthToFovAngle(lens));
}

void ICECameraMover::UpdateShake(ICE::Matrix4 *m, float) {
    const ICEValue *v = mTakePtr->Values;
    // Read as unsigned, so a negative type also falls through to the branch that adds no shake.
    const unsigned int type = v[eICE_INTERVAL_SHAKE_TYPE].UnsignedInt;
    const float a = v[eICE_KEY_SHAKE_AMPLITUDE].Float;
    const float f = v[eICE_KEY_SHAKE_FREQUENCY].Float;
    // Shake time comes from the position in the take, not from a running clock, so the same point
    // of a take gives the same shake. Without take data it stays 0.
    float s = mTakePtr->fParameter * (mTakePtr->pTakeData ? mTakePtr->pTakeData->Length : 0.0f);
    ICE::Matrix4 shake;
    ICE::IdentityMatrix(&shake);
    if (type == 0) {
        s *= f;
        // Separate rates keep the four curves from moving together. With amplitude 1, six octaves
        // bound y at about 0.59 and yaw at about 11.8 degrees.
        const float y = ICE::Noise(0.618f * s) * 0.3f * a;
        const float z = ICE::Noise(0.382f * s) * 0.2f * a;
        const float yaw = ICE::Noise(1.618f * s) * 6.0f * a;
        const float pitch = ICE::Noise(1.382f * s) * 4.0f * a;
        const uint16_t fov = mCamera ? mCamera->GetFieldOfView() : 0;
        // 182.04445 is 65536 / 360, degrees to angle units. Without a camera the fov is 0, so both
        // rotations vanish and only the offset remains.
        ICE::RotateZ(&shake, &shake,
                     ICE::FovRelativeAngle(fov, static_cast<uint16_t>(bFloatToInt(yaw * 182.04445f))));
        ICE::RotateY(&shake, &shake,
                     ICE::FovRelativeAngle(fov, static_cast<uint16_t>(bFloatToInt(pitch * 182.04445f))));
        shake.v3 = {0.0f, y, z, 1.0f};
    } else if (type < static_cast<unsigned int>(kNumShakeTakes)) {
        const int t = static_cast<int>(type);
        // Recordings play at 30 keys per unit of shake time and loop: s = 2 and f = 1 with 45 keys
        // gives 60, which wraps to key 15.
        const int key = ICE::SignedMod(bFloatToInt(s * f * 30.0f), GetNumShakeTakeKeys(t));
        const float qx = GetShakeValue(t, eICE_KEY_SHAKE_QUAT_X, key);
        const float qy = GetShakeValue(t, eICE_KEY_SHAKE_QUAT_Y, key);
        const float qz = GetShakeValue(t, eICE_KEY_SHAKE_QUAT_Z, key);
        const float px = GetShakeValue(t, eICE_KEY_SHAKE_POS_X, key);
        const float py = GetShakeValue(t, eICE_KEY_SHAKE_POS_Y, key);
        const float pz = GetShakeValue(t, eICE_KEY_SHAKE_POS_Z, key);
        // The recording uses other axes: its z, x and y go to x, y and z here. The offset below
        // uses the same mapping with each sign reversed.
        ICE::Quat q = {qz * a, qx * a, -qy * a, 0.0f};
        // Past a unit vector part the real part would be the root of a negative.
        const float inner = ICE::Min(1.0f, ICE::Sqrt(q.x * q.x + q.y * q.y + q.z * q.z));
        q.w = ICE::Sqrt(1.0f - inner);
        ICE::QuatToMatrix(&shake, &q);
        shake.v3 = {-pz * a, -px * a, py * a, 1.0f};
    } else {
        return;
    }
    ICE::MulMatrix(m, m, &shake);
}

void ICECameraMover::UpdateConstraints(ICE::Matrix4 *m, float) {
    if (!TheICEWorldManager)
        return;
    const ICE::Vector3 *pos = mAnchor ? mAnchor->GetPosition() : nullptr;
    const ICE::Vector3 *vel = mAnchor ? mAnchor->GetVelocity() : nullptr;
    // Static objects are resolved first, so the dynamic pass starts from the matrix that pass
    // leaves.
    if (mTakePtr->Values[eICE_INTERVAL_AVOID_STATIC_OBJECTS].SignedInt != 0)
        TheICEWorldManager->ResolveAgainstStaticObjects(m, pos ? pos : &kZero);
    if (mTakePtr->Values[eICE_INTERVAL_AVOID_DYNAMIC_OBJECTS].SignedInt != 0)
        TheICEWorldManager->ResolveAgainstDynamicObjects(m, pos ? pos : &kZero, vel ? vel : &kZero);
}

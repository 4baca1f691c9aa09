/*
 * Moves real vehicles along a cinematic's car animations, through the shared table
 * gCarAnimationStates with one slot per car. SetCarAnimationPositions claims slots by storing
 * vehicle handles, and CreateCarAnimationControllers then looks up animations for claimed slots
 * only, so it has to run second. It also adds the control property that binding, updating and
 * unbinding test first. Each update advances a car's controllers, takes bone 1 of the body
 * controller as the pose, converts it to simulation axes, fits it to the ground and feeds inputs
 * and velocity to the vehicle.
 */
#include "Animation/AnimatedCars.hpp"

#include "Animation/AnimBanks.hpp"
#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Animation/NIS.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivGL4Anim/Skeleton.hpp"
#include "World/VehicleRenderConn.hpp"
#include "World/common/WCollisionMgr.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

CarAnimationState gCarAnimationStates[kNumCarAnimationStates];
int gNISUseRoadOrientation = 1;
int AnimCfg_DebugOutput = 0;

namespace {

ISimable *SimableOf(const CarAnimationState &s) {
    return FindSimable(s.mSimable);
}

// Resolves the stored handle on each call, so a car that can no longer be found gives null here
// instead of leaving a stale pointer in the slot.
template <class I> I *Query(const CarAnimationState &s) {
    ISimable *simable = SimableOf(s);
    return simable ? simable->QueryInterface<I>() : nullptr;
}

UMath::Vector3 Cross(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return UMath::Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The three values a steering channel carries in its bone 1's translation.
UMath::Vector3 ChannelValues(const CAnimCtrl *ctrl) {
    // Bone 1 needs at least two matrices; without them the channel reads as three zeros, meaning
    // no input.
    if (!ctrl || ctrl->m_animPart.m_numGlobalMatrices < 2)
        return UMath::Vector3(0, 0, 0);
    const QivGL4::Transform &m = ctrl->m_animPart.m_pGlobalMatrices[1];
    return UMath::Vector3(m.m[3][0], m.m[3][1], m.m[3][2]);
}

// Takes the pointer by reference and nulls it, so destroying a slot's controller twice does
// nothing the second time.
void DestroyCtrl(CAnimCtrl *&ctrl) {
    if (!ctrl)
        return;
    ctrl->m_animPart.Purge();
    ctrl->Cleanup();
    delete ctrl;
    ctrl = nullptr;
}

// A controller of the root skeleton named `name`, its animations name_t
// (and name_q); null when none of them is loaded.
CAnimCtrl *NewCarCtrl(CAnimSkeleton *root, const char *scene, const char *kind, int number, bool rotation) {
    char name[40];
    // Scene "Foo", kind "Car" and number 3 give "FooZPM_Car3", with the animations "FooZPM_Car3_t"
    // and "FooZPM_Car3_q". A 19-character scene name with "CarSteeringB" and two digits takes 37
    // characters, which still fits.
    std::snprintf(name, sizeof(name), "%sZPM_%s%d", scene, kind, number);
    CAnimCtrl *ctrl = new CAnimCtrl;
    if (!ctrl)
        return nullptr;
    ctrl->m_NameHash = bStringHash(name);
    ctrl->m_timeScale = 0.5f;
    ctrl->m_flags |= ANIMCTRL_FORWARD;
    ctrl->m_animPart.Init(root);
    char anim[44];
    std::snprintf(anim, sizeof(anim), "%s_t", name);
    ctrl->CreateFnAnimFromNamehash(bStringHash(anim), 0);
    if (rotation) {
        std::snprintf(anim, sizeof(anim), "%s_q", name);
        ctrl->CreateFnAnimFromNamehash(bStringHash(anim), 1);
    }
    // No animation was found, so the controller is dropped; DestroyCtrl nulls the local pointer
    // and the return below gives null.
    if (!ctrl->m_isAllocated)
        DestroyCtrl(ctrl);
    return ctrl;
}

void ZeroVelocities(IRigidBody *body) {
    const UMath::Vector3 zero(0, 0, 0);
    body->SetLinearVelocity(zero);
    body->SetAngularVelocity(zero);
}

} // namespace

IVehicle *CarAnimationState::GetVehicle() const {
    return Query<IVehicle>(*this);
}

// Makes the next placement of this vehicle count as its first, so it is grounded at rest instead
// of getting a velocity from its old position. Returns null when no claimed slot holds the
// vehicle.
IVehicle *ResetCarAnimState(IVehicle *vehicle) {
    if (!vehicle)
        return nullptr;
    for (CarAnimationState &s : gCarAnimationStates)
        if (s.CarIndex >= 0 && s.GetVehicle() == vehicle) {
            s.HaveLastCarPosition = 0;
            return vehicle;
        }
    return nullptr;
}

// Builds axes whose third row is the normalized v and whose second is perpendicular to it and to
// X. For v = (0, 0, 2.5) the rows are X, Y and Z, so there is no pitch. A zero vector is used as
// it is, which avoids a division by zero.
void GetPitchMatrix(UMath::Vector3 &v, UMath::Matrix4 &m) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    UMath::Vector3 n = length > 0.0f ? UMath::Vector3(v.x / length, v.y / length, v.z / length) : v;
    const UMath::Vector3 c = Cross(n, UMath::Vector3(1, 0, 0));
    m.v0 = UMath::Vector4(1, 0, 0, 0);
    m.v1 = UMath::Vector4(c.x, c.y, c.z, 0);
    m.v2 = UMath::Vector4(n.x, n.y, n.z, 0);
    m.v3 = UMath::Vector4(0, 0, 0, 0);
}

void GetRoadOrientationMatrix(UMath::Vector3 &n, UMath::Matrix4 &m) {
    // A downward normal is turned upward, in the caller's vector too; with (0, -1, 0) left as it
    // is, the car would be turned upside down. Flat ground, (0, 1, 0), gives a = X and b = Z, so
    // the car's orientation is unchanged.
    if (n.y < 0.0f)
        n = UMath::Vector3(-n.x, -n.y, -n.z);
    const UMath::Vector3 a = Cross(n, UMath::Vector3(0, 0, 1));
    const UMath::Vector3 b = Cross(a, n);
    m.v0 = UMath::Vector4(a.x, a.y, a.z, 0);
    m.v1 = UMath::Vector4(n.x, n.y, n.z, 0);
    m.v2 = UMath::Vector4(b.x, b.y, b.z, 0);
    m.v3 = UMath::Vector4(0, 0, 0, 0);
}

// Works out how far the body's centre sits above the ground from its half height and the wheels at
// rest. The neutral values are written first, so a handle without a vehicle leaves a delta of 0
// and an identity pitch.
void SetRideHeight(CarAnimationState *state) {
    state->CarRideHeightDelta = 0.0f;
    state->pitchMatrix =
        bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    ISimable *simable = SimableOf(*state);
    if (!simable || !simable->QueryInterface<IVehicle>())
        return;
    IRigidBody *body = simable->GetRigidBody();
    ICollisionBody *collision = simable->QueryInterface<ICollisionBody>();
    const float gravity = collision ? collision->GetGravity() : -9.81f;
    const float weight = gravity * (body ? body->GetMass() : 0.0f);
    const float halfHeight = body ? body->GetDimension().y : 0.0f;
    float maxPos = 0.0f, spread = 0.0f;
    IChassis *chassis = simable->QueryInterface<IChassis>();
    const int wheels = chassis ? chassis->GetNumWheels() : 0;
    if (wheels > 0) {
        float lo = 0.0f, hi = 0.0f;
        for (int w = 0; w < wheels; ++w) {
            const float h = chassis->GetRideHeight(static_cast<unsigned>(w)) -
                            chassis->GuessCompression(static_cast<unsigned>(w), weight);
            lo = w == 0 ? h : std::fmin(lo, h);
            hi = w == 0 ? h : std::fmax(hi, h);
        }
        maxPos = hi > 0.0f ? hi : 0.0f;
        // Zero or negative, as lo never exceeds hi. Wheel heights 0.30, 0.30, 0.26 and 0.26 give
        // maxPos 0.30 and spread -0.04; with a half height of 0.70 the delta below is 0.70 + 0.30
        // - 0.01 = 0.99.
        spread = lo - hi;
    }
    VehicleRenderConn *conn = VehicleRenderConn::Find(simable->GetWorldID());
    // Tire offsets are read only once the render connection is past loading; until then the pitch
    // stays identity, and nothing here recomputes it later.
    if (conn && conn->GetState() > VehicleRenderConn::S_Loading && conn->GetRenderInfo()) {
        const UMath::Vector4 &front = conn->mAttributes.TireOffsets(0);
        const UMath::Vector4 &rear = conn->mAttributes.TireOffsets(2);
        UMath::Vector3 v(0.0f, spread * 0.5f, front.x - rear.x);
        UMath::Matrix4 pitch;
        GetPitchMatrix(v, pitch);
        state->pitchMatrix = bMatrix4{bVector4(pitch.v0.x, pitch.v0.y, pitch.v0.z, pitch.v0.w),
                                      bVector4(pitch.v1.x, pitch.v1.y, pitch.v1.z, pitch.v1.w),
                                      bVector4(pitch.v2.x, pitch.v2.y, pitch.v2.z, pitch.v2.w),
                                      bVector4(pitch.v3.x, pitch.v3.y, pitch.v3.z, pitch.v3.w)};
    }
    state->CarRideHeightDelta = halfHeight + maxPos + spread * 0.25f;
    if (INIS::mInstance && INIS::mInstance->GetType() == NIS::HUB)
        state->CarRideHeightDelta += 0.035f;
}

// Only frees the slots: handles and controllers stay until ClearCarAnimationController or a new
// claim replaces them.
void CAnimScene::ClearCarAnimStates() {
    for (CarAnimationState &s : gCarAnimationStates)
        s.CarIndex = -1;
}

void CAnimScene::SetCarAnimationPositions() {
    if (mHasCarAnimation)
        ClearCarAnimStates();
    const NisScene *h = mAnimSceneData ? mAnimSceneData->mNisScene : nullptr;
    if (!h)
        return;
    // The scene type decides whether cop cars are claimed as well; an animated-driver scene claims
    // no slots.
    switch (h->SceneType) {
    case NIS_SCENE_INTRO:
    case NIS_SCENE_GENERIC:
        InitCarAnimStatesFromStartingPositions();
        break;
    case NIS_SCENE_END:
    case NIS_SCENE_ARREST:
    case NIS_SCENE_LOCATION_SPECIFIC:
        InitCarAnimStatesFromNIS();
        break;
    default:
        break;
    }
}

namespace {
// Gives null when no cinematic is running, and callers then skip that car.
ISimable *CinematicCar(const char *name) {
    return INIS::mInstance ? INIS::mInstance->GetCar(UCrc32(stringhash32(name))) : nullptr;
}
} // namespace

void CAnimScene::InitCarAnimStatesFromStartingPositions() {
    for (int i = 1; i <= kNumSceneCars; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "car%d", i);
        ISimable *car = CinematicCar(name);
        if (!car)
            continue;
        // "car1" goes to slot 0. A missing car leaves its slot untouched, so slot numbers keep
        // matching the names.
        CarAnimationState &s = gCarAnimationStates[i - 1];
        s.CarIndex = i - 1;
        s.mSimable = car->GetInstanceHandle();
        // The car stays deactivated until CreateCarAnimationControllers finds a body animation for
        // it and activates it again.
        if (IVehicle *v = car->QueryInterface<IVehicle>())
            v->Deactivate();
        // Needs the handle stored above, since the measurement looks the vehicle up through the
        // slot.
        SetRideHeight(&s);
    }
}

void CAnimScene::InitCarAnimStatesFromNIS() {
    InitCarAnimStatesFromStartingPositions();
    for (int i = 1; i <= kNumCarAnimationStates - kNumSceneCars; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "cop%d", i);
        if (ISimable *car = CinematicCar(name)) {
            // Cops follow the scene cars, so "cop1" takes slot kNumSceneCars.
            CarAnimationState &s = gCarAnimationStates[kNumSceneCars + i - 1];
            s.CarIndex = kNumSceneCars + i - 1;
            s.mSimable = car->GetInstanceHandle();
        }
    }
}

void CAnimScene::CreateCarAnimationControllers() {
    const NisScene *h = mAnimSceneData ? mAnimSceneData->mNisScene : nullptr;
    if (!h || !h->HaveCarAnimation) {
        mHasCarAnimation = false;
        return;
    }
    CAnimSkeleton *root = GetSkeletonFromList(skel_ROOT_hash);
    if (!root)
        return;
    const char *scene = mAnimSceneData->SceneName();
    for (int i = 0; i < kNumCarAnimationStates; ++i) {
        CarAnimationState &s = gCarAnimationStates[i];
        if (s.CarIndex < 0)
            continue;
        // Animations are numbered by slot, not by car name, so "cop1" plays "Car" number
        // kNumSceneCars + 1.
        s.carAnimCtrl = NewCarCtrl(root, scene, "Car", i + 1, true);
        // Without a body animation the slot stays claimed, but the update passes it over because
        // carAnimCtrl is null. The steering controllers go too, as they have no use alone.
        if (!s.carAnimCtrl) {
            if (AnimCfg_DebugOutput)
                DumpAnimBanks();
            DestroyCtrl(s.steeringAnimCtrl);
            DestroyCtrl(s.steeringBAnimCtrl);
            continue;
        }
        mHasCarAnimation = true;
        if (IVehicle *v = s.GetVehicle()) {
            v->Activate();
            v->SetAnimating(true);
        }
        // Either of these may come back null; the placement code then holds the car with brake or
        // handbrake.
        s.steeringAnimCtrl = NewCarCtrl(root, scene, "CarSteering", i + 1, false);
        s.steeringBAnimCtrl = NewCarCtrl(root, scene, "CarSteeringB", i + 1, false);
    }
    // From here on AnimatedCars_Bind, AnimatedCars_Update and AnimatedCars_UnBind act instead of
    // returning at once.
    AddProperty(eAnimProp_ControlRaceCars, true);
}

void CAnimScene::ClearCarAnimationController(int index) {
    if (index < 0 || index >= kNumCarAnimationStates)
        return;
    CarAnimationState &s = gCarAnimationStates[index];
    DestroyCtrl(s.carAnimCtrl);
    DestroyCtrl(s.steeringAnimCtrl);
    DestroyCtrl(s.steeringBAnimCtrl);
    s.CarIndex = -1;
    s.HaveLastCarPosition = 0;
    // The query goes through mSimable, so the handle may be cleared only after the gearbox
    // override is lifted.
    if (ITransmission *t = Query<ITransmission>(s))
        t->SetTransmissionOverride(OVERRIDE_NONE);
    s.mSimable = HSIMABLE{};
}

void CAnimScene::ClearCarAnimationControllers() {
    if (!mHasCarAnimation)
        return;
    for (int i = 0; i < kNumCarAnimationStates; ++i)
        ClearCarAnimationController(i);
}

// Brings the cars to a standstill with brake and handbrake fully on, so they do not roll before
// the first animated placement.
void CAnimScene::AnimatedCars_Bind() {
    if (!IsPropertyEnabled(eAnimProp_ControlRaceCars))
        return;
    for (CarAnimationState &s : gCarAnimationStates) {
        IVehicle *v = s.CarIndex >= 0 ? s.GetVehicle() : nullptr;
        if (!v)
            continue;
        v->SetSpeed(0.0f);
        // No null test is needed on SimableOf: the vehicle was just obtained through the same
        // handle.
        if (IRigidBody *body = SimableOf(s)->GetRigidBody())
            ZeroVelocities(body);
        if (IInput *input = Query<IInput>(s)) {
            input->SetControlHandBrake(1.0f);
            input->SetControlGas(0.0f);
            input->SetControlBrake(1.0f);
        }
    }
}

void CAnimScene::AnimatedCars_UnBind() {
    if (!IsPropertyEnabled(eAnimProp_ControlRaceCars) || !INIS::mInstance)
        return;
    const int gameCars = INIS::mInstance->GetGameCarCount();
    for (int i = 0; i < kNumCarAnimationStates; ++i) {
        CarAnimationState &s = gCarAnimationStates[i];
        IVehicle *v = s.CarIndex >= 0 ? s.GetVehicle() : nullptr;
        if (!v)
            continue;
        // Has to be asked before SetAnimating(false) below. Only a car that was being animated is
        // set down on the ground where the scene left it.
        if (v->IsAnimating()) {
            if (IRigidBody *body = SimableOf(s)->GetRigidBody()) {
                UMath::Vector3 forward;
                body->GetForwardVector(forward);
                v->SetVehicleOnGround(body->GetPosition(), forward, false);
            }
        }
        v->SetAnimating(false);
        // With a game car count of 4, slots 0 to 3 stay active for play and slots from 4 up are
        // deactivated.
        if (i >= gameCars)
            v->Deactivate();
    }
    // Disabling the property makes a second unbind, and later updates, return at once.
    SetPropertyEnabled(eAnimProp_ControlRaceCars, false);
}

void CAnimScene::AnimatedCars_Update(float dt) {
    if (!IsPropertyEnabled(eAnimProp_ControlRaceCars))
        return;
    // Running total of dt since the last rewind. AnimatedCars_SetTime measures its step against
    // it, so each advance has to be added here.
    mLastCarPosFrame += dt;
    if (IsPropertyEnabled(eAnimProp_UnBindRaceCars) && IsFinished()) {
        AnimatedCars_UnBind();
        return;
    }
    for (CarAnimationState &s : gCarAnimationStates) {
        if (s.CarIndex < 0 || !s.carAnimCtrl)
            continue;
        // All three poses must be current before AnimatedCars_SetMainAndWheels reads their
        // matrices.
        for (CAnimCtrl *c : {s.carAnimCtrl, s.steeringAnimCtrl, s.steeringBAnimCtrl}) {
            if (!c)
                continue;
            c->AdvanceAnimTime(dt);
            c->UpdateAnimPose(true);
        }
        AnimatedCars_SetMainAndWheels(&s, dt);
    }
}

void CAnimScene::AnimatedCars_SetTime(float t) {
    // Controllers are stepped forward by a difference: at 40, a request for 55 advances by 15,
    // while a request for 10 rewinds to 0 and advances by 10.
    if (t < mLastCarPosFrame) {
        AnimatedCars_ResetToBeginning();
        // The rewind ends with a placement at the start pose, which records a last position.
        // Without this second clear, the jump from there to t would be turned into velocity.
        AnimatedCars_ClearLastCarPosition();
        AnimatedCars_Update(t);
    } else {
        AnimatedCars_Update(t - mLastCarPosFrame);
    }
}

void CAnimScene::AnimatedCars_ResetToBeginning() {
    for (CarAnimationState &s : gCarAnimationStates) {
        s.HaveLastCarPosition = 0;
        for (CAnimCtrl *c : {s.carAnimCtrl, s.steeringAnimCtrl, s.steeringBAnimCtrl}) {
            if (!c)
                continue;
            c->SetEvalTimeInSeconds(0.0f);
            c->AdvanceAnimTime(0.0f);
            c->UpdateAnimPose(true);
        }
    }
    // Set before the zero-length update, which then poses the cars at the start without moving the
    // clock.
    mLastCarPosFrame = 0.0f;
    AnimatedCars_Update(0.0f);
}

void CAnimScene::AnimatedCars_ClearLastCarPosition() {
    for (CarAnimationState &s : gCarAnimationStates)
        s.HaveLastCarPosition = 0;
}

// Places one car from its current pose. It returns early when the pose has no bone 1, or when the
// vehicle is gone, not animating or without a rigid body, so an unbound car is no longer moved.
void CAnimScene::AnimatedCars_SetMainAndWheels(CarAnimationState *state, float dt) {
    CAnimCtrl *body = state->carAnimCtrl;
    if (!body || body->m_animPart.m_numGlobalMatrices < 2)
        return;
    bMatrix4 m, rotated, placed;
    std::memcpy(&m, &body->m_animPart.m_pGlobalMatrices[1], sizeof(m));
    // Heights come from the ground probe below, not from the scene's origin.
    bMatrix4 translation = mSceneTranslationMatrix;
    if (gNISUseRoadOrientation)
        translation.v3.z = 0.0f;
    bMulMatrix(&rotated, &mSceneRotationMatrix, &m);
    bMulMatrix(&placed, &translation, &rotated);
    // Render to simulation axes.
    const bVector4 &r0 = placed.v0, &r1 = placed.v1, &r2 = placed.v2, &t = placed.v3;
    UMath::Matrix4 M;
    // A render vector (x, y, z) becomes (-y, z, x): position (10, 2, 1) turns into (-2, 1, 10),
    // which makes height the y value. The axis rows are reordered to match, so an identity
    // rotation stays identity.
    M.v0 = UMath::Vector4(r1.y, -r1.z, -r1.x, r0.w);
    M.v1 = UMath::Vector4(-r2.y, r2.z, r2.x, r1.w);
    M.v2 = UMath::Vector4(-r0.y, r0.z, r0.x, r2.w);
    M.v3 = UMath::Vector4(-t.y, t.z, t.x, t.w);

    IVehicle *vehicle = state->GetVehicle();
    ISimable *simable = SimableOf(*state);
    IRigidBody *rb = simable ? simable->GetRigidBody() : nullptr;
    if (!vehicle || !vehicle->IsAnimating() || !rb)
        return;
    const bMatrix4 &b = state->pitchMatrix;
    const UMath::Matrix4 pitch{
        UMath::Vector4(b.v0.x, b.v0.y, b.v0.z, b.v0.w), UMath::Vector4(b.v1.x, b.v1.y, b.v1.z, b.v1.w),
        UMath::Vector4(b.v2.x, b.v2.y, b.v2.z, b.v2.w), UMath::Vector4(b.v3.x, b.v3.y, b.v3.z, b.v3.w)};
    UMath::Matrix4 orientation;
    UMath::Mult(M, pitch, orientation);
    // Stands when the ground probe misses, is not used or road orientation is off; otherwise the
    // road-aligned version replaces it.
    rb->SetOrientation(orientation);

    UMath::Vector3 p(M.v3.x, M.v3.y, M.v3.z);
    const NisScene *h = mAnimSceneData ? mAnimSceneData->mNisScene : nullptr;
    if (h && h->SceneType == NIS_SCENE_LOCATION_SPECIFIC) {
        // These scenes skip the ground probe and only correct the authored height for this car's
        // own ride height.
        p.y = p.y + (state->CarRideHeightDelta - kCarAnimationBaseHeight);
    } else {
        float height = 0.0f;
        UMath::Vector3 normal(0, 1, 0);
        if (WCollisionMgr(0).GetWorldHeightAtPointRigorous(UMath::Vector3(p.x, p.y + mSceneHeight, p.z),
                                                           height, &normal)) {
            // The authored height counts as an offset from the ground. With ground at 12, an
            // authored height equal to kCarAnimationBaseHeight and a delta of 0.99, the car ends
            // at 12.99. When the probe misses, p.y keeps its authored value.
            p.y = height + (p.y - kCarAnimationBaseHeight + state->CarRideHeightDelta);
            if (gNISUseRoadOrientation) {
                UMath::Matrix4 road, turned;
                GetRoadOrientationMatrix(normal, road);
                UMath::Mult(orientation, road, turned);
                rb->SetOrientation(turned);
            }
        }
    }
    // Clears leftover motion; the linear velocity is set again below once a previous position is
    // known.
    ZeroVelocities(rb);
    rb->SetPosition(p);

    IInput *input = simable->QueryInterface<IInput>();
    // A car without IInput is still placed, but ends here at zero velocity with no position
    // recorded.
    if (!input)
        return;
    if (state->steeringAnimCtrl) {
        // The channel carries steering in x, gas in y and brake in z.
        const UMath::Vector3 v = ChannelValues(state->steeringAnimCtrl);
        input->SetControlSteering(v.x);
        input->SetControlGas(v.y);
        input->SetControlBrake(v.z);
    } else {
        input->SetControlSteering(0.0f);
        input->SetControlGas(0.0f);
        input->SetControlBrake(1.0f);
    }
    if (state->steeringBAnimCtrl) {
        const UMath::Vector3 v = ChannelValues(state->steeringBAnimCtrl);
        input->SetControlHandBrake(v.x);
        input->SetControlNOS(v.z != 0.0f);
        const float clutch = v.y;
        if (ITransmission *box = simable->QueryInterface<ITransmission>()) {
            // Testing the current override makes the switch and the shift happen once on crossing
            // 0.01, not on each update. A value of exactly 0.01 changes nothing.
            if (clutch > 0.01f && box->GetTransmissionOverride() != OVERRIDE_MANUAL) {
                box->SetTransmissionOverride(OVERRIDE_MANUAL);
                box->Shift(static_cast<GearID>(1));
            } else if (clutch < 0.01f && box->GetTransmissionOverride() != OVERRIDE_AUTOMATIC) {
                box->SetTransmissionOverride(OVERRIDE_AUTOMATIC);
            }
        }
    } else {
        input->SetControlHandBrake(1.0f);
        input->SetControlNOS(false);
        input->SetControlClutch(1.0f);
    }
    // The velocity follows the placement, so wheels, sound and effects see a
    // driving car; the first placement after a reset grounds the car at rest.
    if (state->HaveLastCarPosition == 0) {
        UMath::Vector3 forward;
        rb->GetForwardVector(forward);
        vehicle->SetVehicleOnGround(rb->GetPosition(), forward, false);
        rb->SetLinearVelocity(UMath::Vector3(0, 0, 0));
    } else if (dt > 0.0005f) {
        // The factor is fixed, so dt only decides whether to apply it. On a zero-length update the
        // velocity stays at the zero set above.
        const UMath::Vector3 &last = state->lastPostion;
        rb->SetLinearVelocity(UMath::Vector3((p.x - last.x) * kCarDisplacementToVelocity,
                                             (p.y - last.y) * kCarDisplacementToVelocity,
                                             (p.z - last.z) * kCarDisplacementToVelocity));
    }
    // Read back from the body instead of copied from p, because grounding the car may have moved
    // it.
    state->lastPostion = rb->GetPosition();
    ++state->HaveLastCarPosition;
}

void CAnimScene::EnableAICarControl(IVehicle *vehicle) {
    if (!vehicle || !IsPropertyEnabled(eAnimProp_ControlRaceCars))
        return;
    // Frees only this car's slot; the property stays enabled, so the other cars go on being
    // animated.
    for (int i = 0; i < kNumCarAnimationStates; ++i)
        if (gCarAnimationStates[i].CarIndex >= 0 && gCarAnimationStates[i].GetVehicle() == vehicle)
            ClearCarAnimationController(i);
}

void CAnimScene::SortCarListForHub(HSIMABLE **cars, int count) {
    if (!cars)
        return;
    for (int i = 0; i < count && i < kNumCarAnimationStates; ++i) {
        if (!cars[i])
            continue;
        // Swaps in the handle by list position and measures that vehicle again, since ride height
        // and pitch belong to the car, not the slot. Null entries leave their slot as it was.
        gCarAnimationStates[i].mSimable = *cars[i];
        SetRideHeight(&gCarAnimationStates[i]);
    }
}

// Which behaviour class fills each mechanic of a car, loading them in
// order, overrides, and the interfaces the vehicle keeps of its behaviours.

#include "Damage/DamagePublic.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/IAudible.hpp"
#include "Interfaces/Simables/IDamagePhysics.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/VehicleSystem.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Sim/common/SimUtil.hpp"
#include "Generated/AttribSys/vehicle.hpp"

namespace {

// Picks a behaviour class for each mechanic of a car, builds them with parameters taken from the
// car's attributes and keeps the interface pointers the vehicle works through. LoadBehaviors asks
// LookupBehaviorSignature for a signature per mechanic and hands it to LoadBehavior;
// OnBehaviorChange refreshes the stored pointers of the mechanic that changed. The choice rests on
// shared state: driver class, vehicle class, the overrides, and the animating and physics-only
// flags. New state reaches the choice of class at the next LoadBehaviors, so setters that need it
// at once call ReloadBehaviors, which keeps the car's position and matrix.
constexpr int INT_EVENT_ALLOWS_VEHICLE_COLLISIONS = 3038;

UCrc32 Sig(const char *name) {
    return UCrc32(stringhash32(name));
}

bool Is(const Attrib::StringKey &mechanic, const Attrib::StringKey &other) {
    return mechanic.mHash32 == other.mHash32;
}

UCrc32 Key(const Attrib::StringKey &mechanic) {
    return UCrc32(mechanic.mHash32);
}

// The first matching row wins, so a row for one vehicle class must stand before the row of the
// same driver class whose vclass is kNull, which matches any vehicle. A row with a kNull signature
// ends the table.
UCrc32 DriverSignature(DriverClass driverClass, const UCrc32 &vehicleClass) {
    for (const AIBehaviors *row = ai_behaviors; row->signature != UCrc32::kNull; ++row)
        if (row->dclass == driverClass && (row->vclass == vehicleClass || row->vclass == UCrc32::kNull))
            return row->signature;
    // A driver class without a matching row gets the signature of the first row, so the order of
    // the table also sets the default.
    return ai_behaviors[0].signature;
}

} // namespace

// Builds the mask the rigid body is created with. It is read once per LoadBehaviors, so a new
// driver class changes it through the reload in SetDriverClass.
uint32_t PVehicle::CollisionMaskFor(DriverClass driverClass) {
    uint32_t mask = 0;
    switch (driverClass) {
    case DRIVER_COP:
        mask = 0x80;
        break;
    case DRIVER_HUMAN:
    case DRIVER_RACER:
    case DRIVER_REMOTE:
    case DRIVER_REMOTE_RACER:
        break;
    default:
        mask = 0x40;
        break;
    }
    int allows = 0;
    // A failed read counts as "not allowed": allows goes back to 0 and the 0x20 bit is set. A cop
    // then gets 0x80 | 0x20 = 0xA0, a human driver 0x20.
    if (!gTheDALManager.GetInt(INT_EVENT_ALLOWS_VEHICLE_COLLISIONS, allows, 0, 0, 0))
        allows = 0;
    if (allows == 0)
        mask |= 0x20;
    return mask;
}

// Runs from the strongest rule to the weakest: mechanics that are switched off, overrides, the
// animating state, fixed choices by driver or vehicle class, and last the car's own attribute.
// Moving a test changes which rule wins. kNull means that no class was chosen for the mechanic.
UCrc32 PVehicle::LookupBehaviorSignature(const Attrib::StringKey &mechanic) const {
    if (mPhysicsOnly && (Is(mechanic, BEHAVIOR_MECHANIC_AUDIO) || Is(mechanic, BEHAVIOR_MECHANIC_DRAW) ||
                         Is(mechanic, BEHAVIOR_MECHANIC_EFFECTS) || Is(mechanic, BEHAVIOR_MECHANIC_DAMAGE)))
        return UCrc32::kNull;
    // This and the physics-only test stand before the overrides, so an override can't bring back
    // sound or drawing that is switched off here.
    if (Is(mechanic, BEHAVIOR_MECHANIC_AUDIO) && (IsSoundEnabled == 0 || mDriverClass == DRIVER_GHOST))
        return UCrc32::kNull;
    // An override beats all the rules below, the animating ones included.
    auto o = mBehaviorOverrides.find(Key(mechanic));
    if (o != mBehaviorOverrides.end())
        return o->second;
    if (mAnimating) {
        // Choppers skip the two car classes and go on to the later rules, but like other animating
        // vehicles they lose the reset mechanic.
        if (mClass != VehicleClass::CHOPPER) {
            if (Is(mechanic, BEHAVIOR_MECHANIC_SUSPENSION))
                return Sig("ChassisHuman");
            if (Is(mechanic, BEHAVIOR_MECHANIC_ENGINE))
                return Sig("Engine");
        }
        if (Is(mechanic, BEHAVIOR_MECHANIC_RESET))
            return UCrc32::kNull;
    }
    if (Is(mechanic, BEHAVIOR_MECHANIC_RIGIDBODY) && mDriverClass == DRIVER_GHOST)
        return Sig("RBGhost");
    // A range test on the enum: each driver class declared from DRIVER_RACER to DRIVER_GHOST is
    // included, so inserting or reordering enumerators changes who gets this chassis.
    if (Is(mechanic, BEHAVIOR_MECHANIC_SUSPENSION) && mClass == VehicleClass::CAR &&
        mDriverClass >= DRIVER_RACER && mDriverClass <= DRIVER_GHOST)
        return Sig("ChassisHuman");
    if (Is(mechanic, BEHAVIOR_MECHANIC_DAMAGEPHYSICS) && mClass == VehicleClass::CAR)
        return Sig("DamagePhysics");
    if (Is(mechanic, BEHAVIOR_MECHANIC_AI))
        return DriverSignature(mDriverClass, mClass);
    if (Is(mechanic, BEHAVIOR_MECHANIC_EFFECTS) && (mDriverClass == DRIVER_HUMAN || IsPlayer()))
        return Sig("EffectsPlayer");
    // The attribute holds a StringKey whose 32-bit hash is itself the signature. A car without an
    // attribute for the mechanic gets kNull.
    const void *p = mAttributes.GetAttributePointer(mechanic.mHash32, 0);
    return p ? UCrc32(static_cast<const Attrib::StringKey *>(p)->mHash32) : UCrc32::kNull;
}

// Builds the body first, since the chassis and engine are matched to its speed in
// OnBehaviorChange, then the other mechanics, and resets a chosen set of them once they have all
// been loaded.
void PVehicle::LoadBehaviors(const UMath::Vector3 &initPos, const UMath::Matrix4 &initMat) {
    // A dirty vehicle is due for deletion by CleanResources, so nothing new is built for it.
    if (IsDirty())
        return;
    UMath::Vector3 dim(0.0f, 0.0f, 0.0f);
    // The bounds are scaled by a thousandth: a stored 950 gives a half dimension of 0.95. Without
    // bounds the dimensions stay zero, and so they reach the tensor and the body.
    if (mBounds)
        dim = UMath::Vector3(mBounds->fHalfDimensions[0] * 0.001f, mBounds->fHalfDimensions[1] * 0.001f,
                             mBounds->fHalfDimensions[2] * 0.001f);
    const Attrib::RefSpec *ref = static_cast<const Attrib::RefSpec *>(
        mAttributes.GetAttributePointer(Attrib::Gen::pvehicle::vehicle_Key(), 0));
    const Attrib::Gen::vehicle tuning(ref ? ref->GetCollection() : nullptr);
    // Without a tuning layout the mass is 0 and the tensor scale stays at 1, so the calls below
    // still receive defined values.
    const float mass = tuning.GetLayoutPointer() ? tuning.MASS() : 0.0f;
    UMath::Vector3 scale(1.0f, 1.0f, 1.0f);
    if (tuning.GetLayoutPointer()) {
        const UMath::Vector4 &t = tuning.TENSOR_SCALE();
        scale = UMath::Vector3(t.x, t.y, t.z);
    }
    const UMath::Vector3 moment = Util_GenerateCarTensor(mass, dim.x, dim.y, dim.z, scale);
    const UMath::Vector3 zero(0.0f, 0.0f, 0.0f);
    RBComplexParams body(initPos, zero, UMath::Vector3::kZero, initMat, mass, moment, dim, true, mBounds,
                         CollisionMaskFor(mDriverClass));
    LoadBehavior(Key(BEHAVIOR_MECHANIC_RIGIDBODY), LookupBehaviorSignature(BEHAVIOR_MECHANIC_RIGIDBODY),
                 body);
    // Before the damage behaviour, which hands the system the car's collisions.
    if (!mAttachmentSystem && mDriverClass != DRIVER_GHOST && !mPhysicsOnly)
        mAttachmentSystem = DamagePublic::CreateAttachmentSystem(this);

    EngineParams engine;
    SuspensionParams suspension;
    DamageParams damage;
    DamagePhysicsParams damagePhysics;
    AIParams ai;
    LoadBehavior(Key(BEHAVIOR_MECHANIC_ENGINE), LookupBehaviorSignature(BEHAVIOR_MECHANIC_ENGINE), engine);
    LoadBehavior(Key(BEHAVIOR_MECHANIC_SUSPENSION), LookupBehaviorSignature(BEHAVIOR_MECHANIC_SUSPENSION),
                 suspension);
    LoadBehavior(Key(BEHAVIOR_MECHANIC_DAMAGE), LookupBehaviorSignature(BEHAVIOR_MECHANIC_DAMAGE), damage);
    LoadBehavior(Key(BEHAVIOR_MECHANIC_DAMAGEPHYSICS),
                 LookupBehaviorSignature(BEHAVIOR_MECHANIC_DAMAGEPHYSICS), damagePhysics);
    LoadBehavior(Key(BEHAVIOR_MECHANIC_DRAW), LookupBehaviorSignature(BEHAVIOR_MECHANIC_DRAW), Sim::Param());
    LoadBehavior(Key(BEHAVIOR_MECHANIC_AUDIO), LookupBehaviorSignature(BEHAVIOR_MECHANIC_AUDIO),
                 Sim::Param());
    LoadBehavior(Key(BEHAVIOR_MECHANIC_AI), LookupBehaviorSignature(BEHAVIOR_MECHANIC_AI), ai);
    LoadBehavior(Key(BEHAVIOR_MECHANIC_EFFECTS), LookupBehaviorSignature(BEHAVIOR_MECHANIC_EFFECTS),
                 Sim::Param());
    LoadBehavior(Key(BEHAVIOR_MECHANIC_RESET), LookupBehaviorSignature(BEHAVIOR_MECHANIC_RESET),
                 Sim::Param());

    // Resets wait until the loads are done, so that a behaviour being reset can find the others in
    // place. Draw, audio and the reset mechanic are not in the list.
    for (const Attrib::StringKey *m :
         {&BEHAVIOR_MECHANIC_RIGIDBODY, &BEHAVIOR_MECHANIC_SUSPENSION, &BEHAVIOR_MECHANIC_ENGINE,
          &BEHAVIOR_MECHANIC_DAMAGE, &BEHAVIOR_MECHANIC_DAMAGEPHYSICS, &BEHAVIOR_MECHANIC_EFFECTS,
          &BEHAVIOR_MECHANIC_AI})
        ResetBehavior(Key(*m));
}

// Reads position and matrix into copies before loading, because LoadBehaviors may replace the body
// they come from. Without a body the car is rebuilt at the origin, unrotated. Linear velocity is
// not carried over here; the new body is given zero.
void PVehicle::ReloadBehaviors() {
    IRigidBody *body = GetRigidBody();
    UMath::Vector3 position = body ? body->GetPosition() : UMath::Vector3::kZero;
    UMath::Matrix4 matrix = UMath::Matrix4::kIdentity;
    if (body)
        body->GetMatrix4(matrix);
    LoadBehaviors(position, matrix);
}

void PVehicle::SetBehaviorOverride(UCrc32 mechanic, UCrc32 behavior) {
    if (Behavior *current = FindBehavior(mechanic))
        if (current->GetSignature() == behavior)
            return;
    auto it = mBehaviorOverrides.find(mechanic);
    if (it != mBehaviorOverrides.end() && it->second == behavior)
        return;
    // This just records the choice. The class is swapped at CommitBehaviorOverrides, or earlier if
    // something else reloads the behaviours, since the lookup reads this map each time.
    mBehaviorOverrides[mechanic] = behavior;
    mOverrideDirty = true;
}

void PVehicle::RemoveBehaviorOverride(UCrc32 mechanic) {
    // Removing an override that isn't there leaves the flag alone and so costs no reload.
    if (mBehaviorOverrides.erase(mechanic) != 0)
        mOverrideDirty = true;
}

void PVehicle::CommitBehaviorOverrides() {
    if (!mOverrideDirty)
        return;
    // Cleared before the reload, so an override set while the behaviours load raises the flag
    // again and is kept for the next commit.
    mOverrideDirty = false;
    ReloadBehaviors();
}

// Keeps the stored interface pointers in step with the loaded behaviours. Each mechanic refreshes
// just its own pointers, so a new behaviour interface needs a line in the matching branch or its
// pointer goes stale.
void PVehicle::OnBehaviorChange(const UCrc32 &mechanic) {
    PhysicsObject::OnBehaviorChange(mechanic);
    const unsigned int m = mechanic.GetValue();
    // Speed along the car's forward axis, negative when it rolls backwards. It dereferences
    // mCollisionBody, so callers must test that first; a missing rigid body counts as standing
    // still.
    auto forward = [this]() {
        UMath::Vector3 f(0.0f, 0.0f, 1.0f);
        f = mCollisionBody->GetForwardVector();
        const UMath::Vector3 &v =
            GetRigidBody() ? GetRigidBody()->GetLinearVelocity() : UMath::Vector3::kZero;
        return f.x * v.x + f.y * v.y + f.z * v.z;
    };
    if (m == BEHAVIOR_MECHANIC_AI.mHash32) {
        mAI = Find<IVehicleAI>();
        mInput = Find<IInput>();
    } else if (m == BEHAVIOR_MECHANIC_DRAW.mHash32) {
        mRenderable = Find<IRenderable>();
    } else if (m == BEHAVIOR_MECHANIC_AUDIO.mHash32) {
        mAudible = Find<IAudible>();
    } else if (m == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32) {
        mCollisionBody = Find<ICollisionBody>();
        mArticulation = Find<IArticulatedVehicle>();
        // A body loaded while the car is animating has to be told, as SetAnimating informs just
        // the body present at the time of the change.
        if (mCollisionBody)
            mCollisionBody->SetAnimating(mAnimating);
    } else if (m == BEHAVIOR_MECHANIC_SUSPENSION.mHash32) {
        mChassis = Find<IChassis>();
        // A chassis loaded into a moving car takes over its speed instead of starting from rest.
        // This relies on the rigid body having been loaded earlier.
        if (mChassis && mCollisionBody)
            mChassis->MatchSpeed(forward());
    } else if (m == BEHAVIOR_MECHANIC_ENGINE.mHash32) {
        mEngine = Find<IEngine>();
        mTranny = Find<ITransmission>();
        if (mEngine) {
            mEngine->ChargeNOS();
            if (mCollisionBody)
                mEngine->MatchSpeed(forward());
        }
    } else if (m == BEHAVIOR_MECHANIC_DAMAGE.mHash32) {
        mDamage = Find<IDamageable>();
    } else if (m == BEHAVIOR_MECHANIC_DAMAGEPHYSICS.mHash32) {
        mDamagePhysics = Find<IDamagePhysics>();
    }
}

void PVehicle::SetDriverClass(DriverClass newClass) {
    if (newClass == mDriverClass)
        return;
    if (newClass == DRIVER_HUMAN)
        ReleaseBehaviorAudio();
    // The class must be stored before the two calls below: both the vehicle lists and the
    // behaviour signatures are worked out from it.
    mDriverClass = newClass;
    UpdateListing();
    ReloadBehaviors();
}

void PVehicle::SetDriverStyle(DriverStyle style) {
    // The first call goes through even if the style equals the initial value of mDriverStyle. A
    // repeated style restores the aid levels without a reload.
    if (mDriverStyleInitted && style == mDriverStyle) {
        RestoreDriverAidLevels_All();
        return;
    }
    mDriverStyle = style;
    mDriverStyleInitted = true;
    ReloadBehaviors();
    // Must follow the reload, which may have put a new AI behind mAI.
    if (mAI)
        mAI->SetDriverStyle(style);
    if (style == STYLE_RACING && mEngine)
        mEngine->MatchSpeed(mLocalVel.z);
    RestoreDriverAidLevels_FromDatabase();
    if (SkipFE && mDriverClass == DRIVER_HUMAN) {
        const struct {
            int level;
            DriverAidType type;
        } startup[] = {
            {SkipFETractionControlLevel, TRACTION_CONTROL},
            {SkipFEAntiLockBrakesLevel, ANTI_BRAKE_LOCK},
            {SkipFEStabilityControlLevel, STABILITY_MANAGEMENT},
            {SkipFEDriftAssistLevel, DRIFT_STEERING_ASSIST},
            {SkipFERacelineAssistLevel, RACELINE_ASSIST},
            {SkipFEBrakingAssistLevel, BRAKING_ASSIST},
        };
        // Applied after the levels from the database, so these win. A negative level means "not
        // given" and keeps the database value; 0 is a real level and is applied.
        for (const auto &s : startup)
            if (s.level >= 0)
                SetDriverAidLevel(s.type, s.level, true);
    }
}

// Drops all overrides and tells the current body at once. The suspension, engine and reset classes
// that depend on the flag follow at the next reload, which this method does not start.
void PVehicle::SetAnimating(bool animate) {
    if (animate == mAnimating)
        return;
    mBehaviorOverrides.clear();
    mAnimating = animate;
    if (mCollisionBody)
        mCollisionBody->SetAnimating(animate);
}

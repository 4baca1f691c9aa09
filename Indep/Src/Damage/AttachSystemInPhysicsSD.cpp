/*
 * Keeps one damage value for a whole car and announces changes to it by message. OnCollision drops
 * events that don't concern its owner, then scores a hit from closing speed, mass ratio and
 * direction. A scored hit replaces the stored value unless it is lower, while a car on its roof
 * goes straight to 3. The attributes in gDamageButes are shared between systems and bound again
 * whenever one is created through DamagePublic.
 */
#include "Damage/AttachSystemInPhysicsSD.hpp"

#include <cmath>

#include "Damage/DamagePublic.hpp"
#include "Generated/AttribSys/damage_global.hpp"
#include "Generated/AttribSys/damage_morph_levels.hpp"
#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/Startup.hpp"
#include "UMath/UVector3.hpp"

// A negative value turns the override off. From 0 up it replaces what GetCarDamageValue returns,
// but not the stored damage.
int Tweak_ForceDamageLevel = -1;

namespace {

constexpr Attrib::Key kDefaultCollection = 0xEEC2271Au; // "default"
constexpr int kFrontLevel = 3, kRearLevel = 7, kSideLevel = 9;
// Closing speed to damage, and one third, as the system's single-precision constants.
constexpr float kSpeedToDamage = 0.053687673f;
constexpr float kOneThird = 0.33333334f;

// Bound when a system is made; a database loaded later is followed by the next one.
Attrib::Gen::damage_global gDamageButes(static_cast<const Attrib::Collection *>(nullptr));

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void Announce(HSIMABLE racer, const AttachDamageInfoList &info, uint32_t direction) {
    MNotifyCarDamage(racer, info, direction, 0.0f, UMath::Vector3(0.0f, 0.0f, 0.0f))
        .Post(EventSys::Hash32("OverallDamage"));
}

} // namespace

IAttachmentSystem *DamagePublic::CreateAttachmentSystem(UCOM::Object *owner) {
    gDamageButes = Attrib::Gen::damage_global(
        Attrib::FindCollectionWithDefault(Attrib::Gen::damage_global::ClassKey(), kDefaultCollection));
    AttachSystemInPhysicsSD *system = new AttachSystemInPhysicsSD(owner);
    return system ? static_cast<AttachmentSystemBase *>(system) : nullptr;
}

void DamagePublic::DeleteAttachmentSystem(AttachmentSystemBase *system) {
    delete system;
}

// Without an owner the system stands in as its own, so mSystemOwner is never null and can be
// searched directly.
AttachSystemInPhysicsSD::AttachSystemInPhysicsSD(UCOM::Object *owner)
    : UCOM::Object(2), AttachmentSystemBase(owner ? owner : static_cast<UCOM::Object *>(this)),
      IDamageReset(owner ? owner : static_cast<UCOM::Object *>(this)),
      mSystemOwner(owner ? owner : static_cast<UCOM::Object *>(this)), mLoaded(false), mTime(0.0f),
      mNeedReCreateSkin(false), mDamageValue(0.0f), mTestMsgDamageNotify{},
      m_Paused(false), mDamageInfoList{}, mDisableDamage(false), mDamageInfo{} {
    mDamageInfo.Clear();
    mDamageInfo.mSlotID = kBodySlot;
}

float AttachSystemInPhysicsSD::GetCarDamageValue() {
    return Tweak_ForceDamageLevel >= 0 ? static_cast<float>(Tweak_ForceDamageLevel) : mDamageValue;
}

const AttachDamageInfo &AttachSystemInPhysicsSD::GetDamageInfo(int) {
    mDamageInfo.mSlotID = kBodySlot;
    // Both amounts are set alike, so a caller sees no change between them. The returned reference
    // is to a member that the next call rewrites.
    mDamageInfo.mPrevAmount = mDamageInfo.mAmount = mDamageValue;
    return mDamageInfo;
}

void AttachSystemInPhysicsSD::ResetDamage() {
    mDamageValue = 0.0f;
    if (IDamageable *damageable = mSystemOwner->Find<IDamageable>())
        damageable->ResetDamagePrivate();
}

void AttachSystemInPhysicsSD::OnCollision(const Sim::Collision::Info &cinfo) {
    if (mDisableDamage || m_Paused || StartSmokeTest)
        return;
    // Only a car has damage: an owner without a simable, a body or a vehicle
    // is left as it is.
    ISimable *me = mSystemOwner->Find<ISimable>();
    IRigidBody *body = me ? me->GetRigidBody() : nullptr;
    IVehicle *vehicle = mSystemOwner->Find<IVehicle>();
    if (!me || !body || !vehicle)
        return;
    const HSIMABLE mine = me->GetInstanceHandle();
    HSIMABLE otherHandle;
    if (cinfo.objA == mine)
        otherHandle = cinfo.objB;
    else if (cinfo.objB == mine)
        otherHandle = cinfo.objA;
    else
        return;
    ISimable *other = FindSimable(otherHandle);

    UMath::Vector3 up;
    body->GetUpVector(up);
    // Tested before the GROUND return, so that hitting the road upside down counts. It bypasses
    // the speed threshold and the comparison with earlier damage.
    if (up.y < 0.0f) {
        // On its roof: written off, whatever hit it.
        mDamageValue = 3.0f;
        if (IDamageable *damageable = mSystemOwner->Find<IDamageable>())
            damageable->Destroy();
        Announce(mine, mDamageInfoList, 0);
        return;
    }
    if (cinfo.Type() == Sim::Collision::GROUND)
        return;

    const Attrib::Collection *levels =
        Attrib::FindCollection(Attrib::Gen::damage_morph_levels::ClassKey(), kDefaultCollection);
    if (!levels)
        return;
    const Attrib::Gen::damage_morph_levels morph(levels);
    float front = morph.morph_levels(kFrontLevel).influence;
    float rear = morph.morph_levels(kRearLevel).influence;
    float side = morph.morph_levels(kSideLevel).influence;

    float speed = UVector3(cinfo.closingVel).Magnitude();
    if (const IRigidBody *otherBody = other ? other->GetRigidBody() : nullptr) {
        // A lighter opponent softens the hit: masses of 1000 against 2000 halve the speed. A
        // heavier one, or an object without a body, leaves it unchanged.
        const float ratio = otherBody->GetMass() / body->GetMass();
        if (ratio < 1.0f)
            speed *= ratio;
    }
    // Emptied before the threshold test, so the list never carries slots over from an earlier hit.
    mDamageInfoList.mCount = 0;
    // The threshold applies to the speed after mass scaling but before its conversion to damage.
    // Written this way, the test also rejects a NaN.
    if (!(speed > gDamageButes.pixelDamageThresholdClosingVel()))
        return;
    speed *= kSpeedToDamage;

    UMath::Vector3 forward, right;
    body->GetForwardVector(forward);
    body->GetRightVector(right);
    const UVector3 n(cinfo.normal);
    const float rd = UVector3(right).Dot(n), fd = UVector3(forward).Dot(n);
    side *= Clamp01(std::fabs(rd));
    // A normal pointing against the forward vector means a frontal hit. Front and rear exclude
    // each other, while the side share is kept with either.
    if (fd < 0.0f) {
        front *= Clamp01(std::fabs(fd));
        rear = 0.0f;
    } else {
        rear *= Clamp01(std::fabs(fd));
        front = 0.0f;
    }
    // A head-on hit at speed 20 with a front influence of 3 would give 3 * 1.074 / 3, about 1.07.
    const float damage = (front + rear + side) * speed * kOneThird;
    // Damage is the strongest hit so far, not a sum; an equal hit still goes on to be announced.
    if (damage < mDamageValue)
        return;
    mDamageValue = damage;
    // The value is already stored here, so these flags only decide whether the message goes out.
    if (!SkipFEDamageEnabled || !g_AttachmentInPhysics)
        return;
    mDamageInfoList.Add(kBodySlot);
    // One bit for the side and one for the end: rd = -0.3 with fd = -0.9 gives 2 | 4 = 6. The roof
    // case sends 0 instead.
    Announce(mine, mDamageInfoList, (rd < 0.0f ? 2u : 1u) | (fd < 0.0f ? 4u : 8u));
}

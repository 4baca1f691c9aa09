/*
 * Scales drag and downforce coefficients by factors from a damage table. A car-damage message
 * leads to SetDamageLevel(), which selects the table, and the two coefficient methods read it on
 * their next call.
 */
#include "Physics/behaviors/DamagePhysics.hpp"

#include "Damage/IAttachmentSystem.hpp"
#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Physics/PhysicsObject.hpp"

Behavior *DamagePhysics::Construct(const BehaviorParams &bp) {
    return new DamagePhysics(bp);
}

DamagePhysics::DamagePhysics(const BehaviorParams &bp)
    : IDamagePhysics(bp.fowner), VehicleBehavior(bp, 0), mDamageLevel(0),
      mDamageTable(
          Attrib::FindCollection(Attrib::Gen::physicsdamage::ClassKey(), Attrib::StringToKey("default"))),
      mTestMsgDamageNotify{} {
    mTestMsgDamageNotify =
        Zodeze::Handler::MemberHandler<MNotifyCarDamage, DamagePhysics>(this, &DamagePhysics::OnCarDamage)
            ._AddToPort("OverallDamage");
}

DamagePhysics::~DamagePhysics() {
    // The handler was built with this object's pointer, so it has to go first, or a later message
    // would call into a destroyed object.
    Zodeze::Handler::Destroy(mTestMsgDamageNotify);
}

float DamagePhysics::CalcDamagedDownforceCoef(float coefficient) const {
    // Any level but 0 applies the factor: with a table value of 0.8, a coefficient of 0.5 becomes
    // 0.4.
    return mDamageLevel == 0 ? coefficient : coefficient * mDamageTable.DOWNFORCE_DAMAGE();
}

float DamagePhysics::CalcDamagedDragCoef(float coefficient) const {
    return mDamageLevel == 0 ? coefficient : coefficient * mDamageTable.DRAG_DAMAGE();
}

void DamagePhysics::SetDamageLevel(int level) {
    if (level == mDamageLevel)
        return;
    mDamageLevel = level;
    // Level 0 keeps the table but no longer applies it.
    if (level == 1)
        mDamageTable.ChangeWithDefault(Attrib::StringToKey("damage_level_1"));
    else if (level >= 2)
        mDamageTable.ChangeWithDefault(Attrib::StringToKey("damage_level_2"));
}

void DamagePhysics::OnCarDamage(const MNotifyCarDamage &message) {
    // Messages on the port can concern other cars, so those with a different handle are ignored.
    if (message.fRacer != GetIOwner()->GetInstanceHandle())
        return;
    if (IAttachmentSystem *attachments = Behavior::GetOwner()->Find<IAttachmentSystem>())
        SetDamageLevel(bFloatToInt(attachments->GetCarDamageValue()));
}

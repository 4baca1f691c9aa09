#pragma once
// What body damage does to a car's handling: lower drag and downforce
// coefficients by damage level, set from the car's overall damage whenever
// the car-damage message for this car arrives.

#include "Generated/AttribSys/physicsdamage.hpp"
#include "Interfaces/Simables/IDamagePhysics.hpp"
#include "Physics/Behavior.hpp"
#include "eventsys/Zodeze.hpp"

class MNotifyCarDamage;

class DamagePhysics : public IDamagePhysics, public VehicleBehavior {
public:
    explicit DamagePhysics(const BehaviorParams &bp);
    ~DamagePhysics() override;

    // The factory function of "DamagePhysics".
    static Behavior *Construct(const BehaviorParams &bp);

    void Reset() override {}

    // IDamagePhysics
    float CalcDamagedDownforceCoef(float coefficient) const override;
    float CalcDamagedDragCoef(float coefficient) const override;
    void SetDamageLevel(int level) override;

    void OnCarDamage(const MNotifyCarDamage &message);
    int GetDamageLevel() const { return mDamageLevel; }

private:
    int mDamageLevel;
    Attrib::Gen::physicsdamage mDamageTable;
    Zodeze::HHANDLER mTestMsgDamageNotify;
};

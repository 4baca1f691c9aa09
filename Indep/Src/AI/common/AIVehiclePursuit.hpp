#pragma once
// The AI of police cars: the pursuit state other parts of the game read
// (in pursuit, formation, position, siren, support and in-position goals),
// the pursuit goals set by name, and a test every quarter second of
// whether the car still sees its target; and the cop car built on it.

#include "AI/common/AIVehicle.hpp"

class AIVehiclePursuit : public AIVehicle, public IPursuitAI {
public:
    explicit AIVehiclePursuit(const BehaviorParams &bp);

    // The next car's think phase; eight in turn.
    static float mStagger;

    void Update(float dT) override;
    void ResetInternals() override;

    // The offset from the pursued car lives in the AI vehicle's own field.
    using AIVehicle::GetPursuitOffset;
    virtual void SetPursuitOffset(const UMath::Vector3 &offset) { mPursuitOffset = offset; }
    virtual const UMath::Vector3 &GetPursuitOffset() const { return mPursuitOffset; }
    // The siren keeps its state.
    virtual void UpdateSiren(float) {}

    // IPursuitAI
    void StartPatrol() override;
    void StartRoadBlock() override;
    void StartFlee() override;
    void SetInPursuit(bool on) override { mInPursuit = on; }
    bool GetInPursuit() const override { return mInPursuit; }
    void StartPursuit(AITarget *target, ISimable *simable) override;
    void DoInPositionGoal() override { SetGoal(mInPositionGoal); }
    void EndPursuit() override;
    using AIVehicle::GetPursuitTarget;
    AITarget *GetPursuitTarget() override;
    bool StartSupportGoal() override;
    AITarget *PursuitRequest() override;
    void SetInFormation(bool on) override { mInFormation = on; }
    bool GetInFormation() const override { return mInFormation; }
    void SetInPosition(bool on) override { mInPosition = on; }
    bool GetInPosition() const override { return mInPosition; }
    void SetInPositionGoal(const UCrc32 &goal) override { mInPositionGoal = goal; }
    const UCrc32 &GetInPositionGoal() const override { return mInPositionGoal; }
    void SetInPositionOffset(const UMath::Vector3 &offset) override { mInPositionOffset = offset; }
    const UMath::Vector3 &GetInPositionOffset() const override { return mInPositionOffset; }
    void SetBreaker(bool on) override { mBreaker = on; }
    bool GetBreaker() const override { return mBreaker; }
    void SetDamagedByPerp(bool on) override { mDamagedByPerp = on; }
    bool GetDamagedByPerp() const override { return mDamagedByPerp; }
    SirenState GetSirenState() const override { return mSirenState; }
    float GetTimeSinceTargetSeen() const override { return mTimeSinceTargetSeen; }
    void ZeroTimeSinceTargetSeen() override { mTimeSinceTargetSeen = 0.0f; }
    bool CanSeeTarget(AITarget *target) override = 0;
    const UCrc32 &GetSupportGoal() const override { return mSupportGoal; }
    void SetSupportGoal(const UCrc32 &goal) override { mSupportGoal = goal; }
    bool SetWithinEngagementRadius() override { return mWithinEngagementRadius = true; }
    bool WasWithinEngagementRadius() const override { return mWithinEngagementRadius; }

    float GetVisibilityTestTimer() const { return mVisibiltyTestTimer; }

protected:
    bool IsChopper() const;
    void PoliceLights(bool on);
    // Lets the road navigation go of the pursuit's pull.
    void ReleaseInfluence();

    bool mInPursuit;
    bool mBreaker;
    bool mDamagedByPerp;
    SirenState mSirenState;
    bool mInFormation;
    bool mInPosition;
    bool mWithinEngagementRadius;
    UMath::Vector3 mInPositionOffset;
    UCrc32 mInPositionGoal;
    float mTimeSinceTargetSeen;
    float mVisibiltyTestTimer;
    UCrc32 mSupportGoal;
};

// A police car: simple physics off the world, the watch for perpetrators,
// and whether it sees and is tethered to its target.
class AIVehicleCopCar : public AIVehiclePursuit {
public:
    explicit AIVehicleCopCar(const BehaviorParams &bp);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "AIVehicleCopCar".
    static Behavior *Construct(const BehaviorParams &bp);

    void Update(float dT) override;
    bool IsTetheredToTarget(UCOM::IUnknown *object) override;
    bool CanSeeTarget(AITarget *target) override;
    float GetSkill() const override { return 1.0f; }
    float GetShortcutSkill() const override { return 1.0f; }

private:
    void WatchForPerps();
    bool CheckForPursuit(IVehicle *vehicle);

    bool mPerpHiddenFromMe;
};

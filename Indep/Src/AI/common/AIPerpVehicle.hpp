#pragma once
// The AI behaviour of a car the law can chase, base of the computer racers
// and of the player's driver: its perpetrator record (heat, cost to the
// state, pending reputation, last traffic hit and emergency call), the
// causality it hands to what it hits, its base skill from the race set-up,
// and the catch-up query.

#include "AI/common/AIVehicle.hpp"
#include "Interfaces/Simables/ICause.hpp"

class AIPerpVehicle : public AIVehicle, public IPerpetrator, public ICause, public ICheater {
public:
    explicit AIPerpVehicle(const BehaviorParams &bp);
    ~AIPerpVehicle() override;

    // Behaviour
    void Update(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override { AIVehicle::OnBehaviorChange(mechanic); }
    bool OnClearCausality(float) override { return false; }

    // IVehicleAI
    float GetSkill() const override { return 1.0f; }
    float GetBaseSkill() const override { return fBaseSkill; }
    float GetShortcutSkill() const override;
    float GetPercentRaceComplete() const override;

    // IPerpetrator
    float GetHeat() const override { return mHeat; }
    void SetHeat(float heat) override;
    bool GetHeatChangedInCareer() const override { return mHeatChangedInCareer; }
    void AddCostToState(int) override {}
    int GetCostToState() const override { return mCostToState; }
    void SetCostToState(int cost) override { mCostToState = cost; }
    bool IsRacing() const override;
    bool IsBeingPursued() const override { return false; }
    bool IsHiddenFromCars() const override { return mHiddenFromCars; }
    bool IsHiddenFromHelicopters() const override { return mHiddenFromHelicopters; }
    bool IsPartiallyHidden(float &fraction) const override;
    void AddToPendingRepPointsFromCopDestruction(int points) override;
    void AddToPendingRepPointsNormal(int points) override;
    int GetPendingRepPointsNormal() const override { return mPendingRepPointsNormal; }
    int GetPendingRepPointsFromCopDestruction() const override { return mPendingRepPointsFromCopDestruction; }
    void ClearPendingRepPoints() override {
        mPendingRepPointsNormal = mPendingRepPointsFromCopDestruction = 0;
    }
    void SetRacerInfo(GRacerInfo *info) override;
    GRacerInfo *GetRacerInfo() const override { return pRacerInfo; }
    float GetLastTrafficHitTime() const override { return LastTrafficHitTime; }
    void Set911CallTime(float t) override { m911CallTimer = t > m911CallTimer ? t : m911CallTimer; }
    float Get911CallTime() const override { return m911CallTimer; }

    // ICause
    void OnCausedCollision(const Sim::Collision::Info &info, ISimable *from, ISimable *to) override;
    void OnCausedExplosion(IExplosion *explosion, ISimable *to) override;

    // ICheater
    float GetCatchupCheat() const override { return 0.0f; }
    void SetCatchupCheatOverride(float f) override { mCheatOverride = f; }

    // The think-task phase the next perpetrator gets.
    static float mStagger;

    // A computer racer's skill in a quick race before the common lift.
    static float QuickRaceSkill(int difficulty, bool catchUp);

protected:
    void ComputeSkill();

    float mHeat;
    bool mHeatChangedInCareer;
    int mCostToState;
    int mPendingRepPointsNormal;
    int mPendingRepPointsFromCopDestruction;
    bool mHiddenFromCars;
    bool mHiddenFromHelicopters;
    float mHiddenZoneTimer;
    float mHiddenZoneLatchTime;
    GRacerInfo *pRacerInfo;
    float fBaseSkill;
    float fGlueOutput;
    float mCheatOverride;
    float LastTrafficHitTime;
    float m911CallTimer;

private:
    static float NextStagger();
};

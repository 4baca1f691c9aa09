/*
 * Keeps the chase record of a car the law can pursue, works out its base skill from the race
 * set-up and passes on blame for what it hits. The race status decides much of it: the play mode
 * and race parameters say whether heat changes are flagged, whether reputation points count and
 * which skill applies. SetRacerInfo links the car to its race entry and recomputes the skill.
 * Collisions and explosions stamp the object hit with this car's handle and a start time, so that
 * later hits in the same chain can be traced back.
 */
#include "AI/common/AIPerpVehicle.hpp"

#include "AI/common/AITarget.hpp"
#include <cmath>

#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IExplosion.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

#include "AI/common/AIPerpSkills.inc"

namespace {

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// False when there is no race status at all, so callers need no null check of their own.
bool InPlayMode(GRaceStatus::ePlayMode mode) {
    return GRaceStatus::fObj && GRaceStatus::fObj->GetPlayMode() == mode;
}

} // namespace

float AIPerpVehicle::mStagger = 0.0f;

// Returns the old phase and then steps it. The test is strictly greater, so 1.0 is still handed
// out; the step to 1.5 is what wraps to 0. Being static, it can be called while the base class is
// still being constructed.
float AIPerpVehicle::NextStagger() {
    const float s = mStagger;
    // Intended: the phases run 0, 0.5, 1.0 and then 0 again.
    mStagger += 0.5f;
    if (mStagger > 1.0f)
        mStagger = 0.0f;
    return s;
}

AIPerpVehicle::AIPerpVehicle(const BehaviorParams &bp)
    : AIVehicle(bp, 0.5f, NextStagger(), Sim::TASK_FRAME_VARIABLE), IPerpetrator(bp.fowner),
      ICause(bp.fowner), ICheater(bp.fowner), mHeat(0.0f), mHeatChangedInCareer(false), mCostToState(0),
      mPendingRepPointsNormal(0), mPendingRepPointsFromCopDestruction(0), mHiddenFromCars(false),
      mHiddenFromHelicopters(false), mHiddenZoneTimer(0.0f), mHiddenZoneLatchTime(0.05f), pRacerInfo(nullptr),
      fBaseSkill(0.5f), fGlueOutput(0.0f), mCheatOverride(-1.0f), LastTrafficHitTime(-1.0f),
      m911CallTimer(0.0f) {
    // mHeat starts at 0, so while roaming this first call already counts as a change of heat.
    SetHeat(1.0f);
    GetIOwner()->SetCausality(GetInstanceHandle(), 0.0f);
}

AIPerpVehicle::~AIPerpVehicle() {}

void AIPerpVehicle::Update(float dT) {
    AIVehicle::Update(dT);
    // Set again on each update, so the filter goes off as soon as the car stops racing or the
    // network's filter is no longer valid.
    if (WRoadNav *nav = GetDriveToNav())
        nav->SetRaceFilter(IsRacing() && WRoadNetwork::IsRaceFilterValid());
}

float AIPerpVehicle::GetShortcutSkill() const {
    return Clamp01(fBaseSkill + fGlueOutput);
}

float AIPerpVehicle::GetPercentRaceComplete() const {
    return pRacerInfo ? pRacerInfo->GetPctRaceComplete() : 0.0f;
}

// The new heat is stored on each path; the branches only decide whether mHeatChangedInCareer is
// raised. Roaming needs a different value, while a career race that is not a D-Day race raises it
// even for an equal one. Nothing here lowers the flag again.
void AIPerpVehicle::SetHeat(float heat) {
    const GRaceStatus *status = GRaceStatus::fObj;
    if (!mHeatChangedInCareer && mHeat != heat && InPlayMode(GRaceStatus::kPlayMode_Roaming)) {
        mHeatChangedInCareer = true;
        mHeat = heat;
        return;
    }
    if (status && status->GetRaceContext() == GRace::kRaceContext_Career) {
        const GRaceParameters *parms = status->GetRaceParameters();
        if (parms && !parms->GetIsDDayRace())
            mHeatChangedInCareer = true;
    }
    mHeat = heat;
}

// Needs a race entry, the racing play mode and a valid target together; a racer whose target was
// cleared does not count as racing.
bool AIPerpVehicle::IsRacing() const {
    const AITarget *target = GetTarget();
    return pRacerInfo && InPlayMode(GRaceStatus::kPlayMode_Racing) && target && target->IsValid();
}

bool AIPerpVehicle::IsPartiallyHidden(float &fraction) const {
    if (mHiddenZoneTimer > 0.07f) {
        // With the constructor's latch time of 0.05, a timer of 0.08 gives 1.6, which is cut to 1.
        // The fraction is written on both paths, 0 going with a false result.
        const float f = mHiddenZoneTimer / mHiddenZoneLatchTime;
        fraction = f < 1.0f ? f : 1.0f;
        return true;
    }
    fraction = 0.0f;
    return false;
}

namespace {

// Reputation points are collected while roaming or in a challenge series race; otherwise, or with
// no race status, the two adders drop them.
bool PendingPointsCount() {
    const GRaceStatus *status = GRaceStatus::fObj;
    if (!status)
        return false;
    if (status->GetPlayMode() == GRaceStatus::kPlayMode_Roaming)
        return true;
    const GRaceParameters *parms = status->GetRaceParameters();
    return parms && parms->GetIsChallengeSeriesRace();
}

} // namespace

void AIPerpVehicle::AddToPendingRepPointsFromCopDestruction(int points) {
    if (PendingPointsCount())
        mPendingRepPointsFromCopDestruction += points;
}

void AIPerpVehicle::AddToPendingRepPointsNormal(int points) {
    if (PendingPointsCount())
        mPendingRepPointsNormal += points;
}

void AIPerpVehicle::SetRacerInfo(GRacerInfo *info) {
    // Must be set before ComputeSkill, which reads the character through it. Null is accepted and
    // unlinks the car.
    pRacerInfo = info;
    ComputeSkill();
    // A hidden opponent neither avoids obstacles nor is avoided. Linking another entry later does
    // not undo this here.
    if (info && info->GetOpponent() && info->GetOpponent()->IsHidden()) {
        DisableObstacleAvoidance();
        MakeAIAvoidable(false);
    }
}

float AIPerpVehicle::QuickRaceSkill(int difficulty, bool catchUp) {
    // The tables hold four difficulties; anything else is held to them.
    const int d = difficulty < 0 ? 0 : (difficulty > 3 ? 3 : difficulty);
    return catchUp ? Tweak_QuickRaceSkills[d] : Tweak_QuickRaceSkillsNoGlue[d];
}

// Starts from 0, so a player's car keeps 0 outside a tutorial race, as does any car without race
// status.
void AIPerpVehicle::ComputeSkill() {
    fBaseSkill = 0.0f;
    const GRaceStatus *status = GRaceStatus::fObj;
    if (status) {
        const GRaceParameters *parms = status->GetRaceParameters();
        const bool player = GetIOwner()->IsPlayer();
        if (!player && status->GetRaceContext() == GRace::kRaceContext_QuickRace) {
            const int d = parms ? static_cast<int>(parms->GetDifficulty()) : 0;
            // Missing race parameters count as difficulty 0 with catch-up on.
            fBaseSkill = QuickRaceSkill(d, !(parms && !parms->GetCatchUp()));
        }
        // Career racers: an adaptive skill is formed from the racers' skill
        // levels and then set back to 0, as intended, so it never reaches them.
        if (!player && parms)
            fBaseSkill = Clamp01(fBaseSkill + 0.2f) * 0.5f;
        // Comes last so that it overrides the steps above, for players too.
        if (parms && parms->GetIsTutorialRace())
            fBaseSkill = 1.0f;
    }
    // Without a character, the aggression and mistake levels keep what they had.
    if (const GCharacter *character = pRacerInfo ? pRacerInfo->GetGameCharacter() : nullptr) {
        SetAggressionLevel(static_cast<GRace::AI_AggressionLevel>(
            character->Get(Attrib::StringToKey("AI_AggressionLevel")).Get<int>(0)));
        SetMistakeLevel(static_cast<GRace::AI_MistakeLevel>(
            character->Get(Attrib::StringToKey("AI_MistakeLevel")).Get<int>(0)));
    }
}

void AIPerpVehicle::OnCausedExplosion(IExplosion *explosion, ISimable *to) {
    // Hands on the explosion's own start time, not the present, so the chain does not start
    // afresh.
    if (to && explosion)
        to->SetCausality(GetInstanceHandle(), explosion->GetCausalityTime());
}

void AIPerpVehicle::OnCausedCollision(const Sim::Collision::Info &info, ISimable *from, ISimable *to) {
    if (!to)
        return;
    const float t = Sim::GetTime();
    ISimable *me = GetIOwner();
    const bool self = me ? from == me : from == nullptr;
    // A direct hit, or one with no known source, starts a chain now; a hit by something this car
    // set moving keeps that object's earlier start time.
    const float chainStart = self || !from ? t : from->GetCausalityTime();
    const bool toIsA = to->GetInstanceHandle() == info.objA;
    const SimableType type = to->GetSimableType();
    // An immovable smackable is left without causality.
    if (type == SIMABLE_SMACKABLE && ((toIsA && info.objAImmobile) || (!toIsA && info.objBImmobile)))
        return;
    bool ramming = false;
    bool vehicleHit = false;
    // Hits count for two seconds from the start of the chain: one begun at 10.0 still counts at
    // 11.5, but not at 12.5.
    if (t - chainStart <= 2.0f) {
        if (type == SIMABLE_SMACKABLE) {
            if (IPlayer *player = me ? me->GetPlayer() : nullptr)
                player->ChargeGameBreaker(0.0f);
        } else if (type == SIMABLE_VEHICLE) {
            vehicleHit = true;
            const UMath::Vector3 &c = info.closingVel;
            const float closing = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
            if (self) {
                const float s = toIsA ? 1.0f : -1.0f;
                const UMath::Vector3 &mine = toIsA ? info.objBVel : info.objAVel;
                const UMath::Vector3 &other = toIsA ? info.objAVel : info.objBVel;
                const UMath::Vector3 &n = info.normal;
                const float nm = n.x * mine.x + n.y * mine.y + n.z * mine.z;
                const float no = n.x * other.x + n.y * other.y + n.z * other.z;
                // Compares both speeds along the normal, with the sign turned when the car hit is
                // object B. With it as A, own speed -10 and the other 0 give -10 < 2.78, a ram;
                // own speed +10 gives none.
                ramming = s * nm < s * -no + 2.77777791f;
            }
            // Ramming is only worked out for this car's own hits, so traffic struck further down
            // the chain adds nothing to the claims.
            if (closing > 4.0f && ramming && to->QueryInterface<ITrafficAI>()) {
                LastTrafficHitTime = t;
                if (GManager *manager = GManager::Get())
                    manager->IncValue("insurance_claims");
                if (GRaceStatus::fObj)
                    if (GRacerInfo *racer = GRaceStatus::fObj->GetRacerInfo(from))
                        ++racer->mStats.mLocal.mNumTrafficCarsHit;
            }
        }
    }
    // A vehicle hit inside the window without ramming gets start time 0 instead of the chain's;
    // other objects inherit the chain's start, even after the window.
    to->SetCausality(GetInstanceHandle(), vehicleHit && !ramming ? 0.0f : chainStart);
}

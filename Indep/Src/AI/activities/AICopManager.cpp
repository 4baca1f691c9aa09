/*
 * Keeps pursuit cars on the road behind the lead player during a race. OnTask drives the work:
 * Tend first ends pursuits and removes cars, then Spawn tries to add one if fewer are left than
 * WantedCars asks for. WantedCars gathers the conditions for a pursuit into one number, 0 meaning
 * no pursuit, and both steps depend on it. The cars are tracked in mCars, which also decides the
 * answer to vehicle cache queries.
 */
#include "AI/activities/AICopManager.hpp"

#include <algorithm>

#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MSetCopsEnabled.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimTask.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

// mSinceSpawn starts at the full interval so that the first car does not have to wait for it.
AICopManager::AICopManager(Sim::Param)
    : Sim::Activity(1), IVehicleCache(this), mTask(), mSettings(AIRoadCars::Read()), mCars(),
      mCopsEnabledHandler(), mEnabled(true), mSinceSpawn(kSpawnInterval), mNextCar(0), mSpawned(0) {
    mTask = AddTask(Schedule::AICopManager, 0.25f, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mTask, "AICopManager");
    mCopsEnabledHandler =
        Zodeze::Handler::MemberHandler<MSetCopsEnabled, AICopManager>(this, &AICopManager::OnSetCopsEnabled)
            ._AddToPort(EventSys::Hash32("AICopManager"));
    if (SkipFE && SkipFEHelicopter)
        bPrintf("AICopManager: no helicopter joins the pursuit: no car of the disc is a helicopter and no "
                "driver flies one\n");
}

AICopManager::~AICopManager() {
    // The handler and the task go before the cars, so neither is left to call into a manager that
    // is being taken down.
    Zodeze::Handler::Destroy(mCopsEnabledHandler);
    RemoveTask(mTask);
    mCars.RemoveAll();
}

Sim::IActivity *AICopManager::Construct(Sim::Param params) {
    AICopManager *manager = new AICopManager(params);
    return manager ? static_cast<Sim::IActivity *>(manager) : nullptr;
}

eVehicleCacheResult AICopManager::OnQueryVehicleCache(const IVehicle *vehicle, const IVehicleCache *) const {
    return mCars.Has(vehicle) ? VCR_WANT : VCR_DONTCARE;
}

void AICopManager::OnSetCopsEnabled(const MSetCopsEnabled &message) {
    if (mEnabled == message.GetCopsEnabled())
        return;
    // Only the flag changes here. Once it is off, WantedCars returns 0 and the next OnTask ends
    // the pursuits.
    mEnabled = message.GetCopsEnabled();
    bPrintf("AICopManager: pursuit cars %s\n", mEnabled ? "on" : "off");
}

int AICopManager::WantedCars() const {
    GRaceStatus *status = GRaceStatus::fObj;
    // The test for an empty list also protects Spawn, which takes an index modulo the size of
    // CopCars and runs only when this function returns more than 0.
    if (!mEnabled || mSettings.CopCars.empty() || !status ||
        status->GetPlayMode() != GRaceStatus::kPlayMode_Racing || !status->GetActivelyRacing())
        return 0;
    const GRaceParameters *race = status->GetRaceParameters();
    if (!race || !(race->GetCopsEnabled() || race->GetScriptedCopsInRace()))
        return 0;
    if (status->GetRaceTimeElapsed() < mSettings.StartDelay)
        return 0;
    // The pursuit is over once the lead player's race is.
    IVehicle *lead = AIRoadCars::LeadPlayer();
    const GRacerInfo *racer = lead ? status->GetRacerInfo(lead->GetSimable()) : nullptr;
    if (!racer || racer->GetState() != GRacerInfo::kState_Racing)
        return 0;
    return SkipFE ? SkipFEMaxCops : mSettings.RaceCops;
}

bool AICopManager::OnTask(HSIMTASK task, float dT) {
    if (task != mTask)
        return false;
    // Done before the count below, so a car removed now frees its place in the same call.
    Tend();
    mSinceSpawn += dT;
    if (mCars.Count() < WantedCars() && mSinceSpawn >= kSpawnInterval)
        Spawn();
    return true;
}

void AICopManager::Spawn() {
    // Reset before anything can fail, so an unsuccessful try also waits a full kSpawnInterval
    // before the next one.
    mSinceSpawn = 0.0f;
    IVehicle *lead = AIRoadCars::LeadPlayer();
    if (!lead || !AIRoadCars::HasRoomOrParkedCar())
        return;
    UMath::Vector3 at, heading;
    // The negative distance asks for a place behind the lead player, seen along the direction of
    // travel.
    if (!AIRoadCars::RoadPlace(lead->GetPosition(), AIRoadCars::TravelDirection(lead), -mSettings.CopBehind,
                               WRoadNav::kLaneRacing, at, heading) ||
        AIRoadCars::Crowded(at, 30.0f))
        return;
    const uint32_t key = mSettings.CopCars[static_cast<size_t>(mNextCar) % mSettings.CopCars.size()];
    IVehicle *car = AIRoadCars::MakeCar(this, DRIVER_COP, key, at, heading);
    if (!car)
        return;
    // Advances only when a car was made, so a failed try comes back to the same entry. With three
    // entries, an mNextCar of 4 picks index 1.
    ++mNextCar;
    ++mSpawned;
    mCars.Add(car);
    ISimable *simable = car->GetSimable();
    // Pursuit cars steer at a point with the simple controller, as traffic does.
    if (IVehicleAI *ai = simable->QueryInterface<IVehicleAI>())
        ai->SetDriverStyle(STYLE_TRAFFIC);
    // Starts at the lead player's pace so that it does not drop back from a standing start; a
    // negative speed becomes 0.
    car->SetSpeed(std::max(lead->GetSpeed(), 0.0f));
    if (IPursuitAI *pursuit = simable->QueryInterface<IPursuitAI>())
        pursuit->StartPursuit(nullptr, lead->GetSimable());
    bPrintf("AICopManager: pursuit car %d \"%s\" at (%.0f, %.0f), %.0f m behind \"%s\"\n", mSpawned,
            car->GetVehicleName() ? car->GetVehicleName() : "", static_cast<double>(at.x),
            static_cast<double>(at.z), static_cast<double>(mSettings.CopBehind),
            lead->GetVehicleName() ? lead->GetVehicleName() : "");
}

void AICopManager::Tend() {
    const bool on = WantedCars() > 0;
    IVehicle *lead = AIRoadCars::LeadPlayer();
    for (IVehicle *car : mCars.Living()) {
        ISimable *simable = car->GetSimable();
        IPursuitAI *pursuit = simable->QueryInterface<IPursuitAI>();
        // Ends the chase only: the car stays in mCars, and in the count, until one of the tests
        // below removes it. AIActionPursuit brings a car to a stop once GetInPursuit is false.
        if (!on && pursuit && pursuit->GetInPursuit()) {
            pursuit->EndPursuit();
            bPrintf("AICopManager: pursuit car \"%s\" gives up\n",
                    car->GetVehicleName() ? car->GetVehicleName() : "");
        }
        const bool unseen = car->GetOffscreenTime() > 1.0f;
        const float far = AIRoadCars::DistanceToPlayers(car->GetPosition());
        const char *why = nullptr;
        // The first reason that fits wins. During a pursuit, a car too far from the players goes
        // whether or not it was just on screen; the other two reasons wait until it has been
        // offscreen for more than a second, so that it does not vanish in plain view.
        if (lead && on && far > mSettings.CopLost)
            why = "lost its target";
        else if (car->IsDestroyed() && unseen)
            why = "wrecked";
        else if (!on && unseen && far > mSettings.RemoveDistance)
            why = "the pursuit is over";
        if (!why)
            continue;
        bPrintf("AICopManager: pursuit car \"%s\" leaves the road: %s\n",
                car->GetVehicleName() ? car->GetVehicleName() : "", why);
        mCars.Remove(car);
    }
}

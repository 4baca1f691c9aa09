#include "AI/activities/AIParkedCarSpawner.hpp"

#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimTask.hpp"
#include "World/TrackInfo.hpp"

AIParkedCarSpawner::AIParkedCarSpawner(Sim::Param)
    : Sim::Activity(1), IVehicleCache(this), mTask(), mSettings(AIRoadCars::Read()), mCars(), mParked(0) {
    mTask = AddTask(Schedule::AITrafficManager, 0.25f, 0.5f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mTask, "AIParkedCarSpawner");
}

AIParkedCarSpawner::~AIParkedCarSpawner() {
    RemoveTask(mTask);
    mCars.RemoveAll();
}

Sim::IActivity *AIParkedCarSpawner::Construct(Sim::Param params) {
    AIParkedCarSpawner *spawner = new AIParkedCarSpawner(params);
    return spawner ? static_cast<Sim::IActivity *>(spawner) : nullptr;
}

// A race that allows police parks no car until its pursuit car has come: a
// parked car of the pursuer's kind stays when the budget is full (the two
// share the car's resources), which would leave the pursuit no room.
bool AIParkedCarSpawner::KeepsRoomForPursuit() const {
    const GRaceStatus *status = GRaceStatus::fObj;
    const GRaceParameters *race = status ? status->GetRaceParameters() : nullptr;
    const int pursuers = SkipFE ? SkipFEMaxCops : mSettings.RaceCops;
    return race && (race->GetCopsEnabled() || race->GetScriptedCopsInRace()) && pursuers > 0 &&
           !mSettings.CopCars.empty() && !AIRoadCars::HasCarOf("AICopManager");
}

eVehicleCacheResult AIParkedCarSpawner::OnQueryVehicleCache(const IVehicle *vehicle,
                                                            const IVehicleCache *requester) const {
    return requester == this && mCars.Has(vehicle) ? VCR_WANT : VCR_DONTCARE;
}

bool AIParkedCarSpawner::OnTask(HSIMTASK task, float) {
    if (task != mTask)
        return false;
    const GRaceStatus *status = GRaceStatus::fObj;
    if (mSettings.ParkedCars.empty() || !status || status->GetPlayMode() != GRaceStatus::kPlayMode_Racing ||
        !status->GetActivelyRacing() || status->GetRaceTimeElapsed() < mSettings.StartDelay)
        return true;
    // Each marker once, in the track's order, while there is room.
    const TrackPositionMarker *marker = GetTrackPositionMarker("ParkedCar", mParked);
    if (!marker || !AIRoadCars::HasRoom() || KeepsRoomForPursuit())
        return true;
    // Track axes (x, y, z) are the simulation's (-y, z, x).
    const UMath::Vector3 at(-marker->Position.y, marker->Position.z, marker->Position.x);
    const UMath::Vector3 heading(-bSin(marker->Angle), 0.0f, bCos(marker->Angle));
    if (AIRoadCars::Crowded(at, 6.0f))
        return true;
    const uint32_t key = mSettings.ParkedCars[static_cast<size_t>(mParked) % mSettings.ParkedCars.size()];
    ++mParked;
    IVehicle *car = AIRoadCars::MakeCar(this, DRIVER_NONE, key, at, heading);
    if (!car)
        return true;
    mCars.Add(car);
    bPrintf("AIParkedCarSpawner: parked car %d \"%s\" at (%.0f, %.0f)\n", mParked,
            car->GetVehicleName() ? car->GetVehicleName() : "", static_cast<double>(at.x),
            static_cast<double>(at.z));
    return true;
}

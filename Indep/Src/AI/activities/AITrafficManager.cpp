/*
 * Compares the number of its living cars with the number the race asks for and adds one at a time,
 * at intervals. A tick first tends the existing cars, removing those that are far off, stuck or
 * left over after the race, and then may spawn a new one. The fleet says which cars are its own,
 * while a parallel list of watches, matched by handle, holds how long each has stood still. The
 * constructor reads the settings once, so later ticks work from that copy.
 */
#include "AI/activities/AITrafficManager.hpp"

#include <algorithm>
#include <cmath>

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimTask.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

// The spawn timer starts at the full interval, so the first car need not wait for it.
AITrafficManager::AITrafficManager(Sim::Param)
    : Sim::Activity(1), IVehicleCache(this), mTask(), mSettings(AIRoadCars::Read()), mCars(), mWatches(),
      mSinceSpawn(kSpawnInterval), mNextCar(0), mSpawned(0) {
    mTask = AddTask(Schedule::AITrafficManager, 0.25f, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mTask, "AITrafficManager");
}

AITrafficManager::~AITrafficManager() {
    // The task goes first, so that no tick can run on a fleet that is being emptied.
    RemoveTask(mTask);
    mCars.RemoveAll();
}

Sim::IActivity *AITrafficManager::Construct(Sim::Param params) {
    AITrafficManager *manager = new AITrafficManager(params);
    return manager ? static_cast<Sim::IActivity *>(manager) : nullptr;
}

eVehicleCacheResult AITrafficManager::OnQueryVehicleCache(const IVehicle *vehicle,
                                                          const IVehicleCache *) const {
    // The requester makes no difference: a traffic car is wanted even when this manager itself
    // asks for room.
    return mCars.Has(vehicle) ? VCR_WANT : VCR_DONTCARE;
}

int AITrafficManager::WantedCars() const {
    const GRaceStatus *status = GRaceStatus::fObj;
    if (!status || status->GetPlayMode() != GRaceStatus::kPlayMode_Racing || !status->GetActivelyRacing() ||
        status->GetTrafficDensity() <= 0 || mSettings.TrafficCars.empty())
        return 0;
    if (status->GetRaceTimeElapsed() < mSettings.StartDelay)
        return 0;
    const int density = std::min(status->GetTrafficDensity(), 100);
    // Rounds up, so a low density still gives a car if MaxTraffic is above 0: with MaxTraffic 3,
    // density 50 gives (150 + 99) / 100 = 2 and density 1 gives 102 / 100 = 1.
    return (mSettings.MaxTraffic * density + 99) / 100;
}

bool AITrafficManager::OnTask(HSIMTASK task, float dT) {
    if (task != mTask)
        return false;
    // Tending comes before the count, so a place freed in this tick can be filled in the same
    // tick.
    Tend(dT);
    mSinceSpawn += dT;
    if (mCars.Count() < WantedCars() && mSinceSpawn >= kSpawnInterval)
        Spawn();
    return true;
}

void AITrafficManager::Spawn() {
    // Reset before the checks, so a failed attempt also waits the whole interval instead of
    // repeating the road search on the next tick.
    mSinceSpawn = 0.0f;
    IVehicle *lead = AIRoadCars::LeadPlayer();
    if (!lead || !AIRoadCars::HasRoomOrParkedCar())
        return;
    UMath::Vector3 at, heading;
    if (!AIRoadCars::RoadPlace(lead->GetPosition(), AIRoadCars::TravelDirection(lead), mSettings.SpawnAhead,
                               WRoadNav::kLaneTraffic, at, heading) ||
        AIRoadCars::Crowded(at, 40.0f))
        return;
    const uint32_t key = mSettings.TrafficCars[static_cast<size_t>(mNextCar) % mSettings.TrafficCars.size()];
    IVehicle *car = AIRoadCars::MakeCar(this, DRIVER_TRAFFIC, key, at, heading);
    if (!car)
        return;
    // Advances only after a success, so a kind that could not be made is tried again next time.
    ++mNextCar;
    ++mSpawned;
    mCars.Add(car);
    mWatches.push_back({car->GetSimable()->GetInstanceHandle(), 0.0f});
    if (ITrafficAI *driver = car->GetSimable()->QueryInterface<ITrafficAI>())
        driver->StartDriving(mSettings.TrafficSpeed);
    bPrintf("AITrafficManager: traffic car %d \"%s\" at (%.0f, %.0f), %.0f m ahead, %.1f m/s\n", mSpawned,
            car->GetVehicleName() ? car->GetVehicleName() : "", static_cast<double>(at.x),
            static_cast<double>(at.z), static_cast<double>(mSettings.SpawnAhead),
            static_cast<double>(mSettings.TrafficSpeed));
}

void AITrafficManager::Tend(float dT) {
    const std::vector<IVehicle *> cars = mCars.Living();
    // The watches of the cars that are gone go with them.
    mWatches.erase(std::remove_if(mWatches.begin(), mWatches.end(),
                                  [&](const Watch &w) {
                                      return std::none_of(cars.begin(), cars.end(), [&](IVehicle *v) {
                                          return v->GetSimable()->GetInstanceHandle() == w.Car;
                                      });
                                  }),
                   mWatches.end());
    // This is also false before StartDelay has passed or at density 0, not just after the finish.
    const bool racing = WantedCars() > 0;
    for (IVehicle *car : cars) {
        const HSIMABLE h = car->GetSimable()->GetInstanceHandle();
        auto w = std::find_if(mWatches.begin(), mWatches.end(), [&](const Watch &x) { return x.Car == h; });
        if (w == mWatches.end())
            w = mWatches.insert(mWatches.end(), {h, 0.0f});
        // A wreck counts as standing even while it slides; an intact car that reaches 1 m/s starts
        // again from 0.
        w->StoodFor = car->GetSpeed() < 1.0f || car->IsDestroyed() ? w->StoodFor + dT : 0.0f;
        const float far = AIRoadCars::DistanceToPlayers(car->GetPosition());
        const bool unseen = car->GetOffscreenTime() > 1.0f;
        const char *why = nullptr;
        // The first reason that fits wins. A car that has stood for 6 s goes only if it has been
        // offscreen for more than 1 s; after more than 20 s it goes even in view. Cars left when
        // no traffic is wanted stay until they are out of sight.
        if (far > mSettings.RemoveDistance)
            why = "far from every player";
        else if ((w->StoodFor > kStuckOutOfSight && unseen) || w->StoodFor > kStuckAtMost)
            why = car->IsDestroyed() ? "wrecked" : "stuck";
        else if (!racing && unseen)
            why = "the race is over";
        if (!why)
            continue;
        bPrintf("AITrafficManager: traffic car \"%s\" leaves the road: %s\n",
                car->GetVehicleName() ? car->GetVehicleName() : "", why);
        // The loop runs over the copy from Living, so the fleet may shrink here; the car's watch
        // is dropped on the next call.
        mCars.Remove(car);
    }
}

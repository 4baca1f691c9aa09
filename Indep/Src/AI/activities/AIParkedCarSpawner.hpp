#pragma once
// The activity that parks cars at the track's "ParkedCar" markers once a
// race runs: each marker gets a car of the disc's parked kinds (in turn)
// while the vehicle budget has free room and no car stands there. A parked
// car is no one's to keep: any other owner's request for room removes it.

#include "AI/activities/AIRoadCars.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/common/SimActivity.hpp"

class AIParkedCarSpawner : public Sim::Activity, public IVehicleCache {
public:
    explicit AIParkedCarSpawner(Sim::Param params);
    ~AIParkedCarSpawner() override;

    static Sim::IActivity *Construct(Sim::Param params);

    bool OnTask(HSIMTASK task, float dT) override;

    // IVehicleCache: its cars are kept only against its own requests.
    const char *GetCacheName() const override { return "AIParkedCarSpawner"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *requester) const override;
    void OnRemovedVehicleCache(IVehicle *vehicle) override { mCars.Forget(vehicle); }

    int GetNumCars() { return mCars.Count(); }
    // The markers parked at so far, each once.
    int GetNumParked() const { return mParked; }

private:
    bool KeepsRoomForPursuit() const;
    HSIMTASK mTask;
    AIRoadCars::Settings mSettings;
    mutable AIRoadCars::Fleet mCars;
    int mParked;
};
